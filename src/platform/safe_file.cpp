#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <set>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "platform/system_error_text.h"

namespace rendo {
namespace {

std::string ErrnoText(int error) { return SystemErrorText(error); }

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr char kPartMark[] = ".part-";

// The pid of a temporary file's name ".<name>.part-<pid>[.XXXXXX]", or 0.
pid_t PidOfTempName(std::string_view name) {
    if (name.size() < 2 || name.front() != '.') return 0;
    const auto mark = name.rfind(kPartMark);
    if (mark == std::string_view::npos || mark == 0) return 0;
    std::string_view rest = name.substr(mark + sizeof kPartMark - 1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0 || digits > 9) return 0;
    const std::string_view suffix = rest.substr(digits);
    if (!suffix.empty() && (suffix.size() != 7 || suffix.front() != '.')) return 0;
    return static_cast<pid_t>(std::stol(std::string(rest.substr(0, digits))));
}

bool ProcessAlive(pid_t pid) { return pid == ::getpid() || ::kill(pid, 0) == 0 || errno == EPERM; }

}  // namespace

ReadFileResult ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string* why) {
    bytes.clear();
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) return ReadFileResult::Missing;
        if (why != nullptr) *why = ErrnoText(error);
        return ReadFileResult::Failed;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        if (why != nullptr) *why = ErrnoText(errno);
        return ReadFileResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) return ReadFileResult::NotRegular;
    if (static_cast<std::size_t>(st.st_size) > maxBytes) return ReadFileResult::TooLarge;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (why != nullptr) *why = ErrnoText(errno);
            bytes.clear();
            return ReadFileResult::Failed;
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) {
            bytes.clear();
            return ReadFileResult::TooLarge;
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    return ReadFileResult::Read;
}

std::string ReadFileResultText(ReadFileResult result, std::size_t maxBytes) {
    switch (result) {
        case ReadFileResult::Read:
            return {};
        case ReadFileResult::Missing:
            return "ファイルが見つかりません。";
        case ReadFileResult::NotRegular:
            return "通常のファイルではありません。";
        case ReadFileResult::TooLarge:
            return "ファイルが大きすぎます（" + std::to_string(maxBytes) + " バイトまで）。";
        case ReadFileResult::Failed:
            break;
    }
    return "ファイルを読み込めませんでした。";
}

std::string PlantedLinkText(const std::string& link) {
    return "他のユーザーが共有フォルダに作成したシンボリックリンクを経由するため、書き込みません。\rリンク: " + link;
}

std::string FileWriteErrorText(const std::string& target, const std::string& reason) {
    return "ファイルを保存できませんでした。\r" + target + "\r" + reason;
}

std::string WriteTargetPath(const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
    char* real = ::realpath(target.c_str(), nullptr);
    if (real == nullptr) return {};
    std::string path(real);
    std::free(real);
    return path;
}

std::string RefusedSymlink(const std::string& target) {
    if (target.empty()) return {};
    std::string rest = target;
    if (rest.front() != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (cwd == nullptr) return {};
        rest = std::string(cwd) + "/" + rest;
        std::free(cwd);
    }
    // Resolved one name at a time, as the kernel walks a path: `walked` holds no link.
    std::string walked;
    int links = 0;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string name = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            walked = FolderOf(walked.empty() ? "/" : walked);
            if (walked == "/") walked.clear();
            continue;
        }
        const std::string path = walked + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return {};  // nothing further exists, so no link either
        if (!S_ISLNK(st.st_mode)) {
            walked = path;
            continue;
        }
        struct stat folder {};
        if (::stat(walked.empty() ? "/" : walked.c_str(), &folder) != 0) return {};
        const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
        if (shared && st.st_uid != ::geteuid() && st.st_uid != folder.st_uid) return path;
        if (++links > 40) return {};  // a loop: the write fails on it anyway
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n <= 0) return {};
        to.resize(static_cast<std::size_t>(n));
        if (to.front() == '/') walked.clear();
        rest = rest.empty() ? to : to + "/" + rest;
    }
    return {};
}

AtomicFileWriter::AtomicFileWriter(std::string target, WriteFunction write, mode_t newFileMode)
    : target_(std::move(target)), write_(std::move(write)) {
    if (!write_) write_ = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
    const std::string name = NameOf(target_);
    if (name.empty() || name == "." || name == "..") Fail("ファイル名がありません。");

    // A symlink is written through: the file it resolves to is replaced and the link stays. A link
    // that leads nowhere is refused rather than followed to make a file somewhere else, and so is
    // one another account may have planted in a shared folder.
    if (const std::string link = RefusedSymlink(target_); !link.empty()) Fail(PlantedLinkText(link));
    path_ = WriteTargetPath(target_);
    if (path_.empty()) Fail("リンク先のファイルがありません（壊れたシンボリックリンク）。");

    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) Fail("同じ名前のフォルダがあります。");
        // Renaming over a device, FIFO or socket would replace the node itself.
        if (!S_ISREG(st.st_mode)) Fail("通常のファイルではありません（デバイス、FIFO、ソケットなど）。");
        replacing_ = true;
        oldMode_ = st.st_mode & 07777;
        oldUid_ = st.st_uid;
        oldGid_ = st.st_gid;
    } else if (errno != ENOENT) {
        Fail(ErrnoText(errno));
    }

    // The pid in the name lets a later start-up tell a dead writer's file from a live one's.
    const std::string mark = std::string(kPartMark) + std::to_string(::getpid()) + ".";
    std::string stem = "." + NameOf(path_);
    const std::size_t room = NAME_MAX - mark.size() - 6;
    if (stem.size() > room) stem.resize(room);
    const std::string base = FolderOf(path_) + "/" + stem + mark;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        std::string candidate = base;
        for (int i = 0; i < 6; ++i) candidate += kLetters[pick(random)];
        // A new file takes its mode from the umask; a replacement is private until it gets the old mode.
        fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                     replacing_ ? 0600 : newFileMode);
        if (fd_ >= 0) {
            temp_ = std::move(candidate);
        } else if (errno != EEXIST) {
            Fail(ErrnoText(errno));
        }
    }
    if (fd_ < 0) Fail(ErrnoText(EEXIST));
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

