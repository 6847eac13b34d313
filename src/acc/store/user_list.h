#pragma once
// The operators of a group, for the lists that offer them (person in charge and the like).

#include <cstdint>
#include <string>
#include <vector>

#include "acc/records/acc_result.h"
#include "db/database.h"

namespace rendo {

class TDM;

struct TUserListRec {
    std::int32_t Group = 0;
    std::int32_t OpCode = 0;
    std::string Name;
    std::string Password;  // never filled: the list has no use for it
    std::int32_t JobLevel = 0;
    std::string JobLevelName;
    std::uint8_t Jimusho = 0;
    std::uint8_t Okiniiri = 0;
    std::uint8_t Flag3 = 0;
    std::vector<std::string> Branches;
    std::string Text;
    std::uint8_t MyNumberAdm = 0;
    std::uint8_t Shonin = 0;
};

class TUserList {
public:
    explicit TUserList(TDM& dm);
    TUserList(const TUserList&) = delete;
    TUserList& operator=(const TUserList&) = delete;

    std::int32_t Group = 0;
    std::string FirstEntryName;  // non-empty: an entry with code 0 heads the list
    bool Quoting = false;        // lines as "\"code\"\t\"name\""
    bool ApproversOnly = false;

    std::vector<TUserListRec> Items;
    std::vector<std::string> Lines;

    // A failure comes back with its box for the caller to show.
    AccStatus Execute();
    int Find(std::int32_t opCode) const;
    int Count() const { return static_cast<int>(Lines.size()); }

private:
    TDM& dm_;
    db::Transaction tr_;
    db::Query sqlDef_;
};

}  // namespace rendo
