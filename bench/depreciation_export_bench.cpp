// Depreciation export of ledgers of 10,000 and 100,000 assets mixed over the six methods, from an
// embedded company database, measured beside the six bare ledger queries reading the same rows;
// and rendo-export --all over 8 data of 10,000 assets each in a demo environment, one data at a
// time (--jobs 1) against two at once (--jobs 2). The ratios the targets speak of come from
// BM_ExportOverBare and BM_ExportAllJobs, which time the two sides in turn, pair by pair;
// BM_ParallelReference does the same for work that shares nothing, which tells what two cores of
// this machine give at best.
//
// BM_SummaryAndFinish: the wizard's summary and Finish against one export of the 100,000 assets.
//
// What a data costs beyond its ledger: BM_ExportAllSmall (--all over 50 data of 10 assets, in
// milliseconds and transactions per data), BM_ExportAllList (one more data, with a data list of
// 1,000 and of 20,000 rows) and BM_ExportJournal (one export of a data with a journal of a million
// lines against the same data without, beside one bare scan of that journal, BM_JournalScan).
//
//   depreciation_export_bench
//
// runs every benchmark in a fresh child process of its own, so that each peak_rss_mib counter is
// that benchmark's alone; with --benchmark_filter the matching benchmarks run in this process.
//
// RENDO_BENCH_KEEP=<file> keeps a copy of the exported file; RENDO_BENCH_KEEP_BATCH=1 keeps the
// demo environments of the --all benchmarks and prints their variables.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "db/database.h"
#include "db/reference_schema.h"
#include "demo_builder.h"
#include "demo_rows.h"
#include "export/depreciation_export.h"
#include "export/depreciation_loader.h"
#include "export_command.h"
#include "platform/console_user_interface.h"

namespace rendo {
namespace {

constexpr const char* kUser = "ORVANE";

double PeakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// CPU time of the whole process (every thread), in milliseconds.
double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

std::filesystem::path ScratchFolder(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
           ("rendo-bench-" + std::to_string(::getpid()) + "-" + name);
}

std::unique_ptr<db::Database> OpenDatabase(const std::string& path) {
    auto database = std::make_unique<db::Database>();
    database->DatabaseName = path;
    database->Params.Add(std::string("user_name=") + kUser);
    database->Params.Add("password=");
    database->Params.Add("lc_ctype=SJIS_0208");
    database->Open();
    return database;
}

// Accounts and `assets` assets mixed over the six methods, in the caller's transaction.
void FillLedger(db::Database& database, db::Transaction& transaction, int assets) {
    db::Query ins(database, transaction);
    ins.SQL.Add("INSERT INTO KAMOKUMST (KCODE, KNAME) VALUES (:KCODE, :KNAME)");
    const char* accounts[] = {"建物附属設備", "機械装置",     "車両運搬具",
                              "工具器具備品", "ソフトウェア", "リース資産"};
    for (int k = 0; k < 6; ++k) {
        ins.ParamByName("KCODE").SetString(std::to_string(100 + k));
        ins.ParamByName("KNAME").SetString(accounts[k]);
        ins.ExecSQL();
    }
    db::Query a(database, transaction);
    a.SQL.Add("INSERT INTO KS_SISAN (REC, KANRI, KCODE, MEISYOU, GSHOUHOU, SYUTODATE, SYOUKIKANSTR,");
    a.SQL.Add(" SYOUKIKANEND, TAIYOUYY, SYUTOKIN, MATUMISYOUKIN, SYOUKINKEI, KISOKIN, SYOURITU, FUTUSYOUKIN,");
    a.SQL.Add(" ZANKAHOSYOUGAKU, TEIRITU200, SYUTOKUKAGAKUCHOSEI)");
    a.SQL.Add(" VALUES (:REC, :KANRI, :KCODE, :MEISYOU, :GSHOUHOU, :SYUTODATE, 4, 12, :TAIYOUYY, :SYUTOKIN,");
    a.SQL.Add(" :MATUMISYOUKIN, :SYOUKINKEI, :KISOKIN, :SYOURITU, :FUTUSYOUKIN, :ZAN, :T200, :CHOSEI)");
    for (int i = 0; i < assets; ++i) {
        const int method = i % 6 + 1;
        const std::int64_t cost = 100000 + (i * 7919) % 9000000;
        a.ParamByName("REC").SetInteger(i + 1);
        a.ParamByName("KANRI").SetString("K" + std::to_string(1000000 + i));
        a.ParamByName("KCODE").SetString(std::to_string(100 + method - 1));
        a.ParamByName("MEISYOU").SetString("資産" + std::to_string(i) + "号機械装置一式");
        a.ParamByName("GSHOUHOU").SetInteger(method);
        // Spread over the former rule, the 250 % and the 200 % periods; small-amount ones in the year.
        a.ParamByName("SYUTODATE")
            .SetDate(method == 5 ? MakeDate(2024, 4 + static_cast<unsigned>(i % 9), 1)
                                 : MakeDate(2000 + i % 25, 1 + static_cast<unsigned>(i % 12), 15));
        a.ParamByName("TAIYOUYY").SetInteger(2 + i % 49);
        a.ParamByName("SYUTOKIN").SetCurrency(Currency::FromYen(cost));
        a.ParamByName("MATUMISYOUKIN").SetCurrency(Currency::FromYen(cost / 3));
        a.ParamByName("SYOUKINKEI").SetCurrency(Currency::FromYen(cost / 9));
        a.ParamByName("KISOKIN").SetCurrency(Currency::FromYen(cost / 2));
        a.ParamByName("SYOURITU").SetCurrency(Currency::FromRaw(1000 + i % 4000));
        a.ParamByName("FUTUSYOUKIN").SetCurrency(Currency::FromYen(cost / 9));
        a.ParamByName("ZAN").SetCurrency(Currency::FromYen(cost / 10));
        a.ParamByName("T200").SetInteger(i % 7 == 0 ? 1 : 0);
        a.ParamByName("CHOSEI").SetCurrency(Currency::FromYen(cost - 1000));
        a.ExecSQL();
    }
}

// One company database per ledger size, built once per process.
struct Ledger {
    std::filesystem::path dir;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::Transaction> transaction;
    std::unique_ptr<db::Query> query;

