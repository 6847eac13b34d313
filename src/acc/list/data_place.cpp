/*
 * Reads, seeds and edits the data places kept in DATAPLACEMAN. Read fills Items in display order
 * and seeds an empty table first. Each edit changes Items, sets the Change mark of the rows it
 * touched, and ends in WriteOrReread. That call writes every marked row in one transaction, or
 * rereads the table after a failure so Items again matches what is stored. The list helpers count
 * only named places, in Items order, so their indexes are those of a list that hides the blank
 * places.
 */
#include "acc/list/data_place.h"

#include <cstdio>
#include <optional>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "acc/store/transaction_guard.h"
#include "platform/cp932.h"
#include "platform/text_trim.h"

namespace rendo {

namespace {

constexpr int kPlaceCount = 100;
// Passed as MAXCNT to SP_DATALIST_INSERT when a place is newly named.
constexpr int kMaxListRows = 120;
constexpr const char* kNoName = "名称が入力されていません。";

std::string Trimmed(std::string_view s) { return std::string(TrimControls(s)); }

AccMessage Notice(MessageKind kind, const char* text) {
    MessageRequest box;
    box.kind = kind;
    box.text = text;
    return Refusal(std::move(box));
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx); for example "あa" is 4 bytes
// but 2 characters.
std::size_t Characters(const std::string& utf8) {
    std::size_t n = 0;
    for (unsigned char c : utf8)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

TDataPlaceList::TDataPlaceList(TDM& dm) : dm_(dm) {}

AccStatus TDataPlaceList::Read() {
    Items.clear();
    auto& ctx = dm_.Ctx();
    try {
        TransactionGuard guard(dm_.IBTransactionDEF);
        db::Query q(dm_.IBDatabaseDEF, dm_.IBTransactionDEF);
        q.SQL.Add("SELECT COUNT(REC) AS RECCNT FROM DATAPLACEMAN");
        q.Open();
        const auto count = q.Fields(0).AsInt64();
        q.Close();
        // Seeding happens only on an empty table, inside the same transaction as the read that
        // follows.
        if (count == 0) {
            const std::string sysDir = ctx.SysDef.SysDir;
            for (int rec = 0; rec < kPlaceCount; ++rec) {
                q.SQL.Clear();
                q.SQL.Add("INSERT INTO DATAPLACEMAN(REC,ORDERKBN,NAME,PATH) VALUES(:REC,:ORDERKBN,:NAME,:PATH)");
                q.ParamByName("REC").SetInteger(rec);
                q.ParamByName("ORDERKBN").SetInteger(rec + 1);
                char number[8];
                // "%.2d" pads to two digits, so place 7's folder is SysDir + "07" and place 42's
                // is SysDir + "42".
                std::snprintf(number, sizeof number, "%.2d", rec);
                // Only place 0 gets a name and SysDir itself as its path; the others start blank,
                // and a blank name is what marks a place as unused everywhere below. A SysDir of
                // more than 40 characters is too long to be the name, so a fixed label is used
                // instead.
                const std::string name = Characters(sysDir) > 40 ? "標準の場所" : sysDir;
                q.ParamByName("NAME").SetString(rec == 0 ? name : "");
                q.ParamByName("PATH").SetString(rec == 0 ? sysDir : sysDir + number);
                q.ExecSQL();
            }
        }
        q.SQL.Clear();
        // ORDERKBN is the display order; REC breaks ties between equal orders.
        q.SQL.Add("SELECT REC,ORDERKBN,NAME,PATH FROM DATAPLACEMAN ORDER BY ORDERKBN,REC");
        q.Open();
        for (; !q.Eof(); q.Next()) {
            TDataPlaceRec r;
            r.Rec = q.FieldByName("REC").AsInteger();
            r.Order = q.FieldByName("ORDERKBN").AsInteger();
            r.Name = Trimmed(q.FieldByName("NAME").AsString());
            r.Path = q.FieldByName("PATH").AsString();
            Items.push_back(std::move(r));
        }
        q.Close();
        guard.Commit();
        return true;
    } catch (const db::DbError& e) {
        // A failure leaves Items empty rather than partly read.
        Items.clear();
        return {false, {dm_.DbFailure(e, "TDataPlaceBox.ReadPlaces", "データの場所の取得に失敗しました。")}};
    }
}

void TDataPlaceList::Write() {
    TransactionGuard guard(dm_.IBTransactionDEF);
    db::Query q(dm_.IBDatabaseDEF, dm_.IBTransactionDEF);
    for (auto& p : Items) {
        // Only rows marked by an operation are written, and each one first gets its order and name
        // stored.
        if (p.Change <= 0) continue;
        q.SQL.Clear();
        q.SQL.Add("UPDATE DATAPLACEMAN SET ORDERKBN=:ORDERKBN,NAME=:NAME");
        q.SQL.Add("WHERE REC=:REC");
        q.ParamByName("ORDERKBN").SetInteger(p.Order);
        q.ParamByName("NAME").SetString(p.Name);
        q.ParamByName("REC").SetInteger(p.Rec);
        q.ExecSQL();
        // A newly named place also gets its data-list rows made by the procedure; a deleted one
        // loses its DATALIST_EX rows. Mark 2 stops after the UPDATE.
        if (p.Change == 1) {
            q.SQL.Clear();
            q.SQL.Add("SELECT REC FROM SP_DATALIST_INSERT(:REC,:PATH,:MAXCNT)");
            q.ParamByName("REC").SetInteger(p.Rec);
            q.ParamByName("PATH").SetString(p.Path);
            q.ParamByName("MAXCNT").SetInteger(kMaxListRows);
            q.Open();
            q.Close();
        } else if (p.Change == 9) {
            q.SQL.Clear();
            q.SQL.Add("DELETE FROM DATALIST_EX");
            q.SQL.Add("WHERE DATAPLACEREC=:REC");
            q.ParamByName("REC").SetInteger(p.Rec);
            q.ExecSQL();
        }
    }
    guard.Commit();
    // Marks are cleared only after the commit, so a throw leaves them set until WriteOrReread's
    // reread replaces Items.
    for (auto& p : Items) p.Change = 0;
}

AccStatus TDataPlaceList::WriteOrReread() {
    AccStatus result;
    try {
        Write();
        return true;
    } catch (const db::DbError& e) {
        result.Add(dm_.DbFailure(e, "TDataPlaceBox.Write", "データの場所の更新に失敗しました。"));
    }
    // Edits held only in memory are dropped in favour of the table's rows; a failed reread adds
    // its own message to the result.
    result.Take(Read());
    return result;
}

std::vector<std::string> TDataPlaceList::NamedPlaces() const {
    std::vector<std::string> names;
    for (const auto& p : Items)
        if (!p.Name.empty()) names.push_back(p.Name);
    return names;
}

// Maps the n-th named place (0-based, blank ones skipped) to its REC. With names "", "A", "", "B",
// n = 1 gives Items[3].Rec.
int TDataPlaceList::PlaceOfListItem(int n) const {
    int i = 0;
    for (const auto& p : Items) {
        if (p.Name.empty()) continue;
        if (i++ == n) return p.Rec;
    }
    return -1;
}

// The inverse of PlaceOfListItem: a blank place, or a REC that is not in Items, gives -1.
int TDataPlaceList::ListIndexOfPlace(int place) const {
    int i = 0;
    for (const auto& p : Items) {
        if (p.Name.empty()) continue;
        if (p.Rec == place) return i;
        ++i;
    }
    return -1;
}

std::string TDataPlaceList::FolderOfListItem(int n) const { return FolderOfPlace(PlaceOfListItem(n)); }

// Searches all places, named or blank; an unknown place, such as the -1 from PlaceOfListItem,
// gives an empty path.
std::string TDataPlaceList::FolderOfPlace(int place) const {
    for (const auto& p : Items)
        if (p.Rec == place) return p.Path;
    return {};
}

std::optional<InputRequest> TDataPlaceList::NewPlaceQuestion(int index) const {
    // A new place can be made only on a blank row.
    if (index < 0 || index >= int(Items.size()) || !Items[std::size_t(index)].Name.empty()) return std::nullopt;
    InputRequest ask;
    ask.caption = "新規作成";
    ask.prompt = "新しく作成するデータ管理フォルダの名称を入力して下さい。";
    ask.hint = "新しく作成するデータ管理フォルダの名称を入力します。";
    ask.maxLength = 20;
    return ask;
}

AccStatus TDataPlaceList::NewPlace(int index, const std::optional<std::string>& name) {
    // No name (the question was cancelled) or a row that no longer qualifies changes nothing and
    // tells nothing.
    if (!name || !NewPlaceQuestion(index)) return false;
    if (Trimmed(*name).empty()) return {false, {Notice(MessageKind::Warning, kNoName)}};
    auto& ctx = dm_.Ctx();
    auto& p = Items[std::size_t(index)];
    const RunMode runMode = ctx.RunMode;
    AccStatus result(false);
    // A folder that already exists is reused with an information notice; only a failed creation
    // stops before anything is written.
    if (result.Take(dm_.DExist(p.Path, runMode))) {
        result.Add(Notice(MessageKind::Information, "既にデータサーバーにフォルダが作成されています。"));
    } else if (!result.Take(dm_.MkDir(p.Path, runMode))) {
        result.Add(Notice(MessageKind::Error, "データサーバーへフォルダの作成に失敗しました。"));
        return result;
    }
    p.Name = Trimmed(*name);
    p.Change = 1;
    result.Value = result.Take(WriteOrReread());
    return result;
}

std::optional<InputRequest> TDataPlaceList::RenamePlaceQuestion(int index) const {
    if (index < 0 || index >= int(Items.size()) || Items[std::size_t(index)].Name.empty()) return std::nullopt;
    InputRequest ask;
    ask.caption = "名称の変更";
    ask.prompt = "データ管理フォルダの名称を入力して下さい。";
    ask.hint = "データ管理フォルダの管理名称を変更します。";
    ask.initial = Items[std::size_t(index)].Name;
    ask.maxLength = 20;
    return ask;
}

AccStatus TDataPlaceList::RenamePlace(int index, const std::optional<std::string>& name) {
    if (!name || !RenamePlaceQuestion(index)) return false;
    if (Trimmed(*name).empty()) return {false, {Notice(MessageKind::Warning, kNoName)}};
    auto& p = Items[std::size_t(index)];
    p.Name = Trimmed(*name);
    p.Change = 2;
    return WriteOrReread();
}

AccResult<std::optional<MessageRequest>> TDataPlaceList::DeletePlaceQuestion(int index) {
    if (index < 0 || index >= int(Items.size())) return {};  // nothing to ask
    const auto& p = Items[std::size_t(index)];
    // Place 0 and blank places offer no deletion.
    if (p.Rec == 0 || p.Name.empty()) return {};  // nothing to ask
    auto& ctx = dm_.Ctx();
    AccResult<std::optional<MessageRequest>> result;
    bool holdsData = false;
    try {
        TransactionGuard guard(dm_.IBTransactionDEF);
        db::Query q(dm_.IBDatabaseDEF, dm_.IBTransactionDEF);
        q.SQL.Add("SELECT PASNAME FROM DATALIST_EX");
        q.SQL.Add("WHERE (DATAPLACEREC=:REC)");
        q.SQL.Add("ORDER BY REC");
        q.ParamByName("REC").SetInteger(p.Rec);
        q.Open();
        // Stops at the first registered folder that still exists on the data server.
        for (; !q.Eof() && !holdsData; q.Next()) {
            const std::string folder = Trimmed(q.Fields(0).AsString());
            if (!folder.empty() && result.Take(dm_.DExist(folder, ctx.RunMode))) holdsData = true;
        }
        q.Close();
        guard.Commit();
    } catch (const std::exception&) {
        // Any failure of the check counts as holding data, so the place is refused.
        holdsData = true;  // what cannot be checked is not deleted
    }
    if (holdsData) {
        result.Add(Notice(MessageKind::Warning,
                          "このフォルダ配下には会計データが存在しているため削除することが出来ません。\r"
                          "どうしても削除を行いたい場合は、配下の会計データをすべて削除してから処理して下さい。"));
        return result;
    }
    MessageRequest confirm;
    confirm.kind = MessageKind::Confirmation;
    confirm.buttons = Buttons::Yes | Buttons::No;
    confirm.text = "[" + p.Name + "]を削除します。よろしいですか？";
    result.Value = std::move(confirm);
    return result;
}

AccStatus TDataPlaceList::DeletePlace(int index) {
    if (index < 0 || index >= int(Items.size())) return false;
    auto& p = Items[std::size_t(index)];
    // Repeats the question's guards, because the row may have changed between the question and the
    // answer.
    if (p.Rec == 0 || p.Name.empty()) return false;
    p.Name.clear();
    p.Change = 9;
    return WriteOrReread();
}

AccStatus TDataPlaceList::MovePlace(int index, int delta) {
    const int other = index + delta;
    if (index < 0 || other < 0 || index >= int(Items.size()) || other >= int(Items.size())) return false;
    // After the swap every row is renumbered 1..n in Items order. For example, moving index 2 up
    // swaps rows 1 and 2, which then get Orders 2 and 3. Rows already marked 1 or 9 keep their
    // mark, because a mark of 2 would lose their extra step.
    std::swap(Items[std::size_t(index)], Items[std::size_t(other)]);
    for (std::size_t i = 0; i < Items.size(); ++i) {
        const std::int32_t position = std::int32_t(i) + 1;
        if (Items[i].Order != position) {
            Items[i].Order = position;
            if (Items[i].Change == 0) Items[i].Change = 2;
        }
    }
    return WriteOrReread();
}

}  // namespace rendo
