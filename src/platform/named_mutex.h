#pragma once
// Named mutexes between processes: an flock on <runtime>/mutex/<NAME>.lock. A name "exists"
// while some process holds its lock.

#include <string>
#include <string_view>

namespace rendo {

class NamedMutex {
public:
    // Whether another process (or another handle of this one) holds the mutex.
    static bool Exists(std::string_view name, const std::string& runtimeFolder);

    NamedMutex() = default;
    ~NamedMutex() { Release(); }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates and holds the mutex; false when another holder has it or the lock file cannot be made.
    // `why` gets the system's reason when the failure is not another holder.
    bool Create(std::string_view name, const std::string& runtimeFolder, std::string* why = nullptr);
    bool Held() const { return fd_ >= 0; }
    void Release();

    static std::string LockPath(std::string_view name, const std::string& runtimeFolder);

private:
    int fd_ = -1;
};

}  // namespace rendo
