#pragma once
// Rebuilding a company database: a safety copy beside it, a backup to an intermediate file and a
// restore over the data file through the database server's services; the copy is put back when
// that fails.

#include <string>

namespace rendo {

class TDM;

enum class RebuildResult { Done, CopyFailed, Failed };

// The data must not be in use. Shows the progress dialog "再構築中" while it works.
RebuildResult RebuildData(TDM& dm, const std::string& folder);

}  // namespace rendo
