/*
 * Tests process-level helpers: NamedMutex as a lock held across processes in a runtime folder,
 * DisableCoreDumps, and CallerWindow, which sends one text datagram per call to a socket named
 * after a window handle in the runtime folder. Work that holds the lock or changes process limits
 * runs in a forked child, so the test process itself is not altered. Pipes order each step between
 * parent and child. Listener binds the datagram socket that CallerWindow sends to and reads it
 * without blocking.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/caller_window.h"
#include "platform/core_dumps.h"
#include "platform/file_paths.h"
#include "platform/named_mutex.h"
#include "support/temp_dir.h"

namespace rendo {
namespace {

TEST(NamedMutex, HeldByAnotherProcessIsFoundAndFreedOnRelease) {
    test::TempDir runtime;
    const std::string rt = runtime.Path().string();
    EXPECT_FALSE(NamedMutex::Exists("SYOUSEI_RENDO", rt));

    // toParent carries the child's reports and toChild the parent's go-ahead; each read blocks
    // until the other side writes, which fixes the order of the steps.
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        NamedMutex m;
        // The child reports 'y' only if it created the mutex.
        const char ok = m.Create("SYOUSEI_RENDO", rt) ? 'y' : 'n';
        (void)!::write(toParent[1], &ok, 1);
        char go;
        (void)!::read(toChild[0], &go, 1);  // hold until the parent has looked
        m.Release();
        (void)!::write(toParent[1], &ok, 1);
        (void)!::read(toChild[0], &go, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_TRUE(NamedMutex::Exists("SYOUSEI_RENDO", rt));
    EXPECT_FALSE(NamedMutex::Exists("LANOMAR000", rt));
    NamedMutex mine;
    // While the child holds the lock, Create fails and leaves this object not held.
    EXPECT_FALSE(mine.Create("SYOUSEI_RENDO", rt));
    EXPECT_FALSE(mine.Held());

    (void)!::write(toChild[1], "g", 1);
    // Waiting for the child's second report, sent after Release, orders this check after the
    // release.
    ASSERT_EQ(::read(toParent[0], &c, 1), 1);
    // The child is still alive here, blocked on its second read, so it was Release and not the
    // process ending that freed the lock.
    EXPECT_FALSE(NamedMutex::Exists("SYOUSEI_RENDO", rt));
    EXPECT_TRUE(mine.Create("SYOUSEI_RENDO", rt));
    (void)!::write(toChild[1], "g", 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
}

// In a child, so that the test process itself stays as it was.
TEST(CoreDumps, OffAndNotRaisedAgain) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        rlimit limit{};
        // Both the soft and hard core limits must be zero, so the limit cannot be raised again,
        // and the process must no longer be dumpable.
        const bool off = DisableCoreDumps() && ::getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_cur == 0 &&
                         limit.rlim_max == 0 && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
        ::_exit(off ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(NamedMutex, NameCannotLeaveTheMutexFolder) {
    // Slashes do not survive into the lock file name, so "../" cannot lead out of the mutex
    // folder.
    EXPECT_EQ(NamedMutex::LockPath("../../etc/x", "/run/r"), "/run/r/mutex/_.._.._etc_x.lock");
    // A trailing slash on the runtime folder is not doubled.
    EXPECT_EQ(NamedMutex::LockPath("LANOMAR_TOOLS", "/run/r/"), "/run/r/mutex/LANOMAR_TOOLS.lock");
}

class Listener {
public:
    // strncpy copies at most one byte less than sun_path, so the zeroed last byte always ends the
    // path.
    explicit Listener(const std::string& path) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Listener() { ::close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    bool Ok() const { return ok_; }
    std::string Next() {
        char buf[256];
        const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
        return n < 0 ? std::string("<none>") : std::string(buf, static_cast<std::size_t>(n));
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

TEST(CallerWindow, SendsOneAsciiDatagramPerCall) {
    test::TempDir runtime;
    ASSERT_TRUE(MakeFolder(runtime / "windows"));
    Listener listener(runtime / "windows/123");
    ASSERT_TRUE(listener.Ok());
    // Handle 123 sends to windows/123 under the runtime folder, where the listener is bound.
    const CallerWindow window(123, runtime.Path().string());
    EXPECT_TRUE(window.Enable(false));
    EXPECT_TRUE(window.Foreground());
    EXPECT_TRUE(window.Enable(true));
    EXPECT_TRUE(window.Post(1024, 7, 2));
    // Numbers are sent as decimal text, so the largest unsigned value and a negative parameter
    // keep their values.
    EXPECT_TRUE(window.Post(4294967295u, -1, 0));
    EXPECT_EQ(listener.Next(), "ENABLE 0");
    EXPECT_EQ(listener.Next(), "FOREGROUND");
    EXPECT_EQ(listener.Next(), "ENABLE 1");
    EXPECT_EQ(listener.Next(), "POST 1024 7 2");
    EXPECT_EQ(listener.Next(), "POST 4294967295 -1 0");
    // Five calls gave exactly five datagrams.
    EXPECT_EQ(listener.Next(), "<none>");
}

TEST(CallerWindow, MissingSocketOrHandleZeroDoesNothing) {
    test::TempDir runtime;
    // Without a socket file for the handle, each call returns false.
    EXPECT_FALSE(CallerWindow(99, runtime.Path().string()).Enable(true));
    EXPECT_FALSE(CallerWindow(99, runtime.Path().string()).Post(1, 2, 3));
    EXPECT_FALSE(CallerWindow(0, runtime.Path().string()).Foreground());
    {
        ASSERT_TRUE(MakeFolder(runtime / "windows"));
        Listener gone(runtime / "windows/5");
    }  // socket file left behind by a program that ended
    // The socket file is still there but nothing is bound to it any more, so the send fails and
    // Post returns false.
    EXPECT_FALSE(CallerWindow(5, runtime.Path().string()).Post(1, 2, 3));
}

}  // namespace
}  // namespace rendo
