// finance-check and networth-check: the M and B forms and the pilot digits, the
// reports over a small vantrel.db made in the test with stand-ins for names,
// prices and assets, and the command line on a fresh home.
#include "app/bin/cli.hpp"
#include "app/bin/finance_commands.hpp"
#include "core/db/db.hpp"

#include "tests/support/temp_home.hpp"
#include "tests/support/user_db_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::app::cli {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using Names = std::unordered_map<int64_t, std::string>;
using Prices = std::unordered_map<int64_t, double>;

TEST(FinanceForms, MillionsAndPilotDigits) {
    struct Money { double amount; std::string want; };
    // The text is padded to ten characters with the M included and has one digit after the point.
    // A longer amount widens the text and isn't cut: 1e15 gives thirteen characters.
    const Money money[] = {
        {0, "      0.0M"},          {2.6e6, "      2.6M"},      {1234.5e6, "   1234.5M"},
        {-0.4e6, "     -0.4M"},     {1234567, "      1.2M"},    {123456.75e6, " 123456.8M"},
        {1e15, "1000000000.0M"},
    };
    for (const auto& c : money) EXPECT_EQ(isk_millions(c.amount), c.want) << c.amount;
    struct Pilot { int64_t id; int64_t want; };
    // The last four digits as a number, so leading zeros vanish: 90000042 ends in 0042 and gives
    // 42, and 10000 gives 0.
    const Pilot pilots[] = {{90000042, 42}, {2112340042, 42}, {95465499, 5499}, {10000, 0}, {7, 7}};
    for (const auto& c : pilots) EXPECT_EQ(pilot_digits(c.id), c.want) << c.id;
}

class FinanceReports : public test::UserDbHome {
protected:
    // Folds a failed query and a missing value into an empty string, so a caller can't tell the
    // two apart.
    std::string sql_text(std::string_view sql) {
        auto got = db.query_text(sql);
        return got && *got ? **got : std::string();
    }
};

TEST_F(FinanceReports, FinanceCheckPrintsTwentyOneDaysThenTheJournalByDayAndType) {
    domain::FinanceSummary summary;
    summary.last_sync = "2026-12-31T10:00:00Z";
    // Newest day first, with one day more than the report prints. Index 0 is December 31, index 20
    // is December 11 with 20 million of missions, and index 21, December 10, must be left out.
    for (int i = 0; i < 22; ++i) {
        domain::FlowTotals t;
        t.missions = 1e6 * i;
        summary.days.push_back({fmt::format("2026-12-{:02}", 31 - i), t});
    }
    // The first day gets its own figures in place of the loop's zero missions, so that each column
    // of the line shows a different source of money.
    domain::FlowTotals& first = summary.days[0].second;
    first = {.missions = 10e6, .trading_gross = 50e6, .tax_paid = 2e6, .broker_paid = 3e6, .broker_matched = 1e6,
             .other_income = 0.5e6, .spending = -20e6, .industry = 4e6, .planets = 1.5e6};
    // The dates are made by SQLite relative to now, so the rows stay inside the journal's period
    // whenever the test runs. The fourth row is 40 days old, and its 9e9 would swamp the bounty
    // total if it were counted.
    ASSERT_TRUE(db.exec("INSERT INTO journal (id, character_id, date, ref_type, amount) VALUES "
                        "(1, 90000042, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'bounty_prizes', 2500000),"
                        "(2, 90000042, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'bounty_prizes', 1000000),"
                        "(3, 90000042, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), 'market_escrow', -7000000),"
                        "(4, 90000042, strftime('%Y-%m-%dT%H:%M:%SZ', 'now', '-40 days'), 'bounty_prizes', 9e9)"));
    // Asked of the database and not of the local clock, so the day is in UTC like the rows just
    // inserted.
    const std::string today = sql_text("SELECT date('now')");
    const std::string report = finance_check_report(summary, &db);
    std::istringstream in(report);
    Strings lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The sync line, 21 days and two journal lines. The assertion also protects the fixed indexes
    // used below.
    ASSERT_EQ(lines.size(), 1u + 21u + 2u) << report;
    EXPECT_EQ(lines[0], "synced 2026-12-31T10:00:00Z");
    // trading 45, open fees 2, earned 2 + (45 + 10 + 4 + 1.5) + 0.5 = 63, net 43.
    EXPECT_EQ(lines[1], "DAY 2026-12-31 earned      63.0M net      43.0M = missions      10.0M trading      45.0M "
                        "industry       4.0M planets       1.5M open fees       2.0M other       0.5M spending "
                        "    -20.0M");
    EXPECT_TRUE(lines[21].starts_with("DAY 2026-12-11 earned      20.0M")) << lines[21];
    // The types aren't in name order: the -7.0M line comes before the 3.5M one. The two bounties
    // of 2.5 and 1 million are added up into one line that carries their count.
    EXPECT_EQ(lines[22], "JOURNAL " + today + " market_escrow      -7.0M x1");
    EXPECT_EQ(lines[23], "JOURNAL " + today + " bounty_prizes       3.5M x2");

    // Without the database the journal part is left out; without a sync time the line stays.
    summary.last_sync.reset();
    // Cut to one day, so that the expected text can reuse lines[1] from the first report.
    summary.days.resize(1);
    EXPECT_EQ(finance_check_report(summary, nullptr), "synced \n" + lines[1] + "\n");
}

