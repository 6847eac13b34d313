#include "acc/road/data_opening.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "acc/list/data_info_file.h"
#include "acc/list/data_list.h"
#include "acc/records/app_context.h"
#include "acc/road/data_infomation.h"
#include "acc/road/data_pick_check.h"
#include "acc/road/data_verification.h"
#include "acc/store/data_module.h"
#include "acc/store/transaction_guard.h"

namespace rendo {

namespace {

// The connected data's summary record; failed when it cannot be read.
AccStatus ReadInfoRecord(TDM& dm, TDataInfomation& info, TDataInfomationRec& rec) {
    try {
        return info.GetDataInfoRec(rec);
    } catch (const db::DbError& e) {
        return {false,
                {dm.DbFailure(e, "TDataInfomation.GetDataInfoRec", "基本情報の取得に失敗しました。\r(iniファイル)")}};
    }
}

constexpr const char* kMarkFailed = "データの使用状態を書き込めませんでした。\rデータを使用中にできません。";
constexpr const char* kMarkUnreadable = "データの情報ファイルを読み込めませんでした。\rデータを使用中にできません。";

// The whole record when it could be read, else only its state, so the summary in the file is kept.
// False when the file could not be read or written, `failure` saying which and why.
bool WriteRecordOrState(TDM& dm, TDataInfomation& info, const std::string& folder, const TDataInfomationRec& rec,
                        bool filled, InfoFileFailure& failure) {
    const std::string path = info.InfoFilePath(folder);
    if (filled) return WriteDataInfoFile(path, "", rec, &failure);
    const auto& op = dm.Ctx().Session.Operator;
    return WriteDataStateFile(path, rec.State, op.Code, op.Name, false, &failure);
}

// Told once, with what kept the mark; the face adds how it recovers the data.
AccMessage UnmarkFailure(const std::string& folder, const InfoFileFailure& failure) {
    AccMessage m = TDM::ErrorDetail(std::string(kReleaseFailedText) + "\r" + folder, {}, "TDM.AccDatRelease");
    if (!failure.Text.empty()) m.Box.text += "\r" + failure.Text;
    return m;
}

// The journal count this process took when it marked the folder's data in use, if it did.
std::optional<std::int32_t> HeldClosedJournal(const TDM& dm, const std::string& folder) {
    if (dm.HeldJournal.Folder != folder) return std::nullopt;
    return dm.HeldJournal.Closed;
}

// Reads the whole journal only when this process does not hold the count already.
void TakeJournalCount(const TDM& dm, const std::string& folder, TDataInfomation& info) {
    if (const auto closed = HeldClosedJournal(dm, folder)) {
        info.Journal = TDataInfomation::JournalCount::Known;
        info.KnownClosedJournal = *closed;
    }
}

// The record of the connected data with the given state; failed when the file could not be
// written, `failure` saying why.
AccStatus WriteStateRecord(TDM& dm, const std::string& folder, std::uint8_t state, InfoFileFailure& failure) {
    auto& ctx = dm.Ctx();
    // In client mode the server's attachment list shows the use: nothing is read or written.
    if (ctx.RunMode != RunMode::StandAlone) return true;
    TDataInfomation info(dm);
    info.RunMode = ctx.RunMode;
    TakeJournalCount(dm, folder, info);
    TDataInfomationRec rec;
    AccStatus result;
    const bool filled = result.Take(ReadInfoRecord(dm, info, rec));
    if (filled && state == DataState::InUse) dm.HeldJournal = {folder, rec.TotalSiwakeCount - rec.SiwakeCount};
    rec.State = state;
    if (state == DataState::Free) {
        rec.OpCode = 0;
        rec.OpName.clear();
    } else {
        rec.OpCode = ctx.Session.Operator.Code;
        rec.OpName = ctx.Session.Operator.Name;
    }
    info.Rec = rec;
    result.Value = WriteRecordOrState(dm, info, folder, rec, filled, failure);
    return result;
}

std::string Folder(TDM& dm, const std::string& folder) {
    return folder.empty() ? dm.DatFolder() : folder;
}

// An exclusive lock of a folder among the processes of this computer, held while it lives.
class FolderLock {
public:
    FolderLock() = default;
    explicit FolderLock(const std::string& folder) : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        // A folder that cannot be opened is refused by the write that follows.
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FolderLock& operator=(FolderLock&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

}  // namespace

void InstallDataOpeningHooks(TDM& dm, UpdateDataListStep updateDataList) {
    if (!updateDataList) updateDataList = &TDataSentakuListCtl::UpdateDataListOnRelease;
    if (!dm.Hooks.VerifyData) InstallVerifyDataHook(dm);
    dm.Hooks.MarkDataInUse = [&dm](const std::string&, const std::string& folder) {
        return MarkDataInUse(dm, folder);
    };
    dm.Hooks.ReleaseData = [&dm, step = std::move(updateDataList)](const std::string& folder, bool unmark,
                                                                    bool updateList) {
        return ReleaseDataSteps(dm, folder, unmark, updateList, step);
    };
}

AccStatus MarkDataInUse(TDM& dm, const std::string& folderArg) {
    const std::string folder = Folder(dm, folderArg);
    auto& ctx = dm.Ctx();
    // Two sessions of this computer may both have found the data free a moment ago: its state is
    // read again and written under one lock of the folder, so only the first of them takes it.
    FolderLock lock;
    if (ctx.RunMode == RunMode::StandAlone) {
        lock = FolderLock(folder);
        const TDataInfomationRec now = ReadDataInfoFile(DataInfoFilePath(folder, dm.Settings.DataFile));
        if (now.State == DataState::InUse && now.OpCode != ctx.Session.Operator.Code)
            // The pick check's state box: another session took the data after the check.
            return {false, {DataStateBox(ctx, folder, now, {})}};
    }
    InfoFileFailure failure;
    AccStatus marked = WriteStateRecord(dm, folder, DataState::InUse, failure);
    if (!marked.Value) {
        // A file too large or unreadable is not one that could not be written.
        const std::string details = failure.Text.empty() ? folder : failure.Text;
        marked.Add(TDM::ErrorDetail(failure.Read ? kMarkUnreadable : kMarkFailed, details, "TDM.MarkDataInUse"));
    }
    return marked;
}

AccStatus ReleaseDataSteps(TDM& dm, const std::string& folderArg, bool unmark, bool updateList,
                           const UpdateDataListStep& updateDataList) {
    if (!unmark && !updateList) return true;
    auto& ctx = dm.Ctx();
    const auto folder = Folder(dm, folderArg);
    TDataInfomation info(dm);
    info.RunMode = ctx.RunMode;
    // Only the stand-alone information file keeps the journal counts; the data-list row has none.
    if (ctx.RunMode != RunMode::StandAlone)
        info.Journal = TDataInfomation::JournalCount::Skip;
    else
        TakeJournalCount(dm, folder, info);
    TDataInfomationRec rec;
    AccStatus result{true};
    const bool filled = result.Take(ReadInfoRecord(dm, info, rec));
    rec.State = DataState::Free;
    InfoFileFailure failure;
    if (unmark && ctx.RunMode == RunMode::StandAlone && !WriteRecordOrState(dm, info, folder, rec, filled, failure)) {
        result.Value = false;
        result.Add(UnmarkFailure(folder, failure));
    }
    // Once the mark is gone somebody else may change the data.
    if (unmark && result.Value && dm.HeldJournal.Folder == folder) dm.HeldJournal = {};
    if (updateList && filled && updateDataList) {
        // A row left as it was fails the release too: the list would show stale facts as current.
        try {
            AccMessages failures = updateDataList(dm, folder, rec);
            if (!failures.empty()) result.Value = false;
            result.Add(std::move(failures));
        } catch (const db::DbError& e) {
            result.Value = false;
            result.Add(dm.DbFailure(e, "TDM.AccDatRelease", ""));
        } catch (const std::exception&) {
            // As any other failure of a release step: the data is disconnected all the same.
            result.Value = false;
        }
    }
    return result;
}

bool MarkedInUseByThisRun(TDM& dm, const std::string& folder) {
    auto& ctx = dm.Ctx();
    if (ctx.RunMode != RunMode::StandAlone) return false;  // the server's attachments show the use
    TDataInfomation info(dm);
    info.RunMode = ctx.RunMode;
    const std::string path = info.InfoFilePath(folder);
    std::error_code ec;
    // A file that cannot be read may still hold the mark.
    if (!std::filesystem::is_regular_file(path, ec)) return true;
    const TDataInfomationRec rec = ReadDataInfoFile(path);
    return rec.State == DataState::InUse && rec.OpCode == ctx.Session.Operator.Code;
}

AccStatus ClearInUseState(TDM& dm, const std::string& folder) {
    auto& ctx = dm.Ctx();
    if (ctx.RunMode != RunMode::StandAlone) return true;  // no file holds the use
    TDataInfomation info(dm);
    info.RunMode = ctx.RunMode;
    const TDataInfomationRec rec = ReadDataInfoFile(info.InfoFilePath(folder));
    // Only this operator's own mark is ours to clear.
    if (rec.State != DataState::InUse || rec.OpCode != ctx.Session.Operator.Code) return true;
    if (dm.HeldJournal.Folder == folder) dm.HeldJournal = {};
    InfoFileFailure failure;
    const auto& op = ctx.Session.Operator;
    if (WriteDataStateFile(info.InfoFilePath(folder), DataState::Free, op.Code, op.Name, false, &failure)) return true;
    return {false, {UnmarkFailure(folder, failure)}};
}

}  // namespace rendo
