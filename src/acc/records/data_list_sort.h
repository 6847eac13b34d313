#pragma once
// The data list's orders in memory: the orders of the list's queries, so that a list read once
// can be shown in any of them without reading it again.

#include <cstdint>
#include <vector>

#include "acc/records/data_list_rec.h"

namespace rendo {

// Sorts `order` (indexes into `rows`) in the order the list's query of that sort kind (1-7)
// gives: kinds 2-7 put the named rows first and the blank rows after them. Texts compare as the
// system database compares them: Shift_JIS bytes, trailing blanks not counted.
void SortDataList(std::vector<std::int32_t>& order, const TDataSentakuRecArray& rows, int sortKind,
                  bool descending);

// Children in the order "ORDER BY REC,PASNAME" reads them.
void SortChildRows(TDataListArray& children);

// A row the list's queries count as blank: its name is empty or only blanks.
bool IsBlankListName(const std::string& name);

}  // namespace rendo