TEST_F(FinanceReports, NetworthCheckListsSnapshotsBigEntriesAndEachPilotsTopItems) {
    // The rows sit on both sides of the size limits. The trades of 500 x 1.2 million and 1 x 600
    // million are each worth 0.6 billion and are listed, while the one of 0.4 billion isn't. The
    // journal goes by size whatever the sign, so -0.75 billion is listed and 0.4 billion isn't.
    // Snapshots and trades go in newest first and must come out oldest first.
    ASSERT_TRUE(db.exec(
        "INSERT INTO networth VALUES ('2026-12-30', 90000042, 1.5e9, 12.345e9, 0.25e9, 0), "
        "('2026-12-29', 95465499, 0, 123.456e9, 1e9, 2e9);"
        "INSERT INTO transactions (transaction_id, character_id, date, type_id, quantity, unit_price, is_buy) VALUES "
        "(1, 90000042, '2026-12-30T01:00:00Z', 44992, 500, 1.2e6, 1), (2, 90000042, '2026-12-29T01:00:00Z', 11, 1, 6e8, 0),"
        "(3, 90000042, '2026-12-28T01:00:00Z', 44992, 1, 4e8, 1);"
        "INSERT INTO journal (id, character_id, date, ref_type, amount, description) VALUES "
        "(1, 90000042, '2026-12-30T02:00:00Z', 'player_donation', -7.5e8, 'Gift to <b>Bea</b>'),"
        "(2, 90000042, '2026-12-30T03:00:00Z', 'bounty_prizes', 4e8, 'small')"));
    std::vector<domain::AssetItem> many;
    // Types 1001 to 1013, each with as many units as its last two digits.
    for (int64_t t = 1; t <= 13; ++t) many.push_back({.item_id = t, .type_id = 1000 + t, .quantity = t});
    // A million copies of a type that also has 13 ordinary units. Blueprint copies carry no value
    // here, so 1013 still has to be reported with 13.
    many.push_back({.item_id = 99, .type_id = 1013, .quantity = 1000000, .is_blueprint_copy = true});
    many.push_back({.item_id = 98, .type_id = 1012, .quantity = 8});   // stacks of a type add up
    // Everything the report would otherwise load comes in through these members, so the figures
    // are fixed. Type 11 is left without a name and shows up as its number in the trade line.
    NetworthSources sources{
        .user = &db,
        .type_names = [](std::span<const int64_t>) { return Names{{44992, "PLEX"}, {1013, "Thirteen"}}; },
        .plex_vault = 1200,
        .characters = {90000042, 95465499, 90000043},
        .assets = [&](int64_t id) -> std::optional<std::vector<domain::AssetItem>> {
            // Three different answers: a filled list, an empty one, and none at all. The empty
            // list still gives a "PILOT 43" line with 0.00B, while the pilot without an answer
            // gets no line.
            if (id == 90000042) return many;
            if (id == 90000043) return std::vector<domain::AssetItem>{};
            return std::nullopt;
        },
        .unit_prices = [](std::span<const int64_t> ids) {
            Prices out;
            for (int64_t id : ids)
                if (id != 1001) out[id] = 1e6;
            return out;
        }};
    // The pilot's total is 98 units at a million each: 2 to 13 add up to 90, plus the extra 8 of
    // type 1012. That is 0.098 billion, printed as 0.10B.
    std::string want =
        "2026-12-29 pilot 5499 wallet     0.00B assets   123.46B selling   1.00B escrow   2.00B\n"
        "2026-12-30 pilot 42 wallet     1.50B assets    12.35B selling   0.25B escrow   0.00B\n"
        "TRADE 2026-12-29T01:00:00Z sold 1 x 11 at 600000000\n"
        "TRADE 2026-12-30T01:00:00Z bought 500 x PLEX at 1200000\n"
        "PLEX vault typed in: 1200\n"
        "BIG 2026-12-30T02:00:00Z pilot 42 -0.75B player_donation Gift to <b>Bea</b>\n"
        "PILOT 42 assets now 0.10B\n";
    // 2..13 plus 8 more of 1012 (20 units), valued at a million each; 1001 has no price.
    const std::vector<std::pair<int64_t, int64_t>> top = {{1012, 20}, {1013, 13}, {1011, 11}, {1010, 10},
                                                          {1009, 9},  {1008, 8},  {1007, 7},  {1006, 6},
                                                          {1005, 5},  {1004, 4},  {1003, 3},  {1002, 2}};
    // Ordered by value, highest first, so 1012 with its 20 units comes before 1013 with 13. Its
    // line ends in 20 x 1e6 / 1e9 = 0.020B.
    for (const auto& [type, n] : top)
        want += fmt::format("   {:<40} {:>10} x {:>16.2f} = {:>8.3f}B\n",
                            type == 1013 ? "Thirteen" : std::to_string(type), n, 1e6, n * 1e6 / 1e9);
    want += "PILOT 43 assets now 0.00B\n";
    EXPECT_EQ(networth_check_report(sources), want);
}