    explicit Ledger(int assets) {
        dir = ScratchFolder(std::to_string(assets));
        std::filesystem::create_directories(dir);
        const std::string path = (dir / "ovacc.fdb").string();
        db::CreateCompanyDatabase(path, kUser, "", true);
        database = OpenDatabase(path);
        transaction = std::make_unique<db::Transaction>(*database);
        for (const char* p : {"read_committed", "rec_version", "nowait"}) transaction->Params.Add(p);
        query = std::make_unique<db::Query>(*database, *transaction);
        Fill(assets);
    }
    ~Ledger() {
        query.reset();
        if (transaction->InTransaction()) transaction->Rollback();
        transaction.reset();
        database->Close();
        database.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void Fill(int assets) {
        transaction->StartTransaction();
        FillLedger(*database, *transaction, assets);
        transaction->Commit();
    }
};

Ledger& LedgerOf(int assets) {
    static std::map<int, std::unique_ptr<Ledger>> ledgers;  // bench process only
    auto& l = ledgers[assets];
    if (!l) l = std::make_unique<Ledger>(assets);
    return *l;
}

// A demo environment whose data list offers `count` data of `assets` assets each, and nothing else.
struct BatchEnvironment {
    std::filesystem::path dir;
    demo::DemoEnvironment env;
    std::string outputDir;
    std::vector<std::string> folders;  // the batch's data

