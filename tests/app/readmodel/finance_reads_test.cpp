/*
 * Fills a finance archive with snapshots, journal entries, trades and jobs, then checks what the
 * read functions make of them. Most tests write rows through the fixture's helpers and call
 * load(), which runs load_networth for two pilots and hands back the summary. The journal,
 * transaction and ledger readers are also called directly on the same rows. Bad input is split in
 * two: an empty archive or an odd sync time still gives a summary, while a file that is no
 * database gives an error.
 */
#include "app/readmodel/finance_reads.hpp"

#include "core/sde/universe_db.hpp"
#include "tests/app/finance/finance_fixture.hpp"

#include <boost/json/value.hpp>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

constexpr int64_t kAna = 90000001, kBo = 90000002;

class FinanceReads : public FinanceFixture {
protected:
    // The summary lists pilots in this order, which is why the tests can take index 0 for Ana and
    // 1 for Bo.
    std::vector<domain::PilotRef> refs = {{"Ana", kAna, "Main"}, {"Bo", kBo, ""}};

    // A failed load is reported with its error text and then replaced by an empty summary, so the
    // calling test goes on without reading a value that is not there. The error is only touched on
    // failure, as gtest evaluates the streamed part only then.
    domain::FinanceSummary load() {
        auto s = load_networth(core::db_path(), refs, today);
        EXPECT_TRUE(s) << s.error().text;
        return s ? *s : domain::FinanceSummary{};
    }
    // The product goes into the SQL unquoted, so "700" becomes a number and "NULL" a real NULL.
    // Status and end date are quoted. The jobs all belong to Ana and have one run.
    void job(int64_t id, int activity, std::string status, std::string product, int64_t units, double cost,
             double material_cost, std::string end_date) {
        exec(fmt::format("INSERT INTO industry_jobs (job_id, character_id, activity, blueprint_type_id, product_type_id, "
                         "runs, units, cost, material_cost, start_date, end_date, status) VALUES ({}, {}, {}, 1, {}, 1, "
                         "{}, {}, {}, '2024-01-01', '{}', '{}')",
                         id, kAna, activity, product, units, cost, material_cost, end_date, status));
    }
};

TEST_F(FinanceReads, SnapshotsJournalAndTransactionsReadAsStored) {
    snapshot("2024-02-01", kAna, 1, 2, 3, 4);
    snapshot("2024-02-03", kAna, 10, 20, 30, 40);
    snapshot("2024-02-02", kBo, 5, 0, 0, 0);
    journal(kAna, "2024-02-01T10:00:00Z", "bounty_prizes", 100);
    // Stored after Ana's entry but dated a day earlier, so the checks below can tell ordering by
    // date from ordering by insertion.
    journal(kBo, "2024-01-31T09:00:00Z", "player_donation", 50, "NULL", std::to_string(kAna));
    trade(kAna, "2024-02-01T10:00:00Z", 34, 5, 10, 2);   // any non-zero is_buy is a purchase
    trade(kAna, "2024-02-02T10:00:00Z", 34, 5, 12, 0);

    const auto s = load();
    ASSERT_EQ(s.pilots.size(), 2u);
    EXPECT_EQ(s.pilots[0].figures, (domain::PilotFigures{10, 20, 30, 40, "2024-02-03"}));   // the later snapshot only
    EXPECT_EQ(s.pilots[1].figures, (domain::PilotFigures{5, 0, 0, 0, "2024-02-02"}));
    // A pilot without a snapshot on a day keeps the last known total. Ana has 1+2+3+4 = 10 on the
    // first day; the second adds Bo's 5 to it for 15; on the third Ana's new 100 and Bo's carried
    // 5 make 105.
    EXPECT_EQ(s.net_worth, (std::vector<domain::DatedValue>{{"2024-02-01", 10}, {"2024-02-02", 15}, {"2024-02-03", 105}}));
    EXPECT_EQ(s.first_journal_day, "2024-01-31");
    EXPECT_EQ(s.last_sync, std::nullopt);
    // The donation's missing first party reads as 0, a stranger: it is income.
    EXPECT_EQ(s.windows.at("All time").other_income, 50);
    EXPECT_EQ(s.windows.at("All time").missions, 100);
    ASSERT_EQ(s.recent_sales.size(), 1u);
    // The cost comes from the earlier purchase: 5 units bought at 10 each, although they were sold
    // at 12.
    EXPECT_EQ(s.recent_sales[0].cost, 50);

    auto db = core::open_db(core::db_path());
    ASSERT_TRUE(db);
    auto entries = read_journal(*db);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].date, "2024-01-31T09:00:00Z");
    EXPECT_EQ((*entries)[0].first_party_id, 0);
    EXPECT_EQ((*entries)[0].second_party_id, kAna);
    auto trades = read_transactions(*db);
    ASSERT_TRUE(trades);
    ASSERT_EQ(trades->size(), 2u);
    EXPECT_TRUE((*trades)[0].is_buy);
    EXPECT_FALSE((*trades)[1].is_buy);

    // The day passed is that of the sale; the purchase lies one day before it.
    auto ledger = load_trade_ledger(core::db_path(), "2024-02-02");
    ASSERT_TRUE(ledger);
    ASSERT_EQ(ledger->size(), 1u);
    EXPECT_EQ(ledger->at(34), (domain::TradeTypeSummary{false, 0, 0, 5, 10, 1}));
}

