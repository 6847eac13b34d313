/*
 * Reads the era rows of the system database's GENGO table, newest YEAROFFSET first, with names and
 * signs right-trimmed, and installs them in the context's Gengo table. An empty result, whether
 * from no rows or from any std::exception, falls back to EraTable::BuiltInEras.
 */
#include "acc/store/era_loading.h"

#include <chrono>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "acc/store/query_value.h"
#include "acc/store/transaction_guard.h"
#include "platform/text_trim.h"

namespace rendo {

std::vector<Era> ReadGengo(TDM& dm) {
    std::vector<Era> eras;
    try {
        TransactionGuard guard(dm.IBTransactionDEF);
        db::Query q(dm.IBDatabaseDEF, dm.IBTransactionDEF);
        q.SQL.Add("SELECT COUNT(*) AS RECCNT FROM GENGO");
        q.Singleton = true;
        // The count only sizes the reservation, and a zero or negative count reserves nothing. The
        // row loop below is what decides the contents.
        const auto count = ReadScalar(q);
        eras.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
        q.SQL.Clear();
        q.SQL.Add("SELECT GNAME,GSIGN,STARTDATE,YEAROFFSET FROM GENGO");
        q.SQL.Add("ORDER BY YEAROFFSET DESC");
        q.Open();
        for (; !q.Eof(); q.Next()) {
            Era e;
            e.Name = Trim(q.FieldByName("GNAME").AsString(), Padding::Spaces, TrimEnds::Right);
            e.Sign = Trim(q.FieldByName("GSIGN").AsString(), Padding::Spaces, TrimEnds::Right);
            e.StartDate = q.FieldByName("STARTDATE").AsDate();
            e.YearOffset = q.FieldByName("YEAROFFSET").AsInteger();
            eras.push_back(std::move(e));
        }
        q.Close();
        guard.Commit();
    } catch (const std::exception&) {
        // An unreadable table falls back to the built-in eras; nothing is shown. The read changed
        // nothing, so the guard's rollback loses nothing.
        eras.clear();
    }
    // Also reached when the table is empty and no error occurred.
    if (eras.empty()) eras = EraTable::BuiltInEras();
    return eras;
}

void LoadGengo(TDM& dm) { dm.Ctx().Gengo.Assign(ReadGengo(dm)); }

}  // namespace rendo
