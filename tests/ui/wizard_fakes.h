/*
 * Stands in for everything below the wizard form. FakeBackend is a scripted WizardBackend: tests
 * set its public fields before acting, then read back what it recorded in `calls`, `exports`,
 * `previewed` and `exported`. CreateExporter builds a FakeExporter and keeps a plain pointer to
 * it, while the form owns the returned unique_ptr. CallerWindowStandIn binds a datagram Unix
 * socket at the path the wizard sends its caller messages to. Received then collects those
 * messages in arrival order.
 */
#pragma once
// Fakes of the layers below the wizard form, and a stand-in for the program that starts it.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "session/session_outcomes.h"
#include "ui/wizard_backend.h"

namespace rendo::test {

class FakeExporter : public ui::WizardExporter {
public:
    // `kind_` and `file_` are fixed once the exporter is built; `target` and `prefix` stay public
    // so CreateExporter can change them afterwards.
    explicit FakeExporter(QString kind, QString file = {}) : kind_(std::move(kind)), file_(std::move(file)) {}
    QString KindCode() const override { return kind_; }
    QString BusinessPrefix() const override { return prefix; }
    QString SourceName() const override { return QStringLiteral("Orvane財務"); }
    QString TargetName() const override { return target; }
    QString TitleText() const override {
        return QStringLiteral("連結納税の匠星（平成25年度版 以降） from Orvane財務（減価償却）");
    }
    QString RequiredVersion() const override { return QStringLiteral("13.0.0"); }
    QString RememberedFile() const override { return file_; }

    // Cleared by CreateExporter when `emptyTarget` is set; the start-up test expects an empty
    // target to end the start with an error.
    QString target = QStringLiteral("連結納税の匠星");
    QString prefix = QStringLiteral("RC25");

private:
    QString kind_;
    QString file_;
};

// Each field either picks the answer of one backend method or records what the form asked for. The
// defaults describe a start that succeeds, a logon that succeeds and a data choice that succeeds.
class FakeBackend : public ui::WizardBackend {
public:
    QString kind = QStringLiteral("RC_G");
    QString exportFile = QStringLiteral("/work/out/rendo.xml");
    AppInfoResult appInfoResult = AppInfoResult::Read;
    int appInfoReads = 0;
    bool versionOk = true;
    bool emptyTarget = false;
    ui::LogonDialogOutcome logon = ui::LogonDialogOutcome::LoggedOn;
    bool sysDefOk = true;
    // Only 1 counts as a successful choice: it sets the data path and marks the accounting
    // database connected. Any other value leaves both as they were.
    int selectResult = 1;
    ExportOutcome exportResult = ExportOutcome::Made;
    int exports = 0;
    bool accConnected = false;
    // Names of the logged calls in order. EndLogon logs two names, so a normal end shows as
    // "DeleteLogonInfo" followed by "DisconnectSysDb".
    std::vector<std::string> calls;
    ExportFacts facts;
    QString dataPath;
    // The jobs the form handed down last.
    std::optional<ExportJob> previewed;
    std::optional<ExportJob> exported;
    // Not owning; it points at the last exporter handed to the form and is only valid while the
    // form keeps it.
    FakeExporter* exporter = nullptr;
    QString prefix = QStringLiteral("RC25");
    int hookInstalls = 0;
    // Runs inside SelectData and ExportFile (a fatal database error, for instance).
    std::function<void()> during;
    EraTable eras;
    bool wareki = false;
    // Returned by PreviewExport; std::nullopt plays an operator who stops the summary pass, and
    // the default empty list lets the pass succeed.
    std::optional<QStringList> preview = QStringList();
    // A real temporary folder, so DocumentsDir names a folder that exists and files under it can
    // be written.
    QTemporaryDir documents{QDir::tempPath() + "/rendo-docs-XXXXXX"};

    // These facts fill the data list and the summary; for example fiscal year 12 shows as "12期",
    // and the period from 2023-04-01 to 2024-03-31 appears in the summary text.
    FakeBackend() {
        facts.DataType = 1;
        facts.KindName = "法人";
        facts.Name = "株式会社サンプル商事";
        facts.FiscalYear = 12;
        facts.From = MakeDate(2023, 4, 1);
        facts.To = MakeDate(2024, 3, 31);
        facts.LastPeriod = 15;
        facts.LastPeriodNumber = 15;
        facts.ClosingDay = 99;
    }

