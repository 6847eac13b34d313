// A client-mode export through the bench's line relay: the same file as without it, and what the
// relay counted is the export's traffic.

#include "loopback_relay.h"
#include "platform/ini_file.h"
#include "server_fixture.h"

namespace rendo::test {
namespace {

using namespace std::chrono_literals;

// A suite of its own, so that this test can be run alone.
class RelayExport : public ServerTest {};

TEST_F(RelayExport, WritesTheSameBytesAsWithoutTheRelay) {
    const std::vector<std::string> args = {"--operator", "10", "--client", "--data", client_.Data.front().Folder,
                                           "--output"};
    const std::string direct = tmp_.MakeDir("direct") + "/0001.xml";
    auto withOutput = [&](const std::string& file) {
        auto a = args;
        a.push_back(file);
        return a;
    };
    const auto d = RunAtWorkstation(client_, withOutput(direct));
    ASSERT_EQ(d.status, 0) << d.err;

    bench::LoopbackRelay relay(kServerPort, 1ms);
    IniFile settings(client_.DataDir + "/OrvaneZaimu.ini");
    settings.WriteString("SERVER", "HOSTNAME", "127.0.0.1/" + std::to_string(relay.Port()));
    settings.UpdateFile();
    const std::string relayed = tmp_.MakeDir("relayed") + "/0001.xml";
    const auto r = RunAtWorkstation(client_, withOutput(relayed));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(relayed), ReadFileBytes(direct));

    const bench::RelayCounts c = relay.Counts();
    EXPECT_GE(c.Connections, 1);
    EXPECT_GT(c.RoundTrips, 0);
    EXPECT_GE(c.Requests, c.RoundTrips);
    EXPECT_GE(c.Responses, c.RoundTrips);
    EXPECT_EQ(CountSys("SELECT COUNT(*) FROM LOGONUSERLIST"), 0);
}

}  // namespace
}  // namespace rendo::test
