#include "tests/support/veteran_wallet.hpp"

#include "app/readmodel/finance_reads.hpp"
#include "core/db/db.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/finance/finance_summary.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::test::veteran {
namespace {

constexpr int64_t kFriend = 2'112'000'001;       // who gave her the 120 M
constexpr int64_t kBuyer = 2'112'000'002;        // who bought her ship by contract
// What she trades in Jita: three hulls, bought in batches and sold on.
constexpr int64_t kTraded[] = {17715, 17713, 12005};
constexpr int64_t kBuilt = 2185;   // the drones her builder makes and sells
// The planetary goods her builder's colonies make.
constexpr int64_t kCoolant = 9832, kMechanicalParts = 3689;

// The rows of one table, written in batches inside one transaction.
struct Rows {
    std::string head;
    std::vector<std::string> values;

    void write(core::DbConn& db) const {
        constexpr size_t kBatch = 400;
        for (size_t at = 0; at < values.size(); at += kBatch) {
            std::string sql = head;
            for (size_t i = at; i < values.size() && i < at + kBatch; ++i) {
                if (i > at) sql += ", ";
                sql += values[i];
            }
            ASSERT_TRUE(db.exec(sql)) << head;
        }
    }
};

struct Archive {
    Rows journal{"INSERT INTO journal (id, character_id, date, ref_type, amount, first_party_id, second_party_id) VALUES ",
                 {}};
    Rows trades{"INSERT INTO transactions (transaction_id, character_id, date, type_id, quantity, unit_price, is_buy, "
                "location_id) VALUES ",
                {}};
    Rows jobs{"INSERT INTO industry_jobs (job_id, character_id, activity, blueprint_type_id, product_type_id, runs, "
              "units, cost, material_cost, facility_id, start_date, end_date, status) VALUES ",
              {}};
    Rows worth{"INSERT INTO networth VALUES ", {}};
    int64_t entry = 7'100'000'000, trade = 6'100'000'000, job = 5'100'000;

    // A journal row; `from` and `to` are the parties, 0 for none.
    void pay(int64_t pilot, const std::string& date, int hour, int minute, std::string_view ref, double amount,
             int64_t from = 0, int64_t to = 0) {
        journal.values.push_back(fmt::format("({}, {}, '{}T{:02}:{:02}:00Z', '{}', {:.2f}, {}, {})", ++entry, pilot, date,
                                             hour, minute, ref, amount, from == 0 ? "NULL" : std::to_string(from),
                                             to == 0 ? "NULL" : std::to_string(to)));
    }
    // A market transaction and the journal rows it makes: its payment, and on
    // a sale the sales tax.
    void deal(int64_t pilot, const std::string& date, int hour, int minute, int64_t type, int64_t quantity,
              double unit_price, bool buy) {
        trades.values.push_back(fmt::format("({}, {}, '{}T{:02}:{:02}:00Z', {}, {}, {:.2f}, {}, 60003760)", ++trade, pilot,
                                            date, hour, minute, type, quantity, unit_price, buy ? 1 : 0));
        const double value = static_cast<double>(quantity) * unit_price;
        pay(pilot, date, hour, minute, "market_transaction", buy ? -value : value);
        if (!buy) pay(pilot, date, hour, minute, "transaction_tax", -0.036 * value);
    }
};

}  // namespace

