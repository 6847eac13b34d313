#pragma once
// Files the program reads from or writes into places it does not own: reads that a FIFO or a
// device cannot block or flood, and writes that replace a file only when it is complete.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace rendo {

enum class ReadFileResult { Read, Missing, NotRegular, TooLarge, Failed };

// Reads a whole regular file of at most `maxBytes`. The file is opened without blocking, so a
// FIFO or a device is refused (NotRegular) instead of waiting or reading without end. `why`
// gets the system's reason for Failed.
ReadFileResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes,
                               std::string* why = nullptr);

// Japanese text for a refused read ("通常のファイルではありません。" …); empty for Read.
std::string ReadFileResultText(ReadFileResult result, std::size_t maxBytes);

// A write failed; the message names the target file, never the temporary one.
class FileWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The commit was refused by the caller (an interrupted run): the temporary file is gone and the
// target untouched.
class FileCommitRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file a writer of `target` replaces: the target itself, or the file a symlink there resolves
// to; empty for a link that resolves to nothing.
std::string WriteTargetPath(const std::string& target);

// The first symlink on the way to `target` (a folder of its path or the file itself) that the
// kernel's protected_symlinks rule does not follow: one in a world-writable sticky folder (/tmp)
// owned neither by this user nor by the folder's owner, which another account may have planted to
// have our file written over one of ours. Empty when there is none. Applied whether or not the
// kernel's own setting is on.
std::string RefusedSymlink(const std::string& target);
// Why such a link is refused, naming it.
std::string PlantedLinkText(const std::string& link);

// Writes a file under a temporary name beside `target` (".<name>.part-<pid>.XXXXXX") and renames
// it over the target on Commit. A symlinked target is written through: the temporary file goes
// beside the file the link resolves to and replaces it, the link stays; a dangling link is
// refused, and so is a link RefusedSymlink names. An existing target that is not a regular file is
// refused before anything is written. A replaced file keeps its mode and, where allowed, its owner
// and group; a new file gets the umask's mode. Destroyed without Commit, the temporary file is
// removed.
class AtomicFileWriter {
public:
    // Like ::write; a seam for tests that need a failing disk.
    using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

    // `newFileMode` is the mode a new file gets before the umask (0600 for a file that holds a
    // password); a replaced file keeps its own.
    explicit AtomicFileWriter(std::string target, WriteFunction write = {}, mode_t newFileMode = 0666);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view bytes);
    // Cuts the file back to `size` bytes and goes on writing there.
    void Truncate(std::uint64_t size);
    // Makes the temporary file durable with the replaced file's mode and owner; nothing more can
    // be written. Commit does it when it was not done; a completed file can wait for its commit.
    void Complete();
    // `mayCommit` is asked just before the rename; false removes the temporary file and throws
    // FileCommitRefused.
    void Commit(const std::function<bool()>& mayCommit = {});
    // Commit does not sync the folder after the rename: a crash of the machine may then bring
    // back the previous file (whole), never a part of the new one.
    void SkipFolderSync() { syncFolder_ = false; }

    const std::string& Target() const { return target_; }
    const std::string& TempPath() const { return temp_; }

private:
    [[noreturn]] void Fail(const std::string& reason);
    void WriteBehind();
    // Closes and removes the temporary file; the name of one that could not be removed (an
    // append-only folder), else empty.
    std::string Discard();

    std::string target_;
    std::string path_;  // the file replaced: the target, or what its symlink resolves to
    std::string temp_;
    WriteFunction write_;
    int fd_ = -1;
    std::uint64_t size_ = 0;              // bytes in the temporary file
    std::uint64_t startedWriteBack_ = 0;  // bytes already handed to the disk's write-back
    static constexpr std::uint64_t kWriteBehindBytes = 8 * 1024 * 1024;
    bool replacing_ = false;
    bool completed_ = false;
    bool syncFolder_ = true;
    // The replaced file's mode, owner and group.
    mode_t oldMode_ = 0;
    uid_t oldUid_ = 0;
    gid_t oldGid_ = 0;
};

// "ファイルを保存できませんでした。\r<target>\r<reason>"
std::string FileWriteErrorText(const std::string& target, const std::string& reason);

// Whether a file can be made in `folder`, tried with an unnamed file, which leaves nothing behind
// even in an append-only folder; where the file system has no unnamed files, with a file made and
// removed at once.
bool FolderWritable(const std::string& folder);

// Whether other accounts can read a file: anyone, or its group too unless `groupMayRead`.
bool ReadableByOthers(const std::string& path, bool groupMayRead);
// Says so on standard error, naming the file, once per file and process, for a file that holds a
// password or key. The mode is left as it is: changing it is the operator's decision.
void WarnIfReadableByOthers(const std::string& path, bool groupMayRead);

// Removes the temporary files of writers whose process no longer exists from `folder`: files
// named ".<name>.part-<pid>" or ".<name>.part-<pid>.XXXXXX", owned by this user. Returns how many.
int RemoveStaleTempFiles(const std::string& folder);

}  // namespace rendo
