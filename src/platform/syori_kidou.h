#pragma once
// The named-process launcher: a window starts another process (a dialog of the library) by the
// name it was registered under, hands it key=value parameters and takes its integer result.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rendo {

class UserInterface;

// What a launched process offers the launcher.
class ISyoriKidou {
public:
    virtual ~ISyoriKidou() = default;
    // Modal: run and return the process's result; not modal: show it and return at once.
    virtual std::int32_t ExecSyori(bool modal) = 0;
    // One "key=value" line per parameter.
    virtual void SetSyoriParams(const std::vector<std::string>& params) = 0;
};

// An instance the launcher created; it may or may not support ISyoriKidou.
class TSyoriInstance {
public:
    virtual ~TSyoriInstance() = default;
    // After a not-modal run: true when the instance now lives on its own (a window that frees
    // itself when closed), so the launcher lets go of it instead of freeing it.
    virtual bool LivesOnItsOwn() const { return false; }
};

using SyoriFactory = std::function<std::unique_ptr<TSyoriInstance>()>;

inline constexpr const char* kInterfaceMissingMessage =
    "処理を起動するためのインターフェースが実装されていません。\rライブラリのロードに失敗した可能性があります。";

class TSyoriKidou {
public:
    explicit TSyoriKidou(UserInterface& ui) : ui_(ui) {}

    // A class already registered keeps its first name.
    void RegisterSyoriClass(const std::string& className, const std::string& name, SyoriFactory factory);
    // nullptr when no class is registered under the name (letter case ignored).
    std::unique_ptr<TSyoriInstance> CreateSyoriInstance(std::string_view name) const;
    // Runs the process: -1 when the name is empty, a launch is in progress, or the process is
    // missing or lacks the interface (then the error box is shown); else the process's result.
    std::int32_t RunSyori(std::string_view name, int modal, std::string_view parameters);

    std::size_t Count() const { return names_.size(); }
    const std::string& NameAt(std::size_t i) const { return names_.at(i); }

private:
    UserInterface& ui_;
    std::vector<std::string> classes_;
    std::vector<std::string> names_;
    std::vector<SyoriFactory> factories_;
};

// Parameter text into lines, split at "\r\n", "\r" or "\n".
std::vector<std::string> SplitSyoriParams(std::string_view text);
// The value of the first "key=value" line (key letter case ignored); false when there is none.
bool FindSyoriParam(const std::vector<std::string>& params, std::string_view key, std::string& value);

}  // namespace rendo