TEST_F(FinanceReads, AnEmptyArchiveStillSucceeds) {
    const auto s = load();
    EXPECT_EQ(s.first_journal_day, std::nullopt);
    EXPECT_TRUE(s.net_worth.empty());
    EXPECT_EQ(s.pilots.size(), 2u);
    // The window must exist even with no rows, since at() throws on a missing key.
    EXPECT_EQ(s.windows.at("All time"), domain::FlowTotals{});
}

TEST_F(FinanceReads, TheSyncTimeIsReadOnlyFromAString) {
    struct Case {
        // An empty optional means no row at all, which differs from a stored JSON null.
        std::optional<boost::json::value> stored;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {boost::json::value("2024-05-06T12:34:56Z"), "2024-05-06T12:34:56Z"},
        {boost::json::value(1714998896), std::nullopt},
        {boost::json::value(nullptr), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The else belongs to the outer if: gtest's assertion macros are built so that they do not
        // capture it.
        if (c.stored) ASSERT_TRUE(core::setting_set(core::db_path(), kFinanceSyncedAtKey, *c.stored));
        else exec("DELETE FROM settings");
        EXPECT_EQ(load().last_sync, c.want) << (c.want ? *c.want : "(none)");
    }
    // Written as raw SQL to get text into the table that is no JSON. load() also checks that this
    // does not make the whole read fail.
    exec("INSERT OR REPLACE INTO settings VALUES ('finance_synced_at', 'not json')");
    EXPECT_EQ(load().last_sync, std::nullopt);
}

TEST_F(FinanceReads, FinishedManufacturingJobsCoverUnboughtSales) {
    constexpr int64_t kWidget = 700;
    // Ten units sold for 1000 with no purchase behind them, so only finished jobs can account for
    // any of them.
    trade(kAna, today + "T12:00:00Z", kWidget, 10, 100, 0);
    job(1, 1, "delivered", "700", 2, 30, 10, "2024-01-01T00:00:00Z");     // 40 for 2
    job(2, 1, "ready", "700", 2, 5, -1, "2024-01-02T00:00:00Z");          // unknown cost: the material cost alone
    job(3, 1, "active", "700", 5, 0, 0, "2024-01-01T00:00:00Z");          // not finished
    job(4, 3, "delivered", "700", 5, 0, 0, "2024-01-01T00:00:00Z");       // research, not manufacturing
    job(5, 1, "delivered", "NULL", 5, 0, 0, "2024-01-01T00:00:00Z");      // no product
    // The summary is kept in a variable because t refers into it; a reference into a temporary
    // would dangle.
    const auto s = load();
    const auto& t = s.windows.at("Today");
    // 4 units covered (U = 400): 2 at 20 and 2 priced at the sale; trading keeps the 6 uncovered.
    EXPECT_DOUBLE_EQ(t.industry, 400 - (40 + 200));
    // The 6 units no job covers, at 100 each, leave 600. Industry gets 160, all from the first
    // job: 2 units sold at 100 and made for 20.
    EXPECT_DOUBLE_EQ(t.trading_gross, 1000 - 400);
}

TEST_F(FinanceReads, PlanetaryCommoditiesComeFromTheStaticData) {
    constexpr int64_t kGoods = 2393;
    {
        // The inner block closes this connection before the summary is loaded.
        auto u = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(u) << u.error().text;
        ASSERT_TRUE(u->exec("INSERT INTO type_info VALUES (2393, 'Bacteria', 1, 'g', 43, 'Planetary Commodities', 0, 1, "
                            "1, 1), (34, 'Tritanium', 1, 'g', 4, 'Material', 0, 1, 1, 1)"));
    }
    trade(kAna, today + "T12:00:00Z", kGoods, 10, 50, 0);
    trade(kAna, today + "T12:00:00Z", 34, 10, 5, 0);
    const auto s = load();
    // The two sales differ only in type and price, so the static data decides the split: 10 at 50
    // goes to planets, 10 at 5 to trading.
    EXPECT_DOUBLE_EQ(s.windows.at("Today").planets, 500);
    EXPECT_DOUBLE_EQ(s.windows.at("Today").trading_gross, 50);
}

TEST_F(FinanceReads, AnUnreadableDatabaseIsAnError) {
    // These bytes lack the header SQLite expects, so reading must fail. load() is not used here
    // because it treats a failure as a test failure.
    test::write_file(core::db_path(), std::string(4096, 'x'));
    EXPECT_FALSE(load_networth(core::db_path(), refs, today));
    EXPECT_FALSE(load_trade_ledger(core::db_path(), ""));
}

}  // namespace
}  // namespace vantrel::app
