#pragma once
// The era table of the system database (GENGO), newest era first.

#include <vector>

#include "acc/records/era_table.h"

namespace rendo {

class TDM;

// Reads GENGO on IBSQLDEF. Errors are not shown; an empty result (no rows, or an error) gives
// the built-in eras.
std::vector<Era> ReadGengo(TDM& dm);
// Fills the process-wide era table.
void LoadGengo(TDM& dm);

}  // namespace rendo
