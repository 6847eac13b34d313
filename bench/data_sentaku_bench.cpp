// The data selection dialog over a large data list: a demo environment whose system database
// carries N more data rows (kinds 1 and 3, version 13, as the wizard lists them) and optionally one
// child row per parent. BM_SentakuOpen makes the dialog, prepares it as the wizard's launcher does
// and shows it offscreen until it has painted; BM_SentakuSort clicks the sort headers of an open
// dialog in turn. peak_rss_mib is the process's peak; run one case per process to read it alone:
//
//   data_sentaku_bench --benchmark_filter='BM_SentakuOpen/5000/0'

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QTableView>
#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "acc/records/app_context.h"
#include "acc/records/operator_settings.h"
#include "acc/road/data_opening.h"
#include "acc/store/data_module.h"
#include "acc/store/operator_settings_store.h"
#include "db/database.h"
#include "demo_builder.h"
#include "env/app_info.h"
#include "env/environment.h"
#include "env/product_settings.h"
#include "platform/known_folders.h"
#include "platform/scripted_user_interface.h"
#include "ui/data_sentaku_box.h"

namespace rendo {
namespace {

namespace fs = std::filesystem;

// Handed to every dialog before Prepare, so each Open and each case starts from the same
// processing parameters.
const std::vector<std::string> kWizardParams = {"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0",
                                                "DataVerMajor=13", "FormStyle=2"};

// Reports the process's peak, not its current use. ru_maxrss is in kibibytes on Linux, so dividing
// by 1024 gives MiB.
double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// `rows` more parents from REC 1001 on, and `children` child rows, one under each of the first parents.
void FillDataList(const std::string& sysDb, int rows, int children) {
    // A connection of its own, closed before returning, so the rows are committed before the
    // Office opens the same file through TDM.
    db::Database database;
    database.DatabaseName = sysDb;
    database.Params.Add("user_name=ORVANE");
    database.Params.Add("password=");
    database.Params.Add("lc_ctype=SJIS_0208");
    database.Open();
    // All inserts share one transaction with a single commit after the loop, even for 20000
    // parents plus 20000 children.
    db::Transaction t(database);
    t.StartTransaction();
    const char* columns =
        "(GROUPID,REC,DATACODE,ENTTEXT,SHOUGOU,NENDO,KISHU,KIMATU,NETDRIVE,PASNAME,DATATYPE,CODETYPE,VER_MAJOR,"
        "VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATA_STATUS)";
    const char* values =
        " VALUES (:GROUPID,:REC,:DATACODE,:ENTTEXT,:SHOUGOU,:NENDO,:KISHU,:KIMATU,0,:PASNAME,:DATATYPE,1,13,0,0,"
        "'21版',:GASSAN,0)";
    // Each statement is prepared once and run again with new parameters for every row. The parent
    // takes GASSAN as a parameter, while the child's SQL fixes GASSAN at 10 and ROWNO at 1.
    db::Query parent(database, t);
    parent.SQL.Add(std::string("INSERT INTO DATALIST") + columns + values);
    db::Query child(database, t);
    child.SQL.Add("INSERT INTO CHILD_DATALIST(GROUPID,REC,ROWNO,DATACODE,ENTTEXT,SHOUGOU,NENDO,KISHU,KIMATU,NETDRIVE,PASNAME,DATATYPE,CODETYPE,"
                  "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATA_STATUS) VALUES (:GROUPID,:REC,1,:DATACODE,"
                  ":ENTTEXT,:SHOUGOU,:NENDO,:KISHU,:KIMATU,0,:PASNAME,:DATATYPE,1,13,0,0,'21版',10,0)");
    // Binds the columns both tables share from the index. For i=4: REC 1005, scrambled 31676,
    // DATACODE "C131676", NENDO 5, KISHU 1994-05-01, KIMATU 1995-05-01, DATATYPE 3.
    auto bind = [&](db::Query& q, int i, const std::string& folder) {
        const int rec = 1001 + i;
        // Codes and names out of list order, so that every sort moves the rows.
        const int scrambled = (i * 7919) % 100000;
        q.ParamByName("GROUPID").SetInteger(demo::kDemoGroup);
        q.ParamByName("REC").SetInteger(rec);
        q.ParamByName("DATACODE").SetString("C" + std::to_string(100000 + scrambled));
        const std::string name = "株式会社テスト商事" + std::to_string(scrambled);
        q.ParamByName("ENTTEXT").SetString(name);
        q.ParamByName("SHOUGOU").SetString(name);
        q.ParamByName("NENDO").SetInteger(1 + i % 40);
        q.ParamByName("KISHU").SetDate(MakeDate(1990 + i % 35, 1 + static_cast<unsigned>(i % 12), 1));
        q.ParamByName("KIMATU").SetDate(MakeDate(1991 + i % 35, 1 + static_cast<unsigned>(i % 12), 1));
        q.ParamByName("PASNAME").SetString(folder);
        // Rows 0, 4, 8 and so on are kind 3; all other rows are kind 1.
        q.ParamByName("DATATYPE").SetInteger(i % 4 == 0 ? 3 : 1);
    };
    for (int i = 0; i < rows; ++i) {
        const std::string folder = "/srv/orvane/DATA/" + std::to_string(1001 + i);
        bind(parent, i, folder);
        // Only the parent statement has GASSAN as a parameter.
        parent.ParamByName("GASSAN").SetInteger(0);
        parent.ExecSQL();
        // The child repeats its parent's REC and fields, with the folder one level below the
        // parent's.
        if (i < children) {
            bind(child, i, folder + "/BUNSAN01");
            child.ExecSQL();
        }
    }
    t.Commit();
    database.Close();
}

// One environment per list size, built once per process, with the demo operator logged on.
struct Office {
    // Unique per process id and case size, and removed by the destructor.
    std::string dir;
    std::unique_ptr<demo::DemoEnvironment> demo;
    ScriptedUserInterface ui;
    // Built from ui, which works only because ui is declared, and so constructed, before ctx.
    AppContext ctx{ui};
    std::unique_ptr<TDM> dm;

