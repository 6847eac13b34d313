/*
 * Names data states and blank slots, and works out where a data-list row's data lies on this
 * computer.
 */
#include "acc/records/data_list_rec.h"

#include <array>
#include <cstdio>

#include "platform/file_paths.h"
#include "platform/text_case.h"

namespace rendo {

bool IsBlankSlotName(const std::string& name) { return name.empty() || name == kFreeAreaName || name == kNewAreaName; }

std::string DataStateName(int state) {
    static const std::array<const char*, 11> kNames = {"－",     "－",         "使用中",   "データロック中",
                                                       "保存中", "復元中",     "コピー中", "貼り付け中",
                                                       "削除中", "新規作成中", "破損"};
    // States 0 and 1 share the dash.
    if (state < 0 || state >= static_cast<int>(kNames.size())) return "状態不明";
    return kNames[static_cast<std::size_t>(state)];
}

namespace {

std::string LastComponent(const std::string& path) {
    const auto trimmed = TrimTrailingPathDelimiters(path);
    const auto pos = trimmed.find_last_of('/');
    // A path without "/" is its own last component.
    return pos == std::string::npos ? trimmed : trimmed.substr(pos + 1);
}

}  // namespace

void ApplyLocalFolderRule(TDataListRec& row, const std::string& sysDir) {
    // Delimiters are normalised and the trailing one is dropped before anything else, so the final
    // case-insensitive check sees both paths in the same form.
    const std::string registered = TrimTrailingPathDelimiters(NormalisePathDelimiters(row.PasName));
    row.LocalPath = registered;
    if (row.NetDrive == 1 && !registered.empty()) {
        char rec[16];
        // "%.4d" pads REC to four digits: REC 7 with SysDir "/sys/" gives "/sys/0007".
        std::snprintf(rec, sizeof rec, "%.4d", row.REC);
        std::string local = TrimTrailingPathDelimiters(sysDir) + "/" + rec;
        // A child adds its registered folder's last component, so "/srv/a/B" gives "/sys/0007/B".
        if (row.Gassan == TDataListRec::kChildGassan) local += "/" + LastComponent(registered);
        row.LocalPath = local;
    }
    // A working copy that is the registered folder itself is plain local data.
    if (UpperAscii(row.LocalPath) == UpperAscii(registered)) row.NetDrive = 0;
}

}  // namespace rendo
