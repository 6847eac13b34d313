#pragma once
// A scratch database in its own temporary folder, removed afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "db/database.h"
#include "support/temp_dir.h"

namespace rendo::db::testing {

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
        path_ = (dir_ / "test.fdb").string();
        SetLocalParams(db_, path_);
        db_.CreateDatabase();
    }
    void TearDown() override { db_.Close(); }

    rendo::test::TempDir tmp_;
    std::filesystem::path dir_ = tmp_.Path();
    std::string path_;
    Database db_;
};

}  // namespace rendo::db::testing
