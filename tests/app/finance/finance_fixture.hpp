// The surroundings of the finance screen and reader tests: a fresh home with
// pilots in its characters file and a user database to fill with wallet
// archive rows dated relative to today.
#pragma once
#include "app/readmodel/finance_reads.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/finance/finance_summary.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>

namespace vantrel::app {

class FinanceFixture : public ::testing::Test {
protected:
    test::TempHome home;
    core::CharacterMap pilots;
    const std::string today = today_utc_date_f64();

    std::string day(int32_t offset) const { return domain::shift_date(today, offset); }

    void add_pilot(int64_t id, std::string name, std::string account, bool main = false) {
        core::Character& c = pilots[id] = test::pilot_record(id, std::move(name), std::move(account));
        c.main = main;
    }
    void save_pilots() { ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots)); }

    void exec(const std::string& sql) {
        auto db = core::open_db(core::db_path());
        ASSERT_TRUE(db) << db.error().text;
        auto r = db->exec(sql);
        ASSERT_TRUE(r) << r.error().text << "\n" << sql;
    }
    void snapshot(std::string date, int64_t id, double wallet, double assets, double sell, double escrow) {
        exec(fmt::format("INSERT INTO networth VALUES ('{}', {}, {}, {}, {}, {})", date, id, wallet, assets, sell,
                         escrow));
    }
    void journal(int64_t id, std::string date, std::string ref_type, double amount, std::string first = "NULL",
                 std::string second = "NULL") {
        exec(fmt::format("INSERT INTO journal (id, character_id, date, ref_type, amount, first_party_id, "
                         "second_party_id) VALUES ({}, {}, '{}', '{}', {}, {}, {})",
                         ++journal_ids_, id, date, ref_type, amount, first, second));
    }
    void trade(int64_t id, std::string date, int64_t type, int64_t qty, double price, int is_buy) {
        exec(fmt::format("INSERT INTO transactions (transaction_id, character_id, date, type_id, quantity, unit_price, "
                         "is_buy) VALUES ({}, {}, '{}', {}, {}, {}, {})",
                         ++trade_ids_, id, date, type, qty, price, is_buy));
    }

private:
    int64_t journal_ids_ = 0, trade_ids_ = 0;
};

}  // namespace vantrel::app