TEST(FinanceCommands, AFreshHomeGivesTheSyncLineAndTheNullVault) {
    test::TempHome home;
    struct Case { std::string word; std::string want; };
    // With nothing synced or typed in, both commands still succeed: the missing sync time leaves
    // its place empty, and the missing vault is written as null and not as 0.
    const Case cases[] = {{"finance-check", "synced \n"}, {"networth-check", "PLEX vault typed in: null\n"}};
    for (const auto& c : cases) {
        std::ostringstream out, err;
        const Strings argv = {"vantrel", c.word};
        EXPECT_EQ(run(argv, {out, err}), kExitOk) << c.word << err.str();
        EXPECT_EQ(out.str(), c.want) << c.word;
        EXPECT_EQ(err.str(), "") << c.word;
    }
}

TEST(FinanceCommands, ADatabaseThatWontOpenFailsNetworthCheckWithItsSentence) {
    test::TempHome home;
    // SQLite can't open a folder as a database file, so the failure doesn't depend on permissions
    // and happens for root as well.
    fs::create_directories(core::db_path());   // a folder where the file belongs
    // Called directly and not through run, to look at the error value before it becomes output and
    // an exit status.
    auto got = networth_check();
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, "Couldn't open the database.");
}

}  // namespace
}  // namespace vantrel::app::cli