std::string AtomicFileWriter::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    std::string left;
    if (!temp_.empty() && ::unlink(temp_.c_str()) != 0 && errno != ENOENT) left = temp_;
    temp_.clear();
    return left;
}

void AtomicFileWriter::Fail(const std::string& reason) {
    const std::string left = Discard();
    std::string text = reason;
    if (!left.empty()) text += "\r一時ファイルを削除できませんでした: " + left;
    throw FileWriteError(FileWriteErrorText(target_, text));
}

void AtomicFileWriter::Write(std::string_view bytes) {
    if (fd_ < 0) Fail("ファイルは既に閉じています。");
    while (!bytes.empty()) {
        const ssize_t n = write_(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail(n < 0 ? ErrnoText(errno) : "書き込めませんでした。");
        bytes.remove_prefix(static_cast<std::size_t>(n));
        size_ += static_cast<std::uint64_t>(n);
    }
    if (size_ - startedWriteBack_ >= kWriteBehindBytes) WriteBehind();
}

// A large file goes to the disk while the rest is still being made: each stretch is handed to the
// write-back as soon as it is complete, so that the commit's fsync waits for the last one only.
// A hint: the fsync still reports any failure.
void AtomicFileWriter::WriteBehind() {
    const auto start = static_cast<off_t>(startedWriteBack_);
    (void)::sync_file_range(fd_, start, static_cast<off_t>(size_) - start, SYNC_FILE_RANGE_WRITE);
    startedWriteBack_ = size_;
}

void AtomicFileWriter::Truncate(std::uint64_t size) {
    if (fd_ < 0) Fail("ファイルは既に閉じています。");
    const auto at = static_cast<off_t>(size);
    if (::ftruncate(fd_, at) != 0 || ::lseek(fd_, at, SEEK_SET) != at) Fail(ErrnoText(errno));
    size_ = size;
    startedWriteBack_ = std::min(startedWriteBack_, size);
}

void AtomicFileWriter::Complete() {
    if (completed_) return;
    if (fd_ < 0) Fail("ファイルは既に閉じています。");
    if (replacing_) {
        // Owner first: a change of owner clears the set-id bits that the mode then restores.
        if (::fchown(fd_, oldUid_, oldGid_) != 0) (void)::fchown(fd_, static_cast<uid_t>(-1), oldGid_);
        if (::fchmod(fd_, oldMode_) != 0) Fail(ErrnoText(errno));
    }
    if (::fsync(fd_) != 0) Fail(ErrnoText(errno));
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(ErrnoText(errno));
    completed_ = true;
}

void AtomicFileWriter::Commit(const std::function<bool()>& mayCommit) {
    Complete();
    if (temp_.empty()) Fail("ファイルは既に閉じています。");
    if (mayCommit && !mayCommit()) {
        const std::string left = Discard();
        throw FileCommitRefused(left.empty() ? target_ : target_ + "\r一時ファイルを削除できませんでした: " + left);
    }
    // The target may have been replaced by something else since the writer was made.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        Fail("通常のファイルではありません（デバイス、FIFO、ソケットなど）。");
    if (::rename(temp_.c_str(), path_.c_str()) != 0) Fail(ErrnoText(errno));
    temp_.clear();
    if (!syncFolder_) return;
    // Make the rename itself durable; the file is complete either way.
    const int dirFd = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

bool FolderWritable(const std::string& folder) {
    struct stat st {};
    if (folder.empty() || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // An unnamed file disappears with its descriptor, so even an append-only folder keeps nothing.
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
    // Tried rather than asked, as access rights do not tell root or a read-only mount: a file made
    // and removed at once.
    std::string probe = folder + "/.rendo-probe-XXXXXX";
    const int probeFd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (probeFd < 0) return false;
    ::close(probeFd);
    ::unlink(probe.c_str());
    return true;
}

bool ReadableByOthers(const std::string& path, bool groupMayRead) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return (st.st_mode & S_IROTH) != 0 || (!groupMayRead && (st.st_mode & S_IRGRP) != 0);
}

void WarnIfReadableByOthers(const std::string& path, bool groupMayRead) {
    if (!ReadableByOthers(path, groupMayRead)) return;
    static std::mutex mutex;
    static std::set<std::string> warned;
    const std::lock_guard lock(mutex);
    if (!warned.insert(path).second) return;
    std::cerr << "警告: パスワードを含むファイルを他のアカウントが読み取れます: " << path
              << "\n（chmod 600 で所有者だけが読めるようにして下さい）\n";
}

int RemoveStaleTempFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    const uid_t me = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        const pid_t pid = PidOfTempName(name);
        if (pid <= 0 || ProcessAlive(pid)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != me) continue;
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

}  // namespace rendo
