// Client mode over a slow line: the programs reach the Firebird server of this computer
// (scripts/firebird-server.sh) through a relay on the loopback that counts the round trips (turns
// of direction), the requests and the connections, and holds every packet the benchmark's last
// argument in milliseconds each way (0: the line of one machine; 10: a branch office's VPN).
//
// BM_ClientExport: rendo-export --client of the client demo's DATA/0001.
// BM_ClientExportAll/50: rendo-export --client --all --jobs 1 over 50 copies of that data.
// BM_ClientWizard (with the GUI built): the wizard's road as its form drives the backend, the two
// dialogs answered offscreen: logon, the selection list, the pick, the summary, Finish, the end.
//
//   client_round_trips_bench [--benchmark_filter=...]
//
// The exports run in this process, after the demo is built; only their own connections go through
// the relay. client_round_trips_trace, built from this file with the database calls wrapped, also
// tells which calls the round trips went to. RENDO_BENCH_RELAY_LOG=<file> writes one line per
// request (connection, size, first bytes); past the logon's first packets the line is encrypted.

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "db/database.h"
#include "demo_builder.h"
#include "demo_rows.h"
#include "export_command.h"
#include "loopback_relay.h"
#ifdef RENDO_BENCH_CALL_TRACE
#include "db_call_trace.h"
#endif
#include "platform/ini_file.h"

#ifdef RENDO_BENCH_WIZARD
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "acc/records/app_context.h"
#include "env/tool_settings.h"
#include "platform/scripted_user_interface.h"
#include "ui/data_sentaku_box.h"
#include "ui/logon_box.h"
#include "ui/production_backend.h"
#include "ui/wizard_kind.h"
#endif

