/*
 * Keeps a registry of process classes in three parallel vectors (class name, display name,
 * factory) that always grow together, and launches a process by its display name. RunSyori holds a
 * BusyCursor for the whole launch, creates the instance through CreateSyoriInstance, checks that
 * it offers ISyoriKidou, splits the caller's parameter text with SplitSyoriParams, appends a
 * FormStyle line and runs it. FindSyoriParam reads a value back out of the split lines.
 */
#include "platform/syori_kidou.h"

#include "platform/text_case.h"
#include "platform/user_interface.h"

namespace rendo {

// Duplicates are found by class name only, so two classes may share a display name, and
// CreateSyoriInstance then finds the one registered first.
void TSyoriKidou::RegisterSyoriClass(const std::string& className, const std::string& name, SyoriFactory factory) {
    for (const auto& c : classes_)
        if (c == className) return;
    classes_.push_back(className);
    names_.push_back(name);
    factories_.push_back(std::move(factory));
}

std::unique_ptr<TSyoriInstance> TSyoriKidou::CreateSyoriInstance(std::string_view name) const {
    // Both sides are upper-cased in ASCII only, so "abc" finds "ABC" while double-byte names must
    // match byte for byte.
    const std::string wanted = UpperAscii(std::string(name));
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (UpperAscii(names_[i]) == wanted) return factories_[i] ? factories_[i]() : nullptr;
    return nullptr;
}

std::int32_t TSyoriKidou::RunSyori(std::string_view name, int modal, std::string_view parameters) {
    if (name.empty()) return -1;
    // Checked before BusyCursor raises the depth, so with an interface whose IsBusy follows
    // BeginBusy, a launch started from inside a running launch returns -1.
    if (ui_.IsBusy()) return -1;  // a launch is in progress
    BusyCursor busy(ui_);
    std::unique_ptr<TSyoriInstance> instance = CreateSyoriInstance(name);
    auto* process = dynamic_cast<ISyoriKidou*>(instance.get());
    // An unknown name and an instance without the interface both end here with the error box.
    if (process == nullptr) {
        instance.reset();
        ui_.Message(MessageKind::Error, kInterfaceMissingMessage);
        return -1;
    }
    std::vector<std::string> params = SplitSyoriParams(parameters);
    // Modal 1 gives FormStyle=2 and any other value FormStyle=0; because the line is appended last
    // and FindSyoriParam returns the first match, a FormStyle in the caller's text wins.
    params.push_back("FormStyle=" + std::to_string(modal == 1 ? 2 : 0));
    process->SetSyoriParams(params);
    const std::int32_t result = process->ExecSyori(modal == 1);
    // A modal instance is always destroyed on return; a non-modal one is let go instead only when
    // it reports that it lives on its own.
    if (modal != 1 && instance->LivesOnItsOwn()) (void)instance.release();  // the window frees itself
    return result;
}

std::vector<std::string> SplitSyoriParams(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;
    // Each CR, LF or CRLF ends a line: "a\r\nb" gives {"a","b"}, "a\n\nb" gives {"a","","b"}, and
    // empty text gives no lines.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            pending = false;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
            pending = true;
        }
    }
    // A text ending in a break adds no empty last line, since the break has cleared pending.
    if (pending) lines.push_back(line);
    return lines;
}

bool FindSyoriParam(const std::vector<std::string>& params, std::string_view key, std::string& value) {
    const std::string wanted = UpperAscii(std::string(key));
    for (const auto& p : params) {
        // The key is everything before the first '=', so "A=b=c" gives the value "b=c"; lines
        // without '=' are skipped, and value is left untouched when nothing matches.
        const auto eq = p.find('=');
        if (eq == std::string::npos) continue;
        if (UpperAscii(p.substr(0, eq)) == wanted) {
            value = p.substr(eq + 1);
            return true;
        }
    }
    return false;
}

}  // namespace rendo
