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

// Writes a file under a temporary name beside `target` (".<name>.part-<pid>.XXXXXX") and renames
// it over the target on Commit. An existing target that is not a regular file is refused before
// anything is written. A replaced file keeps its mode and, where allowed, its owner and group; a
// new file gets the umask's mode. Destroyed without Commit, the temporary file is removed.
class AtomicFileWriter {
public:
    // Like ::write; a seam for tests that need a failing disk.
    using WriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;

    explicit AtomicFileWriter(std::string target, WriteFunction write = {});
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    void Write(std::string_view bytes);
    // Cuts the file back to `size` bytes and goes on writing there.
    void Truncate(std::uint64_t size);
    // `mayCommit` is asked just before the rename; false removes the temporary file and throws
    // FileCommitRefused.
    void Commit(const std::function<bool()>& mayCommit = {});

    const std::string& Target() const { return target_; }
    const std::string& TempPath() const { return temp_; }

private:
    [[noreturn]] void Fail(const std::string& reason);
    void WriteBehind();
    void Discard();

    std::string target_;
    std::string temp_;
    WriteFunction write_;
    int fd_ = -1;
    std::uint64_t size_ = 0;              // bytes in the temporary file
    std::uint64_t startedWriteBack_ = 0;  // bytes already handed to the disk's write-back
    static constexpr std::uint64_t kWriteBehindBytes = 8 * 1024 * 1024;
    bool replacing_ = false;
    // The replaced file's mode, owner and group.
    mode_t oldMode_ = 0;
    uid_t oldUid_ = 0;
    gid_t oldGid_ = 0;
};

// "ファイルを保存できませんでした。\r<target>\r<reason>"
std::string FileWriteErrorText(const std::string& target, const std::string& reason);

// Removes the temporary files of writers whose process no longer exists from `folder`: files
// named ".<name>.part-<pid>" or ".<name>.part-<pid>.XXXXXX", owned by this user. Returns how many.
int RemoveStaleTempFiles(const std::string& folder);

}  // namespace rendo