    // `padding` rows more that the batch never offers (another data kind, folders that do not
    // exist) make the list as long as an office's.
    // The last `otherYear` data belong to the following fiscal year, so that --fiscal-year can take
    // the batch without them.
    BatchEnvironment(const std::string& label, int count, int assets, int padding = 0, int otherYear = 0) {
        dir = ScratchFolder(label);
        env = demo::BuildDemoEnvironment((dir / "demo").string());
        Enter();
        outputDir = (dir / "out").string();
        std::filesystem::create_directories(outputDir);

        // The first demo data gets the large ledger and is copied for every data of the batch.
        const demo::DemoData& model = env.Data.front();
        {
            auto company = OpenDatabase(model.Folder + "/ovacc.fdb");
            db::Transaction tr(*company);
            tr.StartTransaction();
            db::Query clear(*company, tr);
            clear.SQL.Add("DELETE FROM KS_SISAN");
            clear.ExecSQL();
            FillLedger(*company, tr, assets);
            tr.Commit();
            company->Close();
        }
        auto system = OpenDatabase(env.SysDir + "/ovaccdef.fdb");
        db::Transaction tr(*system);
        tr.StartTransaction();
        for (int k = 1; k <= count; ++k) {
            const std::string folder = std::filesystem::path(model.Folder).replace_filename(std::to_string(1000 + k));
            std::filesystem::copy(model.Folder, folder, std::filesystem::copy_options::recursive);
            folders.push_back(folder);
            const bool later = k > count - otherYear;
            if (later) {
                auto company = OpenDatabase(folder + "/ovacc.fdb");
                company->ExecuteImmediate("UPDATE ACCDEF1 SET NENDO = NENDO + 1");
                company->Close();
            }
            db::Query row(*system, tr);
            row.SQL.Add("INSERT INTO DATALIST (GROUPID,REC,DATACODE,ENTTEXT,SHOUGOU,NENDO,KISHU,KIMATU,NETDRIVE,PASNAME,");
            row.SQL.Add(" DATATYPE,CODETYPE,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATA_STATUS)");
            row.SQL.Add(" SELECT GROUPID,:REC,:CODE,ENTTEXT,SHOUGOU,NENDO + :LATER,KISHU,KIMATU,NETDRIVE,:PASNAME,");
            row.SQL.Add(" DATATYPE,CODETYPE,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATA_STATUS");
            row.SQL.Add(" FROM DATALIST WHERE REC=:MODEL");
            row.ParamByName("REC").SetInteger(100 + k);
            // The release writes the company's own code back into the row: the file names stay.
            row.ParamByName("CODE").SetString(model.Code);
            row.ParamByName("PASNAME").SetString(folder);
            row.ParamByName("MODEL").SetInteger(model.Rec);
            row.ParamByName("LATER").SetInteger(later ? 1 : 0);
            row.ExecSQL();
        }
        if (padding > 0) {
            system->ExecuteImmediate(
                "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(padding) +
                ") DO BEGIN INSERT INTO DATALIST (GROUPID,REC,DATACODE,ENTTEXT,SHOUGOU,NENDO,NETDRIVE,PASNAME,"
                "DATATYPE,CODETYPE,VER_MAJOR,VER_MINOR1,VER_MINOR2,GASSAN,DATA_STATUS) VALUES (10000, 100000 + :I, "
                "'P' || :I, 'PAD' || :I, 'PAD' || :I, 5, 0, '/nowhere/padding/' || :I, 2, 1, 13, 0, 0, 0, 0); "
                "I = I + 1; END END");
        }
        // Only what the benchmark added is offered.
        bench::DropDemoRows(*system, tr, env);
        tr.Commit();
        system->Close();
    }
    ~BatchEnvironment() {
        // RENDO_BENCH_KEEP_BATCH leaves the environment for runs by hand, with its variables.
        if (const char* keep = std::getenv("RENDO_BENCH_KEEP_BATCH"); keep != nullptr && *keep != '\0') {
            std::cerr << "# " << dir.string() << "\n";
            for (const auto& [name, value] : env.Variables) std::cerr << "export " << name << "='" << value << "'\n";
            return;
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // The programs find this environment through the process's variables.
    void Enter() const {
        for (const auto& [name, value] : env.Variables) setenv(name.c_str(), value.c_str(), 1);
    }
};

CompanyFacts Facts() {
    CompanyFacts f;
    f.KISHU = MakeDate(2024, 4, 1);
    f.KIMATU = MakeDate(2025, 3, 31);
    f.SDAI_HASUU1 = 1;
    return f;
}

// The six ledger queries the export runs, fetching every row and doing nothing with it; the rows.
std::int64_t RunBareQueries(Ledger& ledger) {
    const CompanyFacts facts = Facts();
    std::int64_t rows = 0;
    ledger.transaction->StartTransaction();
    for (const char* cond : {"WHERE KS.GSHOUHOU=1", "WHERE KS.GSHOUHOU=2", "WHERE KS.GSHOUHOU=3",
                             "WHERE (KS.GSHOUHOU=5)", "WHERE KS.GSHOUHOU=4", "WHERE KS.GSHOUHOU=6"}) {
        db::Query& q = *ledger.query;
        q.SQL.Clear();
        q.SQL.Add("SELECT KS.*,K.KNAME FROM KS_SISAN KS");
        q.SQL.Add("INNER JOIN KAMOKUMST K ON (KS.KCODE=K.KCODE)");
        q.SQL.Add(cond);
        const bool small = std::string(cond).find('5') != std::string::npos;
        if (small) q.SQL.Add("AND (KS.SYUTODATE>=:KIKAN1 AND KS.SYUTODATE<=:KIKAN2)");
        q.SQL.Add("ORDER BY KS.KANRI,KS.REC");
        if (small) {
            q.ParamByName("KIKAN1").SetDateTime(Timestamp{facts.KISHU, {}});
            q.ParamByName("KIKAN2").SetDateTime(Timestamp{facts.KIMATU, {}});
        }
        for (q.Open(); !q.Eof(); q.Next()) ++rows;
        q.Close();
    }
    ledger.transaction->Commit();
    return rows;
}

// The ledger exported into `file`, saved as the program saves it; false when it failed.
bool ExportOnce(Ledger& ledger, const std::string& file) {
    ConsoleUserInterface ui(std::cerr);
    const EraTable eras;
    TXmlSaveDoc doc;
    doc.StreamToFile(file);
    doc.CreateRootNode("REPORT");
    THojinZeiGenka19DataMake loader(DepreciationSource{*ledger.query, *ledger.transaction, Facts(), eras, ui});
    if (loader.MakeData(doc) != LoaderResult::Written) return false;
    doc.SaveToFile(file);
    return true;
}

double WallMs(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Two ways of doing the same work, timed one right after the other in every iteration: this
// machine's speed swings by a third from one run to the next, and a pair close in time shares the
// swing. The order turns with each pair, so that neither always runs in the other's wake (the
// file system still settling a large file, say). `ratio` is the median over the pairs of
// second ÷ first; `first_ms` and `second_ms` are the medians of each.
class Pairs {
public:
    void Time(const std::function<void()>& first, const std::function<void()>& second) {
        if (first_.size() % 2 == 0) {
            first_.push_back(Measure(first));
            second_.push_back(Measure(second));
        } else {
            second_.push_back(Measure(second));
            first_.push_back(Measure(first));
        }
    }

    // ratio: second ÷ first, wall time. first_cores, second_cores: CPU time ÷ wall time, the cores
    // each side kept busy. cpu_floor: the ratio the second side would reach if its CPU time were
    // spread evenly over two cores, which no scheduling of that work can beat on this machine.
    void Report(benchmark::State& state) const {
        std::vector<double> ratios, firstWall, secondWall, firstCores, secondCores, floors;
        for (std::size_t i = 0; i < first_.size(); ++i) {
            ratios.push_back(second_[i].wall / first_[i].wall);
            firstWall.push_back(first_[i].wall);
            secondWall.push_back(second_[i].wall);
            firstCores.push_back(first_[i].cpu / first_[i].wall);
            secondCores.push_back(second_[i].cpu / second_[i].wall);
            floors.push_back(second_[i].cpu / 2.0 / first_[i].wall);
        }
        state.counters["ratio"] = Median(ratios);
        state.counters["first_ms"] = Median(firstWall);
        state.counters["second_ms"] = Median(secondWall);
        state.counters["first_cores"] = Median(firstCores);
        state.counters["second_cores"] = Median(secondCores);
        state.counters["cpu_floor"] = Median(floors);
    }

private:
    struct Side {
        double wall = 0, cpu = 0;
    };
    static Side Measure(const std::function<void()>& work) {
        const double cpu = ProcessCpuMs();
        Side side;
        side.wall = WallMs(work);
        side.cpu = ProcessCpuMs() - cpu;
        return side;
    }
    std::vector<Side> first_, second_;
};

void BM_BareQueries(benchmark::State& state) {
    Ledger& ledger = LedgerOf(static_cast<int>(state.range(0)));
    std::int64_t rows = 0;
    const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) rows = RunBareQueries(ledger);
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
    state.counters["peak_rss_mib"] = PeakRssMiB();
}

void BM_Export(benchmark::State& state) {
    Ledger& ledger = LedgerOf(static_cast<int>(state.range(0)));
    const std::string file = (ledger.dir / "out.xml").string();
    std::uintmax_t bytes = 0;
    const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) {
        if (!ExportOnce(ledger, file)) state.SkipWithError("export failed");
        bytes = std::filesystem::file_size(file);
    }
    // RENDO_BENCH_KEEP names a copy of the last file, to compare outputs byte for byte across changes.
    if (const char* keep = std::getenv("RENDO_BENCH_KEEP"); keep && *keep)
        std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
    state.counters["file_mib"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
    state.counters["peak_rss_mib"] = PeakRssMiB();
}

// The bare queries (first) and the export (second) in turn.
void BM_ExportOverBare(benchmark::State& state) {
    Ledger& ledger = LedgerOf(static_cast<int>(state.range(0)));
    const std::string file = (ledger.dir / "out.xml").string();
    Pairs pairs;
    bool made = true;
    for (auto _ : state) {
        pairs.Time([&] { RunBareQueries(ledger); }, [&] { made = ExportOnce(ledger, file) && made; });
        if (!made) {
            state.SkipWithError("export failed");
            break;
        }
    }
    pairs.Report(state);
}

// The loader alone (queries, cells and the document held in memory), without saving a file.
void BM_LoaderOnly(benchmark::State& state) {
    Ledger& ledger = LedgerOf(static_cast<int>(state.range(0)));
    ConsoleUserInterface ui(std::cerr);
    const EraTable eras;
    for (auto _ : state) {
        TXmlSaveDoc doc;
        doc.CreateRootNode("REPORT");
        THojinZeiGenka19DataMake loader(DepreciationSource{*ledger.query, *ledger.transaction, Facts(), eras, ui});
        if (loader.MakeData(doc) != LoaderResult::Written) state.SkipWithError("export failed");
    }
    state.counters["peak_rss_mib"] = PeakRssMiB();
}

constexpr int kBatchData = 8;

BatchEnvironment& Batch() {
    static BatchEnvironment batch("batch", kBatchData, 10000);  // bench process only
    return batch;
}

// rendo-export with `args` (the operator added) in `batch`; false when it did not make its files.
bool RunExportIn(BatchEnvironment& batch, std::vector<std::string> args) {
    batch.Enter();
    cli::ExportRunOptions options;
    options.ExePath = batch.env.ProgramDir + "/rendo-export";
    args.insert(args.begin(), {"--operator", "10"});
    std::ostringstream out, err;
    if (cli::RunExport(args, out, err, options) != cli::ExitStatus::Made) {
        std::cerr << err.str();
        return false;
    }
    return true;
}

// rendo-export --all with --jobs `jobs`: logs on, exports every data into its own file and
// releases it. The files' size, or nothing when the batch did not make every file.
std::optional<std::uintmax_t> RunBatch(BatchEnvironment& batch, unsigned jobs, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--all", "--output-dir", batch.outputDir, "--jobs", std::to_string(jobs)};
    args.insert(args.end(), more.begin(), more.end());
    if (!RunExportIn(batch, args)) return std::nullopt;
    std::uintmax_t bytes = 0;
    for (const auto& e : std::filesystem::directory_iterator(batch.outputDir)) bytes += e.file_size();
    return bytes;
}
std::optional<std::uintmax_t> RunBatch(unsigned jobs) { return RunBatch(Batch(), jobs); }

// rendo-export --all over 8 data of 10,000 assets, the argument being --jobs.
void BM_ExportAll(benchmark::State& state) {
    std::uintmax_t bytes = 0;
    const double cpuBefore = ProcessCpuMs();
    for (auto _ : state) {
        const auto made = RunBatch(static_cast<unsigned>(state.range(0)));
        if (!made) {
            state.SkipWithError("the batch did not make every file");
            break;
        }
        bytes = *made;
    }
    state.counters["data"] = kBatchData;
    state.counters["files_mib"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpuBefore) / static_cast<double>(state.iterations());
    state.counters["peak_rss_mib"] = PeakRssMiB();
}

// The same batch with --jobs 1 (first) and --jobs 2 (second) in turn.
void BM_ExportAllJobs(benchmark::State& state) {
    Pairs pairs;
    bool made = true;
    for (auto _ : state) {
        pairs.Time([&] { made = RunBatch(1).has_value() && made; }, [&] { made = RunBatch(2).has_value() && made; });
        if (!made) {
            state.SkipWithError("the batch did not make every file");
            break;
        }
    }
    pairs.Report(state);
}

// What this machine gives work that shares nothing: 8 equal units of memory-bound work on one
// thread (first), then on two threads taking 4 each (second). Its ratio is the best
// BM_ExportAllJobs can hope for on this machine at the time; 0.5 on two cores of their own.
void SplitWork(int threads) {
    constexpr int kUnits = 8;
    constexpr std::size_t kBytes = std::size_t{16} << 20;
    const auto unit = [](std::vector<unsigned char>& buffer) {
        for (std::size_t i = 0; i < 25'000'000; ++i) ++buffer[(i * 4099) & (kBytes - 1)];
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            std::vector<unsigned char> buffer(kBytes);
            for (int u = t; u < kUnits; u += threads) unit(buffer);
            benchmark::DoNotOptimize(buffer.data());
        });
    }
    for (std::thread& thread : pool) thread.join();
}

void BM_ParallelReference(benchmark::State& state) {
    Pairs pairs;
    for (auto _ : state) pairs.Time([] { SplitWork(1); }, [] { SplitWork(2); });
    pairs.Report(state);
}

// The next transaction number of a database: how many transactions it has started so far.
std::int64_t NextTransaction(const std::string& path) {
    auto database = OpenDatabase(path);
    std::int64_t next = 0;
    {
        db::Transaction tr(*database);
        for (const char* p : {"read_committed", "rec_version", "read"}) tr.Params.Add(p);
        tr.StartTransaction();
        db::Query q(*database, tr);
        q.SQL.Add("SELECT MON$NEXT_TRANSACTION FROM MON$DATABASE");
        q.Open();
        next = q.Fields(0).AsInt64();
        q.Close();
        tr.Commit();
    }
    database->Close();
    return next;
}

// Transactions started so far in the system database and in every data of the batch.
std::int64_t Transactions(const BatchEnvironment& batch) {
    std::int64_t sum = NextTransaction(batch.env.SysDir + "/ovaccdef.fdb");
    for (const std::string& folder : batch.folders) sum += NextTransaction(folder + "/ovacc.fdb");
    return sum;
}

// What counting the transactions costs in transactions.
std::int64_t CountingTransactions(const BatchEnvironment& batch) {
    const std::int64_t first = Transactions(batch);
    return Transactions(batch) - first;
}

// rendo-export --all --jobs 1 over 50 data of 10 assets each: what a data costs before any work
// worth the name, in milliseconds and in transactions (system database and company data).
BatchEnvironment& SmallBatch(int count) {
    static BatchEnvironment batch("small", count, 10);  // bench process only
    return batch;
}

void BM_ExportAllSmall(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    BatchEnvironment& batch = SmallBatch(count);
    const std::int64_t counting = CountingTransactions(batch);
    std::vector<double> ms, transactions;
    for (auto _ : state) {
        const std::int64_t before = Transactions(batch);
        bool made = true;
        const double wall = WallMs([&] { made = RunBatch(batch, 1).has_value(); });
        const std::int64_t after = Transactions(batch);
        if (!made) {
            state.SkipWithError("the batch did not make every file");
            break;
        }
        ms.push_back(wall / count);
        transactions.push_back(static_cast<double>(after - before - counting) / count);
    }
    state.counters["ms_per_data"] = Median(ms);
    state.counters["tx_per_data"] = Median(transactions);
}

// The cost of one more data in rendo-export --all --jobs 1 with a data list of `rows` rows:
// 30 data of 10 assets, 20 of them in the following fiscal year, exported with and without
// --fiscal-year in turn; the difference over the 20 data.
void BM_ExportAllList(benchmark::State& state) {
    constexpr int kData = 30, kLater = 20;
    const int rows = static_cast<int>(state.range(0));
    static BatchEnvironment batch("list", kData, 10, rows - kData, kLater);  // bench process only
    std::vector<double> perData, few, all;
    bool made = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        const auto fewer = [&] { a = WallMs([&] { made = RunBatch(batch, 1, {"--fiscal-year", "12"}).has_value() && made; }); };
        const auto every = [&] { b = WallMs([&] { made = RunBatch(batch, 1).has_value() && made; }); };
        if (few.size() % 2 == 0) {
            fewer();
            every();
        } else {
            every();
            fewer();
        }
        if (!made) {
            state.SkipWithError("the batch did not make every file");
            break;
        }
        few.push_back(a);
        all.push_back(b);
        perData.push_back((b - a) / kLater);
    }
    state.counters["rows"] = rows;
    state.counters["ms_per_data"] = Median(perData);
    state.counters["few_ms"] = Median(few);
    state.counters["all_ms"] = Median(all);
}

// Two data of the demo's 10 assets, the second with a journal of `lines` lines of about 300 bytes,
// a twentieth of them corrected or deleted.
BatchEnvironment& JournalBatch(int lines) {
    static std::unique_ptr<BatchEnvironment> batch;  // bench process only
    if (!batch) {
        batch = std::make_unique<BatchEnvironment>("journal", 2, 10);
        auto company = OpenDatabase(batch->folders[1] + "/ovacc.fdb");
        company->ExecuteImmediate("ALTER TABLE SIWAKE ADD BODY VARCHAR(300)");
        company->ExecuteImmediate(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(lines) +
            ") DO BEGIN INSERT INTO SIWAKE (REC, DELFLG, TAISHAKU, BODY) VALUES (1000000 + :I, "
            "IIF(MOD(:I, 20) = 0, 1 + MOD(:I / 20, 2), 0), 1 + MOD(:I, 2), "
            "UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || "
            "UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || "
            "UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID())); I = I + 1; END END");
        company->Close();
    }
    return *batch;
}

// One bare scan of the journal as the data information counts it, through the same client.
double ScanJournalMs(const std::string& folder) {
    auto company = OpenDatabase(folder + "/ovacc.fdb");
    double ms = 0;
    {
        db::Transaction tr(*company);
        for (const char* p : {"read_committed", "rec_version", "nowait"}) tr.Params.Add(p);
        db::Query q(*company, tr);
        q.SQL.Add("SELECT COUNT(REC) AS SWKCNT FROM SIWAKE");
        q.SQL.Add("WHERE (DELFLG IN (1,2) AND TAISHAKU=1)");
        ms = WallMs([&] {
            tr.StartTransaction();
            q.Open();
            benchmark::DoNotOptimize(q.Fields(0).AsInteger());
            q.Close();
            tr.Commit();
        });
    }
    company->Close();
    return ms;
}

void BM_JournalScan(benchmark::State& state) {
    BatchEnvironment& batch = JournalBatch(static_cast<int>(state.range(0)));
    std::vector<double> ms;
    for (auto _ : state) ms.push_back(ScanJournalMs(batch.folders[1]));
    state.counters["scan_ms"] = Median(ms);
}

// rendo-export of the data without journal, of the data with it, and one bare scan, in turn;
// extra_over_scan is the median of (with − without) ÷ scan over the rounds.
void BM_ExportJournal(benchmark::State& state) {
    BatchEnvironment& batch = JournalBatch(static_cast<int>(state.range(0)));
    const std::string file = (batch.dir / "journal.xml").string();
    std::vector<double> plain, journal, scan, ratio;
    bool made = true;
    for (auto _ : state) {
        double p = 0, j = 0, c = 0;
        std::vector<std::function<void()>> steps = {
            [&] { p = WallMs([&] { made = RunExportIn(batch, {"--data", batch.folders[0], "--output", file}) && made; }); },
            [&] { j = WallMs([&] { made = RunExportIn(batch, {"--data", batch.folders[1], "--output", file}) && made; }); },
            [&] { c = ScanJournalMs(batch.folders[1]); },
        };
        // Each step leads in turn, so that none always runs in another's wake.
        std::rotate(steps.begin(), steps.begin() + static_cast<long>(plain.size() % 3), steps.end());
        for (auto& step : steps) step();
        if (!made) {
            state.SkipWithError("export failed");
            break;
        }
        plain.push_back(p);
        journal.push_back(j);
        scan.push_back(c);
        ratio.push_back((j - p) / c);
    }
    state.counters["export_ms"] = Median(plain);
    state.counters["journal_export_ms"] = Median(journal);
    state.counters["scan_ms"] = Median(scan);
    state.counters["extra_over_scan"] = Median(ratio);
}

// The wizard's summary and Finish over one data, against one export of it, in turn: the summary's
// pass keeps its file and Finish puts it in place (summary_finish_ratio), as against a dry run for
// the summary and a second export at Finish (dry_run_then_export_ratio).
void BM_SummaryAndFinish(benchmark::State& state) {
    Ledger& ledger = LedgerOf(static_cast<int>(state.range(0)));
    const std::string file = (ledger.dir / "wizard.xml").string();
    static ConsoleUserInterface ui(std::cerr);
    static const EraTable eras;
    TExportEnvironment env;
    env.ExePath = (ledger.dir / "rendo-wizard").string();
    env.CommonAppDataDir = ledger.dir.string();
    THojinZeiGenkaDataExport exporter(env, 0, file, [&ledger] {
        return DepreciationSource{*ledger.query, *ledger.transaction, Facts(), eras, ui};
    });
    ExportJob job;
    job.Target = file;
    std::vector<double> once, kept, twice;
    bool made = true;
    for (auto _ : state) {
        double o = 0, k = 0, t = 0;
        std::vector<std::function<void()>> steps = {
            [&] { o = WallMs([&] { exporter.ExportToFile(job); }); },
            [&] {
                k = WallMs([&] {
                    const auto prepared = exporter.PrepareFile(job);
                    made = !exporter.Summary.Forms().empty() && made;
                    exporter.Commit(*prepared);
                });
            },
            [&] {
                t = WallMs([&] {
                    exporter.DryRun(job);
                    made = !exporter.Summary.Forms().empty() && made;
                    exporter.ExportToFile(job);
                });
            },
        };
        std::rotate(steps.begin(), steps.begin() + static_cast<long>(once.size() % 3), steps.end());
        for (auto& step : steps) step();
        if (!made) {
            state.SkipWithError("no summary");
            break;
        }
        once.push_back(o);
        kept.push_back(k);
        twice.push_back(t);
    }
    std::vector<double> keptRatio, twiceRatio;
    for (std::size_t i = 0; i < once.size(); ++i) {
        keptRatio.push_back(kept[i] / once[i]);
        twiceRatio.push_back(twice[i] / once[i]);
    }
    state.counters["export_ms"] = Median(once);
    state.counters["summary_finish_ms"] = Median(kept);
    state.counters["summary_finish_ratio"] = Median(keptRatio);
    state.counters["dry_run_then_export_ratio"] = Median(twiceRatio);
}

BENCHMARK(BM_BareQueries)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoaderOnly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Export)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportAll)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SummaryAndFinish)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ExportOverBare)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_ExportAllJobs)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_ParallelReference)->Unit(benchmark::kMillisecond)->Iterations(8)->UseRealTime();
BENCHMARK(BM_ExportAllSmall)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ExportAllList)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();
BENCHMARK(BM_JournalScan)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_ExportJournal)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