    // Each install adds 1 and each removal subtracts 1, so 0 after a run means every install was
    // matched by a removal.
    void InstallHooks(bool install) override { hookInstalls += install ? 1 : -1; }
    QString SystemDrive() override { return QStringLiteral("/"); }
    AppInfoResult ReadAppInfo(ui::AppInfoValues& v) override {
        ++appInfoReads;
        v.AppTitle = QStringLiteral("Orvane財務");
        return appInfoResult;
    }
    std::unique_ptr<ui::WizardExporter> CreateExporter(const QString&, std::int32_t, const QString& file) override {
        // An empty file argument falls back to `exportFile`; that is why the file page shows
        // "/work/out/rendo.xml" when no file was remembered.
        auto e = std::make_unique<FakeExporter>(kind, file.isEmpty() ? exportFile : file);
        e->prefix = prefix;
        if (emptyTarget) e->target.clear();
        exporter = e.get();
        return e;
    }
    bool InstalledVersionAccepted(const QString&) override { return versionOk; }
    QString DocumentsDir() override { return documents.path(); }
    bool InitEnvironment(QString&) override { return true; }
    bool CreateDataModule() override { return true; }
    ui::LogonDialogOutcome Logon(QWidget*) override {
        calls.push_back("Logon");
        return logon;
    }
    bool GetSysDef() override { return sysDefOk; }
    void LoadGengo() override { calls.push_back("LoadGengo"); }
    void EndLogon() override {
        calls.push_back("DeleteLogonInfo");
        calls.push_back("DisconnectSysDb");
    }
    void DisconnectSysDb() override { calls.push_back("DisconnectSysDb"); }
    int SelectData(int, int) override {
        calls.push_back("SelectData");
        // `during` runs before the result is applied, so a test can raise a fatal state in the
        // middle of a choice that would otherwise succeed.
        if (during) during();
        if (selectResult == 1) {
            dataPath = QStringLiteral("/data/0001");
            accConnected = true;
        }
        return selectResult;
    }
    bool AccDbConnected() override { return accConnected; }
    void AccDatRelease(bool updateList) override {
        // The flag only picks which name is logged, so tests can tell a release that updates the
        // list from one that does not.
        calls.push_back(updateList ? "AccDatRelease(list)" : "AccDatRelease");
        accConnected = false;
    }
    const ExportFacts& Facts() override { return facts; }
    QString DataPath() override { return dataPath; }
    void ClearLastData() override {}
    void ReleaseData() override {
        calls.push_back("ReleaseData");
        accConnected = false;
    }
    ExportOutcome ExportFile(const ExportJob& job) override {
        ++exports;
        exported = job;
        // Runs after the job is recorded and before the outcome is returned, so `exports` and
        // `exported` already show this call.
        if (during) during();
        return exportResult;
    }
    std::optional<QStringList> PreviewExport(const ExportJob& job) override {
        previewed = job;
        return preview;
    }
    DateTexts Dates() override { return DateTexts(eras, wareki); }
    void SaveLinkageMemo() override { calls.push_back("SaveLinkageMemo"); }
    void StoreLinkageMemo() override { calls.push_back("StoreLinkageMemo"); }
};

// Listens where the caller's window would, and collects what the wizard sends it.
class CallerWindowStandIn {
public:
    // The socket path is `<runtime>/windows/<handle>`; for example runtime "/tmp/r" and handle 123
    // give "/tmp/r/windows/123". The socket is non-blocking so that Received never waits.
    CallerWindowStandIn(const std::string& runtime, std::uint32_t handle) {
        std::filesystem::create_directories(runtime + "/windows");
        path_ = runtime + "/windows/" + std::to_string(handle);
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // snprintf stops at the size of sun_path, so a longer path is cut short instead of
        // overflowing.
        std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path_.c_str());
        ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }
    ~CallerWindowStandIn() {
        ::close(fd_);
        std::filesystem::remove(path_);
    }
    // Drains every pending datagram, each up to 256 bytes, until recv reports nothing left (it
    // returns -1 on an empty non-blocking socket). Messages accumulate, so each call returns
    // everything received since construction.
    std::vector<std::string> Received() {
        char buf[256];
        for (;;) {
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            received_.emplace_back(buf, std::size_t(n));
        }
        return received_;
    }

private:
    std::string path_;
    int fd_ = -1;
    std::vector<std::string> received_;
};

}  // namespace rendo::test
