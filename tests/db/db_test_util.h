#pragma once
// A scratch database in its own temporary folder, removed afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "db/database.h"

namespace rendo::db::testing {

inline std::filesystem::path MakeTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "rendo-db-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    return tmpl;
}

inline void SetLocalParams(Database& db, const std::string& path) {
    db.DatabaseName = path;
    db.Params.Clear();
    db.Params.Add("user_name=SYSDBA");
    db.Params.Add("lc_ctype=SJIS_0208");
}

// The DbError code thrown by f, or -1 when it did not throw one.
inline std::int64_t GdsCodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const DbError& e) {
        return e.GdsCode();
    }
    return -1;
}

class ScratchDb : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeTempDir();
        path_ = (dir_ / "test.fdb").string();
        SetLocalParams(db_, path_);
        db_.CreateDatabase();
    }
    void TearDown() override {
        db_.Close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::filesystem::path dir_;
    std::string path_;
    Database db_;
};

}  // namespace rendo::db::testing
