/*
 * Each test builds one fixture. Members initialise in declaration order, so the temporary folder
 * and the scripted interface exist before the AppContext that takes the interface, and that
 * context exists before the TDM that takes it. The constructor fills the context's log, work and
 * system folders, the database credentials, the computer name and the operator code. It also sets
 * the company folder path without creating it; MakeCompany and MakeSystem create the databases
 * when a test asks, and ReadFile reads files back from LogDir.
 */
#pragma once
// A data module over real databases in a temporary folder: the system database in SysDir and one
// company data folder, with a scripted user interface.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "platform/scripted_user_interface.h"
#include "support/schema_fixture.h"
#include "support/temp_dir.h"

namespace rendo::test {

// Tests search the error log for this value to check that the password is never written there.
inline constexpr const char* kSecretPassword = "zq7-Secret-pw";

struct DataModuleFixture {
    DataModuleFixture() {
        ctx.SysDef.LogDir = tmp.MakeDir("log");
        ctx.SysDef.WorkDir = tmp.MakeDir("work");
        ctx.SysDef.SysDir = tmp.MakeDir("sys");
        ctx.SysDef.DbUser = kTestDbUser;
        ctx.SysDef.DbPassword = kSecretPassword;
        ctx.SysDef.ComputerName = "PC01";
        ctx.Session.Operator.Code = 100010;
        dataDir = tmp.Str() + "/DATA/0001";
    }

    std::string MakeCompany(bool optionalColumns = true) { return MakeCompanyDatabase(dataDir, optionalColumns); }
    std::string MakeSystem() { return MakeSystemDatabase(ctx.SysDef.SysDir); }

    std::string ReadFile(const std::string& name) const {
        std::ifstream in(ctx.SysDef.LogDir + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    const MessageRequest& LastMessage() const { return ui.Messages().back(); }

    TempDir tmp;
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    TDM dm{ctx};
    std::string dataDir;
};

}  // namespace rendo::test
