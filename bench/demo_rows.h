#pragma once
// What the batch benchmarks do to a demo's data list.

#include "db/database.h"
#include "demo_builder.h"

namespace rendo::bench {

// Takes the demo's own rows out of the data list, the one in use by another operator too (a batch
// would count it as failed), so that only what the benchmark adds is offered.
inline void DropDemoRows(db::Database& system, db::Transaction& tr, const demo::DemoEnvironment& env) {
    std::vector<demo::DemoData> demoRows = env.Data;
    demoRows.insert(demoRows.end(), env.SelectionRows.begin(), env.SelectionRows.end());
    for (const auto& d : demoRows) {
        db::Query gone(system, tr);
        gone.SQL.Add("DELETE FROM DATALIST WHERE REC=:REC");
        gone.ParamByName("REC").SetInteger(d.Rec);
        gone.ExecSQL();
    }
}

}  // namespace rendo::bench
