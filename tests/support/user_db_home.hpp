// A fresh test home with its user database opened (every schema step applied),
// for tests that put rows into vantrel.db and read a report back.
#pragma once
#include "core/db/db.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

namespace vantrel::test {

class UserDbHome : public ::testing::Test {
protected:
    TempHome home;
    core::DbConn db;

    void SetUp() override {
        auto opened = core::open_db(core::db_path());
        ASSERT_TRUE(opened) << opened.error().text;
        db = std::move(*opened);
    }
};

}  // namespace vantrel::test
