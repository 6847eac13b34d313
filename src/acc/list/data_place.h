#pragma once
// The data places of the data server: named folders, each with its own data list (place 0 is
// SysDir with DATALIST, the others are rows of DATALIST_EX). Kept in DATAPLACEMAN.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "acc/records/acc_result.h"

namespace rendo {

class TDM;

struct TDataPlaceRec {
    std::int32_t Rec = 0;
    std::int32_t Change = 0;  // 0 unchanged, 1 newly named, 2 name or order changed, 9 deleted
    std::int32_t Order = 0;
    std::string Path;
    std::string Name;
    std::string Spare;
};

class TDataPlaceList {
public:
    explicit TDataPlaceList(TDM& dm);

    // All places in display order; an empty table is first seeded with the 100 places. Failed
    // (list empty) when the table cannot be read.
    AccStatus Read();
    // Writes every changed place and resets the change marks. Throws the database error.
    void Write();

    std::vector<TDataPlaceRec> Items;

    std::vector<std::string> NamedPlaces() const;
    int PlaceOfListItem(int n) const;  // -1 when out of range
    int ListIndexOfPlace(int place) const;  // -1 when not named
    std::string FolderOfListItem(int n) const;
    std::string FolderOfPlace(int place) const;

    // The user's operations on row `index` of Items, each split at its question: the first step
    // says what the face asks (none: the operation does not apply to the row, and for a deletion
    // what stands in its way comes back to tell), the second takes the answer and writes at once.
    // True when something changed; what there is to tell (a blank name, a failed write) comes back.
    std::optional<InputRequest> NewPlaceQuestion(int index) const;
    AccStatus NewPlace(int index, const std::optional<std::string>& name);
    std::optional<InputRequest> RenamePlaceQuestion(int index) const;
    AccStatus RenamePlace(int index, const std::optional<std::string>& name);
    // The confirmation to ask; a place that holds data is refused with its box instead.
    AccResult<std::optional<MessageRequest>> DeletePlaceQuestion(int index);
    // After a Yes to DeletePlaceQuestion's confirmation.
    AccStatus DeletePlace(int index);
    AccStatus MovePlace(int index, int delta);

private:
    // Write, and after a failure the list as it stands in the table.
    AccStatus WriteOrReread();

    TDM& dm_;
};

}  // namespace rendo
