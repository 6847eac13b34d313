// Eight workstations export at once over TCP: 8 rendo-export processes over 4 data, two per data,
// each as its own operator with its own runtime folder (its own single-instance locks).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "server_fixture.h"
#include "support/schema_fixture.h"

namespace rendo::test {
namespace {

namespace fs = std::filesystem;

constexpr int kProcesses = 8;
constexpr int kFirstOperator = 31;

// Copies a demo data folder on the server's disk into a new data folder of the server.
void CopyDataFolder(const std::string& from, const std::string& to) {
    fs::copy(from, to, fs::copy_options::recursive);
    fs::permissions(to, fs::status(from).permissions(), fs::perm_options::replace);
    struct stat s{};
    ASSERT_EQ(::stat(from.c_str(), &s), 0);
    ASSERT_EQ(::chown(to.c_str(), s.st_uid, s.st_gid), 0);
    for (const auto& e : fs::recursive_directory_iterator(to)) ASSERT_EQ(::chown(e.path().c_str(), s.st_uid, s.st_gid), 0);
}

TEST_F(ServerTest, EightClientsAtOnceOverFourData) {
    // The two demo data with assets and a copy of each, in folders the demo does not use.
    std::vector<std::string> data = {client_.Data.at(0).Folder, client_.Data.at(1).Folder};
    CopyDataFolder(data[0], client_.ServerFolder + "/DATA/9004");
    CopyDataFolder(data[1], client_.ServerFolder + "/DATA/9005");
    data.push_back(client_.ServerFolder + "/DATA/9004");
    data.push_back(client_.ServerFolder + "/DATA/9005");

    // One operator per workstation, allowed to process every data.
    {
        auto sys = Connect(client_.SysDir + "/ovaccdef.fdb");
        for (int i = 0; i < kProcesses; ++i) {
            Exec(*sys, "INSERT INTO OPERATOR (GROUPID,OPCODE,OPNAME,JOBLEVEL,PASWORD,JIMUSHO) VALUES (10000," +
                           std::to_string(kFirstOperator + i) + ",'LOAD" + std::to_string(i) + "',5,'" +
                           kOperatorPassword + "',1)");
        }
    }
    for (const auto& folder : data) {
        auto db = Connect(folder + "/ovacc.fdb");
        for (int i = 0; i < kProcesses; ++i) {
            const std::string code = std::to_string(10000 * 10000 + kFirstOperator + i);
            Exec(*db, "INSERT INTO OPDEFSISETU (OPCODE,SCODE) VALUES (" + code + ",' ')");
            Exec(*db, "INSERT INTO OPLICENSE (OPCODE) VALUES (" + code + ")");
        }
    }

    // The stand-alone files of the two original data.
    std::vector<std::string> reference;
    for (int d = 0; d < 2; ++d) {
        const std::string file = tmp_.MakeDir("ref") + "/" + std::to_string(d) + ".xml";
        const auto r = Run(StandAlone(), {"--operator", "10", "--standalone", "--data", StandAlone().Data.at(static_cast<std::size_t>(d)).Folder,
                                          "--output", file});
        ASSERT_EQ(r.status, 0) << r.err;
        reference.push_back(ReadFileBytes(file));
    }

    std::vector<std::pair<std::string, std::string>> env;
    for (const auto& [name, value] : client_.Variables)
        if (name != "RENDO_RUNTIME_DIR") env.emplace_back(name, value);
    const std::string out = tmp_.MakeDir("load");
    std::vector<pid_t> pids;
    std::vector<std::string> outputs;
    for (int i = 0; i < kProcesses; ++i) {
        const std::string runtime = tmp_.MakeDir("runtime" + std::to_string(i));
        fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
        auto envi = env;
        envi.emplace_back("RENDO_RUNTIME_DIR", runtime);
        outputs.push_back(out + "/" + std::to_string(i) + ".xml");
        const std::string log = out + "/" + std::to_string(i) + ".log";
        pids.push_back(SpawnAtWorkstation({RENDO_EXPORT_BINARY, "--operator", std::to_string(kFirstOperator + i),
                                           "--client", "--data", data.at(static_cast<std::size_t>(i % 4)), "--output",
                                           outputs.back()},
                                          envi, log + ".out", log));
        ASSERT_GT(pids.back(), 0);
    }
    for (int i = 0; i < kProcesses; ++i) {
        EXPECT_EQ(WaitExit(pids[static_cast<std::size_t>(i)]), 0)
            << "process " << i << ": " << ReadFileBytes(out + "/" + std::to_string(i) + ".log");
        EXPECT_EQ(ReadFileBytes(outputs[static_cast<std::size_t>(i)]), reference.at(static_cast<std::size_t>(i % 2)))
            << "process " << i;
    }
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM LOGONUSERLIST"), 0);
}

}  // namespace
}  // namespace rendo::test
