/*
 * Moves a memo found in SISETUMST's blank-code row into the company registry. It then writes the
 * registry's text entry, converted to CP932, to a file in the work or temporary folder. Later it
 * reads that file back into the registry's memo entry, converted to UTF-8. Saved wraps each step
 * so that any std::exception becomes false with the data module's failure box.
 */
#include "acc/store/linkage_memo.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "acc/records/app_context.h"
#include "acc/store/acc_registry.h"
#include "acc/store/data_module.h"
#include "acc/store/transaction_guard.h"
#include "platform/cp932.h"

namespace rendo {

namespace {

constexpr const char* kGroup = "匠星連動";
constexpr const char* kKey = "設定情報";
constexpr const char* kMarker = "HJ_株主資本等変動計算書";
constexpr const char* kFailed = "連動設定情報の保存に失敗しました。";

template <class Body>
AccStatus Saved(TDM& dm, const char* where, Body&& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        return {false, {dm.Failure(e, where, kFailed)}};
    }
}

}  // namespace

std::string LinkageMemoFile(const TDM& dm) {
    const auto& sd = dm.Ctx().SysDef;
    // WorkDir wins when it is set; with both folders empty the path becomes "/tmp/HqRendo.ini".
    const std::string& dir = sd.WorkDir.empty() ? sd.TempDir : sd.WorkDir;
    return (dir.empty() ? std::string("/tmp") : dir) + "/HqRendo.ini";
}

AccStatus SaveLinkageMemo(TDM& dm) {
    return Saved(dm, "TForm1.SaveLinkageMemo", [&] {
        TransactionGuard guard(dm.IBTransactionDAT);
        auto& q = dm.IBQACC1;
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT XSTR7 FROM SISETUMST");
        q.SQL.Add("WHERE SCODE=' '");
        q.Open();
        const std::string memo = q.Eof() ? std::string() : q.FieldByName("XSTR7").AsBlobText();
        q.Close();
        // Only a memo holding the marker text is moved. The column is emptied after the copy, so a
        // second save finds nothing to move and leaves the registry as it is.
        if (memo.find(kMarker) != std::string::npos) {
            PutAccRegBlob(dm, kGroup, kKey, "メモ", memo);
            q.SQL.Clear();
            q.SQL.Add("UPDATE SISETUMST SET XSTR7=''");
            q.SQL.Add("WHERE SCODE=' '");
            q.ExecSQL();
            q.Close();
        }
        // Committed before the file is written, so a later file error still leaves the moved memo
        // in the registry.
        guard.Commit();
        const std::string text = GetAccRegBlob(dm, kGroup, kKey, "文字").value_or(std::string());
        const std::string path = LinkageMemoFile(dm);
        // trunc replaces any earlier file; with no registry text the file is left empty.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << Utf8ToCp932(text, InvalidText::Replace);
        out.close();
        // Closing first flushes the stream, so a write error shows in its state and becomes the
        // thrown message.
        if (!out) throw std::runtime_error(path + " を書き込めません。");
    });
}

AccStatus StoreLinkageMemo(TDM& dm) {
    const std::string path = LinkageMemoFile(dm);
    std::error_code ec;
    // A missing path, a folder, or an error from the check all count as nothing to store and give
    // success.
    if (!std::filesystem::is_regular_file(path, ec)) return true;
    return Saved(dm, "TForm1.StoreLinkageMemo", [&] {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        PutAccRegBlob(dm, kGroup, kKey, "メモ", Cp932ToUtf8(bytes.str(), InvalidText::Replace));
    });
}

}  // namespace rendo
