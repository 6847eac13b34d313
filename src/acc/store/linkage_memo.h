#pragma once
// The linkage memo of the corporate-tax kinds: settings that the accounting package leaves in
// SISETUMST.XSTR7 are moved into the company registry, written to "HqRendo.ini" in the work folder
// for the export, and stored back from that file afterwards.

#include <string>

#include "acc/records/acc_result.h"

namespace rendo {

class TDM;

// WorkDir + "/HqRendo.ini"; the temporary folder when there is no work folder.
std::string LinkageMemoFile(const TDM& dm);

// Moves a memo found in SISETUMST into the registry (group "匠星連動", key "設定情報"), then writes
// the registry's memo to LinkageMemoFile (an empty file when there is none). A failure comes back
// with its box for the caller to show.
AccStatus SaveLinkageMemo(TDM& dm);
// Stores the file's text back into the registry; nothing when the file is missing.
AccStatus StoreLinkageMemo(TDM& dm);

}  // namespace rendo
