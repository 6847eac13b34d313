#pragma once
// The programs hold the operator's and the database's passwords in memory: a crash must not leave
// them in a core file.

namespace rendo {

// No core dump of this process: a core limit of 0, and not dumpable (a core handler that the
// kernel feeds through a pipe ignores the limit; other processes of the account cannot attach
// either). Call it first in main. False when either could not be set.
bool DisableCoreDumps();

}  // namespace rendo