namespace rendo {
namespace {

namespace fs = std::filesystem;

constexpr int kServerPort = 3050;

fs::path ScratchFolder(const std::string& name) {
    const char* tmp = std::getenv("TMPDIR");
    return fs::path(tmp && *tmp ? tmp : "/tmp") / ("rendo-bench-" + std::to_string(::getpid()) + "-" + name);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The relay of the process, with the log of requests when asked for.
bench::LoopbackRelay& Relay() {
    static bench::LoopbackRelay relay(kServerPort);  // bench process only
    static std::once_flag logged;
    std::call_once(logged, [] {
#ifdef RENDO_BENCH_CALL_TRACE
        bench::TraceCallsThrough(&relay);
#endif
        const char* path = std::getenv("RENDO_BENCH_RELAY_LOG");
        if (path == nullptr || *path == '\0') return;
        static std::ofstream log(path);
        static std::mutex mutex;
        relay.OnRequest = [](std::int64_t connection, std::span<const unsigned char> packet) {
            std::ostringstream line;
            line << connection << ' ' << packet.size();
            for (std::size_t i = 0; i < std::min<std::size_t>(packet.size(), 24); ++i)
                line << (i % 4 == 0 ? " " : "") << std::hex << std::setw(2) << std::setfill('0') << int(packet[i]);
            std::lock_guard lock(mutex);
            log << line.str() << '\n';
        };
    });
    return relay;
}

// A client-mode demo whose databases live on the server, its local settings pointing at the relay.
// `copies` more copies of DATA/0001 take the place of the demo's data in the data list.
struct ServerOffice {
    fs::path dir;
    demo::DemoServer server;
    demo::DemoEnvironment env;
    std::vector<std::string> folders;  // what --all exports
    std::string outputDir;

    explicit ServerOffice(const std::string& label, int copies = 0) {
        dir = ScratchFolder(label);
        server = demo::DefaultDemoServer(dir.string());
        env = demo::BuildDemoEnvironment(dir.string(), {}, &server);
        outputDir = (dir / "out").string();
        fs::create_directories(outputDir);
        IniFile settings(env.DataDir + "/" + demo::kAppName + ".ini");
        settings.WriteString("SERVER", "HOSTNAME", "127.0.0.1/" + std::to_string(Relay().Port()));
        settings.UpdateFile();
        if (copies > 0) Copy(copies);
    }
    ~ServerOffice() {
        if (const char* keep = std::getenv("RENDO_BENCH_KEEP_BATCH"); keep != nullptr && *keep != '\0') {
            std::cerr << "# " << dir.string() << " (server folder " << env.ServerFolder << ")\n";
            return;
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::remove_all(env.ServerFolder, ec);
    }

    // A connection to the server, straight (not through the relay).
    std::unique_ptr<db::Database> Connect(const std::string& path) const {
        auto database = std::make_unique<db::Database>();
        database->DatabaseName = "localhost:" + path;
        database->Params.Add("user_name=" + server.User);
        database->Params.Add("password=" + server.Password);
        database->Params.Add("lc_ctype=SJIS_0208");
        database->Open();
        return database;
    }

    void Copy(int copies) {
        const demo::DemoData& model = env.Data.front();
        struct stat owner {};
        if (::stat(model.Folder.c_str(), &owner) != 0) throw std::runtime_error("no demo data on the server");
        auto system = Connect(env.SysDir + "/ovaccdef.fdb");
        db::Transaction tr(*system);
        tr.StartTransaction();
        for (int k = 1; k <= copies; ++k) {
            const std::string folder = fs::path(model.Folder).replace_filename(std::to_string(1000 + k)).string();
            // The server's files stay the server's.
            fs::copy(model.Folder, folder, fs::copy_options::recursive);
            fs::permissions(folder, fs::status(model.Folder).permissions(), fs::perm_options::replace);
            if (::chown(folder.c_str(), owner.st_uid, owner.st_gid) != 0) throw std::runtime_error("chown " + folder);
            for (const auto& e : fs::recursive_directory_iterator(folder))
                if (::chown(e.path().c_str(), owner.st_uid, owner.st_gid) != 0) throw std::runtime_error("chown");
            folders.push_back(folder);
            db::Query row(*system, tr);
            row.SQL.Add(
                "INSERT INTO DATALIST (GROUPID,REC,DATACODE,ENTTEXT,SHOUGOU,NENDO,KISHU,KIMATU,NETDRIVE,PASNAME,");
            row.SQL.Add(" DATATYPE,CODETYPE,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATA_STATUS)");
            row.SQL.Add(" SELECT GROUPID,:REC,DATACODE,ENTTEXT,SHOUGOU,NENDO,KISHU,KIMATU,NETDRIVE,:PASNAME,");
            row.SQL.Add(" DATATYPE,CODETYPE,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,GASSAN,DATA_STATUS");
            row.SQL.Add(" FROM DATALIST WHERE REC=:MODEL");
            row.ParamByName("REC").SetInteger(100 + k);
            row.ParamByName("PASNAME").SetString(folder);
            row.ParamByName("MODEL").SetInteger(model.Rec);
            row.ExecSQL();
        }
        // Only what the benchmark added is offered.
        bench::DropDemoRows(*system, tr, env);
        tr.Commit();
        system->Close();
    }

    // rendo-export --client with `args` (the operator added); false when it did not make its files.
    bool Export(std::vector<std::string> args) const {
        for (const auto& [name, value] : env.Variables) setenv(name.c_str(), value.c_str(), 1);
        cli::ExportRunOptions options;
        options.ExePath = env.ProgramDir + "/rendo-export";
        args.insert(args.begin(), {"--operator", "10", "--client"});
        std::ostringstream out, err;
        if (cli::RunExport(args, out, err, options) != cli::ExitStatus::Made) {
            std::cerr << err.str();
            return false;
        }
        return true;
    }
};

// What one run cost on the line.
struct LineCost {
    bench::RelayCounts counts;
    double ms = 0;
};

LineCost Measure(const std::function<bool()>& run, bool& made) {
    bench::LoopbackRelay& relay = Relay();
    relay.ResetCounts();
#ifdef RENDO_BENCH_CALL_TRACE
    bench::TakeCallTally();  // the last run's is reported
#endif
    const auto start = std::chrono::steady_clock::now();
    made = run() && made;
    LineCost cost;
    cost.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    cost.counts = relay.Counts();
    return cost;
}

#ifdef RENDO_BENCH_CALL_TRACE
// The last run's round trips by the database call that waited for them: by kind of call, then by
// statement.
void WriteCallTally(const std::string& benchmark) {
    const std::vector<bench::CallTally> tally = bench::TakeCallTally();
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> byCall;
    for (const auto& t : tally) {
        byCall[t.Call].first += t.Calls;
        byCall[t.Call].second += t.RoundTrips;
    }
    std::ostream& out = std::cerr;
    out << "## " << benchmark << ": round trips by call (calls, round trips)\n";
    for (const auto& [call, n] : byCall) out << call << '\t' << n.first << '\t' << n.second << '\n';
    out << "## " << benchmark << ": by call and statement or database (calls, round trips)\n";
    for (const auto& t : tally)
        if (t.RoundTrips > 0) out << t.Call << '\t' << t.Calls << '\t' << t.RoundTrips << '\t' << t.What << '\n';
}
#endif

// The counters of the runs, per run and, with `per` units of work in each, per unit.
void Report(benchmark::State& state, [[maybe_unused]] const std::string& name, int delayMs,
            const std::vector<LineCost>& costs, int per = 1) {
    if (costs.empty()) return;
#ifdef RENDO_BENCH_CALL_TRACE
    WriteCallTally(name + "/" + std::to_string(delayMs));
#endif
    // The first run of a process meets a fresh demo, which costs more (see first_round_trips);
    // the later runs agree with each other.
    const bench::RelayCounts& c = costs.back().counts;
    std::vector<double> ms;
    for (const auto& cost : costs) ms.push_back(cost.ms);
    state.counters["delay_ms"] = delayMs;
    state.counters["round_trips"] = static_cast<double>(c.RoundTrips);
    state.counters["requests"] = static_cast<double>(c.Requests);
    state.counters["connections"] = static_cast<double>(c.Connections);
    state.counters["ms"] = Median(ms);
    state.counters["first_round_trips"] = static_cast<double>(costs.front().counts.RoundTrips);
    state.counters["first_requests"] = static_cast<double>(costs.front().counts.Requests);
    if (per > 1) {
        state.counters["round_trips_per_data"] = static_cast<double>(c.RoundTrips) / per;
        state.counters["requests_per_data"] = static_cast<double>(c.Requests) / per;
        state.counters["connections_per_data"] = static_cast<double>(c.Connections) / per;
        state.counters["ms_per_data"] = Median(ms) / per;
    }
}

int SetDelay(std::int64_t delayMs) {
    Relay().SetDelay(std::chrono::milliseconds(delayMs));
    return static_cast<int>(delayMs);
}

// rendo-export --client --data DATA/0001.
void BM_ClientExport(benchmark::State& state) {
    static ServerOffice office("client-one");  // bench process only
    const int delay = SetDelay(state.range(0));
    const std::string file = office.outputDir + "/0001.xml";
    std::vector<LineCost> costs;
    bool made = true;
    for (auto _ : state) {
        costs.push_back(Measure(
            [&] {
                return office.Export({"--data", office.env.Data.front().Folder, "--output", file});
            },
            made));
        if (!made) {
            state.SkipWithError("the export failed");
            return;
        }
    }
    Report(state, "BM_ClientExport", delay, costs);
}

// rendo-export --client --all --jobs 1 over `range(0)` copies of DATA/0001.
void BM_ClientExportAll(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    static ServerOffice office("client-all", count);  // bench process only
    const int delay = SetDelay(state.range(1));
    std::vector<LineCost> costs;
    bool made = true;
    for (auto _ : state) {
        costs.push_back(Measure(
            [&] {
                return office.Export({"--all", "--jobs", "1", "--output-dir", office.outputDir});
            },
            made));
        const auto files = std::distance(fs::directory_iterator(office.outputDir), fs::directory_iterator{});
        if (!made || files != count) {
            state.SkipWithError("the batch did not make every file");
            return;
        }
    }
    Report(state, "BM_ClientExportAll/" + std::to_string(count), delay, costs, count);
}

#ifdef RENDO_BENCH_WIZARD
// The wizard's road as its form drives the backend: start-up, the logon dialog, the selection
// dialog over the data list and the pick of DATA/0001, the data's facts, the summary's pass, Finish,
// the release and the end of the logon. The dialogs are the real ones, answered as they come up.
bool WizardRoad(const ServerOffice& office, const std::string& file) {
    for (const auto& [name, value] : office.env.Variables) setenv(name.c_str(), value.c_str(), 1);
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    ctx.Tool = ReadToolSettings();
    ui::ProductionBackend backend(ctx);
    const std::string code = office.env.Data.front().Code;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* logon = qobject_cast<ui::TLogonBox*>(modal)) {
            logon->txtOpCode->setText("10");
            logon->txtPassword->setText(QString::fromStdString(office.env.Password));
            logon->OKBtn->click();
        } else if (auto* choice = qobject_cast<ui::TDataSentakuBox*>(modal)) {
            for (int r = 0; r < choice->Model().rowCount(); ++r)
                if (choice->Model().Text(r, ui::SentakuCol::Code) == QString::fromStdString(code))
                    choice->SetCurrentRow(r);
            choice->btnF12->click();
        }
    });
    answer.start(1);