// Runs this program once per benchmark, with the other arguments passed on; the worst exit status.
int RunEachInAChild(int argc, char** argv) {
    const std::vector<std::string> names = {
        "BM_BareQueries/10000/", "BM_LoaderOnly/10000/", "BM_Export/10000/",
        "BM_BareQueries/100000/", "BM_LoaderOnly/100000/", "BM_Export/100000/",
        "BM_ExportAll/1/",        "BM_ExportAll/2/",        "BM_ExportOverBare/100000/",
        "BM_SummaryAndFinish/100000/",
        "BM_ExportAllJobs/",      "BM_ParallelReference/",  "BM_ExportAllSmall/50/",
        "BM_ExportAllList/1000/", "BM_ExportAllList/20000/",
        // One journal of a million lines serves both.
        "(BM_JournalScan|BM_ExportJournal)/1000000/",
    };
    int worst = 0;
    for (const std::string& name : names) {
        std::vector<std::string> args(argv, argv + argc);
        args.push_back("--benchmark_filter=^" + name);
        std::vector<char*> raw;
        for (std::string& a : args) raw.push_back(a.data());
        raw.push_back(nullptr);
        std::cout.flush();
        const pid_t child = ::fork();
        if (child == 0) {
            ::execv("/proc/self/exe", raw.data());
            ::_exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child) return 2;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) worst = 1;
    }
    return worst;
}

}  // namespace
}  // namespace rendo

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).rfind("--benchmark_filter", 0) == 0 ||
            std::string_view(argv[i]).rfind("--benchmark_list_tests", 0) == 0) {
            benchmark::Initialize(&argc, argv);
            benchmark::RunSpecifiedBenchmarks();
            benchmark::Shutdown();
            return 0;
        }
    return rendo::RunEachInAChild(argc, argv);
}
