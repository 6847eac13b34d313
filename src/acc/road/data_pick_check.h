#pragma once
// The checks a picked data folder goes through before the run takes it, the same whoever picked
// it: the selection dialog, a folder named on the command line, a row of a batch.

#include <optional>
#include <string>
#include <vector>

#include "acc/records/acc_result.h"
#include "acc/records/data_password.h"

namespace rendo {

class TDM;
struct AppContext;
struct TDataInfomationRec;

// What checking a folder found.
enum class PickCheck { Usable, NoData, Refused, NoFolder, Damaged };

struct PickCheckOptions {
    // The selection dialog's processing type; 3 is the wizard's pure selection.
    int SyoriType = 3;
    // The last line of the state box for data in use: how this face recovers it.
    std::string RecoverHint = "前回、異常終了した場合は情報ボタンを押してデータの状態を回復して下さい。";
    DataPasswordSupply Password;
    // A usable data stays attached for the connection that follows at once (TDM::HandOverAttachment).
    bool HandOver = false;
};

inline constexpr const char* kNoDataMessage = "このフォルダには財務データがありません。\r";

// What checking a picked folder found, and the refusals and failures to tell the user in the
// order they arose. The checks show nothing themselves: the face that asked shows them
// (ShowAccMessages), and the interactive password's question is handed what came before it.
struct PickResult : AccResult<PickCheck> {
    PickResult() : AccResult<PickCheck>(PickCheck::Refused) {}
    bool Usable() const { return Value == PickCheck::Usable; }
    // The company database could not be opened: reading the data again would only fail again.
    bool Unopened = false;
};

// The box titled "選択データの状態" that refuses a data in the state `rec` holds: the folder, who
// holds it (not for a damaged data) and why; `recoverHint`, when given, says how to recover it.
AccMessage DataStateBox(const AppContext& ctx, const std::string& folder, const TDataInfomationRec& rec,
                        const std::string& recoverHint);

// Whether a check's refusals are told, or only its failures (a quiet look that refuses nothing).
enum class PickRefusals { Told, Quiet };

// The state of the folder's data; failures on the way are added to `messages`. Told: a missing
// data file and a state this run mode cannot take are added there too (the state box). Quiet: a
// missing data file counts as free.
// `handOver`: see TDataInfomation::HandOver; `fileThere`, when given, says whether the data file
// was found.
int CheckDataState(TDM& dm, const std::string& folder, AccMessages& messages, const std::string& recoverHint,
                   PickRefusals refusals = PickRefusals::Told, bool handOver = false, bool* fileThere = nullptr);
// The data file is there and its state lets this run mode take it. An empty folder is NoFolder in
// processing type 3 and an error (thrown) in the others. A run mode that takes no data is told
// even when quiet.
PickCheck CheckDataFolder(TDM& dm, const std::string& folder, AccMessages& messages, const PickCheckOptions& options,
                          PickRefusals refusals = PickRefusals::Told);
// Everything picking a data checks, in order: the folder and its state, then the data password
// (an interactive one asked through `ask`). An error while checking, or a company database that
// cannot be opened, is put to the verification: a failed one is Damaged, else Refused.
PickResult CheckPickedData(TDM& dm, const std::string& folder, const PickCheckOptions& options,
                           const DataPasswordQuestion& ask = {});

}  // namespace rendo