    backend.InstallHooks(true);
    ui::AppInfoValues info;
    if (backend.ReadAppInfo(info) != AppInfoResult::Read) return false;
    auto exporter = backend.CreateExporter(QString::fromStdString(office.env.ProgramDir + "/rendo-wizard"), 1,
                                           QString::fromStdString(file));
    if (!exporter || !backend.InstalledVersionAccepted(exporter->RequiredVersion())) return false;
    backend.DocumentsDir();
    backend.ClearLastData();
    QString failure;
    if (!backend.InitEnvironment(failure) || !backend.CreateDataModule()) return false;
    const bool corporate = WizardKindOf(exporter->KindCode().toStdString()).CorporateStatements;

    bool made = false;
    if (backend.Logon(nullptr) == ui::LogonDialogOutcome::LoggedOn && backend.GetSysDef()) {
        backend.LoadGengo();
        if (backend.SelectData(3, 1) == 1) {
            backend.Dates();
            if (corporate) backend.SaveLinkageMemo();
            ExportJob job;
            job.Target = exporter->RememberedFile().toStdString();
            job.TakeFacts(backend.Facts(), backend.DataPath().toStdString());
            const auto summary = backend.PreviewExport(job);
            if (summary && !summary->isEmpty()) {
                made = backend.ExportFile(job) == ExportOutcome::Made;
                if (corporate) backend.StoreLinkageMemo();
            }
            backend.ReleaseData();
        }
        backend.SaveLinkageSettings();
        backend.EndLogon();
    } else {
        backend.DisconnectSysDb();
    }
    answer.stop();
    backend.InstallHooks(false);
    exporter.reset();
    for (const auto& m : ui.Messages()) std::cerr << m.text << "\n";
    return made && ui.Messages().empty();
}

void BM_ClientWizard(benchmark::State& state) {
    static ServerOffice office("client-wizard");  // bench process only
    const int delay = SetDelay(state.range(0));
    const std::string file = office.outputDir + "/wizard.xml";
    std::vector<LineCost> costs;
    bool made = true;
    for (auto _ : state) {
        costs.push_back(Measure([&] { return WizardRoad(office, file); }, made));
        if (!made) {
            state.SkipWithError("the wizard's road did not make the file");
            return;
        }
    }
    Report(state, "BM_ClientWizard", delay, costs);
}
#endif

BENCHMARK(BM_ClientExport)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ClientExportAll)->Args({50, 0})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// About six seconds a data before any change: one run.
BENCHMARK(BM_ClientExportAll)->Args({50, 10})->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
#ifdef RENDO_BENCH_WIZARD
BENCHMARK(BM_ClientWizard)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#endif

}  // namespace
}  // namespace rendo

int main(int argc, char** argv) {
#ifdef RENDO_BENCH_WIZARD
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