void fill_veteran_wallet() {
    {
        auto universe = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(universe) << universe.error().text;
        ASSERT_TRUE(universe->exec(fmt::format(
            "INSERT OR REPLACE INTO type_info VALUES ({}, 'Coolant', 1034, 'Refined Commodities - Tier 2', 43, "
            "'Planetary Commodities', NULL, 1, 1.5, 1), ({}, 'Mechanical Parts', 1034, 'Refined Commodities - Tier 2', "
            "43, 'Planetary Commodities', NULL, 1, 1.5, 1)",
            kCoolant, kMechanicalParts)));
    }
    Archive a;
    const std::string today = app::today_utc_date_f64();
    for (int back = kArchiveDays - 1; back >= 0; --back) {
        const int day = -back;
        const std::string date = domain::shift_date(today, day);
        const double wave = static_cast<double>(back % 7) / 7;   // a week's ups and downs, 0 to 1

        // She rats in the evening: a bounty tick every twenty minutes, an ESS
        // payout, and a few missions for her standings.
        for (int tick = 0; tick < 14; ++tick)
            a.pay(kPilotId, date, 17 + tick / 3, (tick % 3) * 20, "bounty_prizes", 360'000 + 40'000 * wave + 3'000 * tick);
        a.pay(kPilotId, date, 22, 10, "ess_escrow_transfer", 1.1e6);
        for (int m = 0; m < 2; ++m) {
            a.pay(kPilotId, date, 9 + m, 5, "agent_mission_reward", 0.9e6);
            a.pay(kPilotId, date, 9 + m, 6, "agent_mission_time_bonus_reward", 0.35e6);
        }
        // She trades: four batches bought, six lots sold on with a margin, the
        // brokers paid for each order and escrow held for two buy orders.
        const int64_t hull = kTraded[back % 3];
        const double price = 6e5 * (1 + 0.1 * wave);
        for (int b = 0; b < 4; ++b) {
            a.deal(kPilotId, date, 8, 10 * b, hull, 15, price, true);
            a.pay(kPilotId, date, 8, 10 * b + 1, "brokers_fee", -0.015 * 15 * price);
        }
        for (int s = 0; s < 6; ++s) a.deal(kPilotId, date, 12 + s, 15, hull, 10, price * 1.18, false);
        for (int e = 0; e < 2; ++e) a.pay(kPilotId, date, 7, 30 + e, "market_escrow", -2.5e6);

        // Her builder makes ten drones a day and sells them, sells what the
        // colonies make, and pays the job, export and import taxes.
        a.jobs.values.push_back(fmt::format(
            "({}, {}, 1, 2186, {}, 10, 10, 300000, 8000000, 60003760, '{}T00:30:00Z', '{}T06:00:00Z', 'delivered')",
            ++a.job, kBuilder.id, kBuilt, date, date));
        for (int t = 0; t < 3; ++t) a.pay(kBuilder.id, date, 0, 30 + t, "industry_job_tax", -1.2e5);
        for (int s = 0; s < 2; ++s) a.deal(kBuilder.id, date, 18, 10 * s, kBuilt, 5, 1.1e6, false);
        a.deal(kBuilder.id, date, 19, 0, kCoolant, 40, 4.2e4 * (1 + 0.2 * wave), false);
        a.deal(kBuilder.id, date, 19, 5, kMechanicalParts, 30, 2.6e4, false);
        for (int t = 0; t < 4; ++t) a.pay(kBuilder.id, date, 6 + t, 0, "planetary_export_tax", -3.5e4);
        for (int t = 0; t < 2; ++t) a.pay(kBuilder.id, date, 6 + t, 30, "planetary_import_tax", -1.2e4);
        for (int b = 0; b < 2; ++b) a.pay(kBuilder.id, date, 18, 40 + b, "brokers_fee", -2.4e4);
        for (int tick = 0; tick < 4; ++tick) a.pay(kBuilder.id, date, 21, 10 * tick, "bounty_prizes", 2.8e5);

        // Now and then: a clone jump and an insurance payout; ISK moved between
        // her own pilots, which is neither earned nor spent.
        if (back % 7 == 3) {
            a.pay(kPilotId, date, 16, 0, "jump_clone_activation_fee", -9e5);
            a.pay(kBuilder.id, date, 16, 30, "insurance", 3e6);
        }
        if (back % 10 == 5) {
            a.pay(kPilotId, date, 15, 0, "player_donation", -5e7, kPilotId, kBuilder.id);
            a.pay(kBuilder.id, date, 15, 0, "player_donation", 5e7, kPilotId, kBuilder.id);
        }

        // The days far above the rest.
        if (back == 29) a.pay(kPilotId, date, 20, 45, "player_donation", kDonation, kFriend, kPilotId);
        if (back == 28)
            a.pay(kPilotId, date, 11, 0, "corporation_account_withdrawal", kCorporationTransfer, kCorporationId, kPilotId);
        if (back == 6) a.pay(kPilotId, date, 14, 20, "contract_price", 6.5e7, kBuyer, kPilotId);
        if (back == 0) a.pay(kPilotId, date, 23, 0, "ess_escrow_transfer", 7.5e7);

        // What each pilot was worth at the day's end.
        const double d = static_cast<double>(day);
        a.worth.values.push_back(
            fmt::format("('{}', {}, {:.2f}, {:.2f}, 2.1e9, 6e8)", date, kPilotId, 4.2e9 + 1.5e7 * d, 1.85e10 + 4e7 * d));
        a.worth.values.push_back(
            fmt::format("('{}', {}, {:.2f}, {:.2f}, 4e8, 0)", date, kBuilder.id, 9e8 + 2e6 * d, 3.2e9 + 5e6 * d));
    }
    // The rest of her evenings' bounty ticks, spread over the days.
    for (int k = 0; a.journal.values.size() < static_cast<size_t>(kJournalRows); ++k)
        a.pay(kPilotId, domain::shift_date(today, -(k % kArchiveDays)), 21, 20 + k / kArchiveDays % 40, "bounty_prizes",
              3.5e5);
    ASSERT_EQ(a.journal.values.size(), static_cast<size_t>(kJournalRows));

    auto db = core::open_db(core::db_path());
    ASSERT_TRUE(db) << db.error().text;
    ASSERT_TRUE(db->exec("BEGIN"));
    for (const Rows* rows : {&a.journal, &a.trades, &a.jobs, &a.worth}) rows->write(*db);
    ASSERT_TRUE(db->exec("COMMIT"));
}

}  // namespace vantrel::test::veteran