    // Each failing step throws, so a broken environment stops the case instead of being timed. The
    // data list is filled before anything else connects, and the demo's variables are exported
    // before the settings and AppInfo are read.
    Office(int rows, int children) {
        const char* tmp = std::getenv("TMPDIR");
        // Uses TMPDIR when it is set and non-empty, otherwise /tmp. For example, pid 4242 with
        // 5000 rows and 0 children gives ".../rendo-sentaku-bench-4242-5000-0".
        dir = (fs::path(tmp && *tmp ? tmp : "/tmp") /
               ("rendo-sentaku-bench-" + std::to_string(::getpid()) + "-" + std::to_string(rows) + "-" +
                std::to_string(children)))
                  .string();
        demo = std::make_unique<demo::DemoEnvironment>(demo::BuildDemoEnvironment(dir, "Bench-Pass-16char"));
        FillDataList(demo->SysDir + "/ovaccdef.fdb", rows, children);
        // Overwrites existing values and stays set for the whole process, so a later Office sets
        // the same names again.
        for (const auto& [name, value] : demo->Variables) setenv(name.c_str(), value.c_str(), 1);
        ctx.Tool = ReadToolSettings();
        if (ReadAppInfo(ProgramFolder(), ctx.AppInfo) != AppInfoResult::Read) throw std::runtime_error("AppInfo.ini");
        CopyAppInfo(ctx.AppInfo, false, ctx.Prd);
        InitEnvironment(ctx);
        dm = std::make_unique<TDM>(ctx);
        InstallDataOpeningHooks(*dm);
        if (!dm->fnAccDefConnected("").Value) throw std::runtime_error("system database");
        // Group times 10000 plus operator; for example, group 3 and operator 5 would give 30005.
        ctx.Session.Operator.Code = demo::kDemoGroup * 10000 + demo::kDemoOperator;
        ctx.Session.Operator.Name = "デモ 太郎";
        ctx.Session.Operator.JobLevel = 5;
        // Runs after the operator is set on the session, since it reads settings through dm.
        if (!fnGetSysDef(*dm).Value) throw std::runtime_error("operator settings");
    }
    // Closes the system connection before TDM is destroyed. remove_all reports into ec instead of
    // throwing.
    ~Office() {
        dm->IBDatabaseDEF.Close();
        dm.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Mirrors the wizard's launcher: parameters, Prepare, show, then one event pass. The caller
    // owns the returned box.
    std::unique_ptr<ui::TDataSentakuBox> Open() {
        auto box = std::make_unique<ui::TDataSentakuBox>(ctx, *dm, ctx.Session.Operator, nullptr);
        box->SetSyoriParams(kWizardParams);
        box->Prepare();
        box->show();
        // Lets the queued show and paint events run offscreen, so the caller's timing includes the
        // first paint.
        QApplication::processEvents();
        return box;
    }
};

Office& OfficeOf(int rows, int children) {
    // One Office per (rows, children), built on first use and kept for the process, so building
    // and filling stay outside every timed loop.
    static std::map<std::pair<int, int>, std::unique_ptr<Office>> offices;  // bench process only
    auto& o = offices[{rows, children}];
    if (!o) o = std::make_unique<Office>(rows, children);
    return *o;
}

// Only construction, Prepare, show and the first paint are timed. Hiding, destruction and the
// event pass that follows are paused out. grid_rows comes from the last iteration.
void BM_SentakuOpen(benchmark::State& state) {
    Office& office = OfficeOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int shown = 0;
    for (auto _ : state) {
        auto box = office.Open();
        shown = box->DataGrid->model()->rowCount();
        state.PauseTiming();
        box->hide();
        box.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["grid_rows"] = shown;
    state.counters["peak_rss_mib"] = PeakRssMiB();
}

void BM_SentakuSort(benchmark::State& state) {
    Office& office = OfficeOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Opened once, untimed. The same box and its sort state carry over from one iteration to the
    // next.
    auto box = office.Open();
    // Code, name, fiscal year, period, folder, version, each clicked twice (ascending, descending).
    const int columns[] = {1, 1, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
    std::size_t next = 0;
    for (auto _ : state) {
        // Cycles through the 12 entries, so iteration 13 clicks column 1 again. Column 2 is never
        // clicked.
        box->SortByColumn(columns[next++ % std::size(columns)]);
        QApplication::processEvents();
    }
    state.counters["grid_rows"] = box->DataGrid->model()->rowCount();
    state.counters["peak_rss_mib"] = PeakRssMiB();
    box->hide();
}

// Args are {rows, children}; only the 20000/20000 case adds child rows.
BENCHMARK(BM_SentakuOpen)->Args({1000, 0})->Args({5000, 0})->Args({20000, 0})->Args({20000, 20000})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SentakuSort)->Args({1000, 0})->Args({5000, 0})->Args({20000, 20000})
    ->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace rendo

int main(int argc, char** argv) {
    // Overwrite flag 0 keeps a platform the caller has already set.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Keeps a dialog window closing from making the application quit between cases.
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
