/*
 * Runs mining_sync() against a fake ESI and a real user database, then compares the problem lines
 * it returns and the rows it leaves in mining_ledger, mining_ticks and mining_checks. The fixture
 * stores one pilot before each test and reads each table back as a single text, so an expected
 * state is a plain string. Replies and the clock have to be set before the sync they are meant
 * for. Check times and spans are compared to the millisecond, which is why time comes from
 * env.clock.
 */
#include "app/sync/mining_sync.hpp"

#include "core/esi/esi_error.hpp"
#include "tests/app/sync/sync_env.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;

constexpr int64_t kAda = 90000001;
constexpr int64_t kBo = 90000002;
const std::string kAdaLedger = "/characters/90000001/mining";

// The doubled braces are fmt's escape for literal ones. The date goes in unescaped, so it must not
// hold a quote.
std::string row(std::string_view date, int64_t type, int64_t system, int64_t quantity) {
    return fmt::format(R"({{"date":"{}","type_id":{},"solar_system_id":{},"quantity":{}}})", date, type, system,
                       quantity);
}

// A size above 1 means an element already follows the bracket, so a comma is due. An empty list
// gives "[]".
std::string rows(std::initializer_list<std::string> list) {
    std::string out = "[";
    for (const auto& r : list) out += (out.size() > 1 ? "," : "") + r;
    return out + "]";
}

class MiningSyncTest : public ::testing::Test, protected test::SyncEnv {
protected:
    MiningSyncTest() {
        add_pilot(kAda, "Ada Lovelace");
        save_pilots();
    }

    // The inner query sorts by the joined text, so ids compare as text and not as numbers.
    // group_concat over an empty table is NULL, which value_or turns into "".
    std::string ledger() const {
        return db_text("SELECT group_concat(x, ';') FROM (SELECT character_id || '|' || date || '|' || type_id || '|' ||"
                       " solar_system_id || '|' || quantity AS x FROM mining_ledger ORDER BY 1)")
            .value_or("");
    }
    // Times and spans are printed with three decimals, so doubles can be compared as text. The
    // time comes first in each row and so leads the sort.
    std::string ticks() const {
        return db_text("SELECT group_concat(x, ';') FROM (SELECT printf('%.3f', ts) || '|' || character_id || '|' ||"
                       " type_id || '|' || solar_system_id || '|' || quantity || '|' || printf('%.3f', span) AS x"
                       " FROM mining_ticks ORDER BY 1)")
            .value_or("");
    }
    // The tests expect at most one row here, so no order is asked for.
    std::string checks() const {
        return db_text("SELECT group_concat(character_id || '|' || printf('%.3f', checked_at), ';') FROM mining_checks")
            .value_or("");
    }
    // Uses the same three decimals as the printf calls in the queries above; the two must stay
    // alike.
    std::string at(double t) const { return fmt::format("{:.3f}", t); }
};

TEST_F(MiningSyncTest, TheFirstCheckIsABaselineAndTheSecondRecordsWhatGrew) {
    // The two rows of 2026-12-31 for type 1230 must add up: 6000 + 4000 = 10000. One of them
    // carries a time of day, so the date has to be cut to the day before the rows are summed.
    esi.reply("GET", kAdaLedger,
              FakeReply::json(200, rows({row("2026-12-29", 1230, 30000142, 4000),
                                         row("2026-12-30", 1230, 30000142, 7000),
                                         row("2026-12-31", 1230, 30000142, 6000),
                                         row("2026-12-31T00:00:00Z", 1230, 30000142, 4000),   // the same day
                                         row("2026-12-31", 1228, 30000142, 500)})));
    const double first = env.clock.now() + 0.25;
    env.clock.set_now(first);
    EXPECT_TRUE(mining_sync().empty());
    EXPECT_EQ(ledger(), "90000001|2026-12-29|1230|30000142|4000;90000001|2026-12-30|1230|30000142|7000;"
                        "90000001|2026-12-31|1228|30000142|500;90000001|2026-12-31|1230|30000142|10000");
    // With no earlier check there is nothing to compare with. Ticks here would count days of
    // mining as if it had just happened.
    EXPECT_EQ(ticks(), "");
    EXPECT_EQ(checks(), "90000001|" + at(first));

    // 600.5 s later: today's Veldspar grew by 2,500, a new ore appeared, yesterday went down.
    esi.reply("GET", kAdaLedger,
              FakeReply::json(200, rows({row("2026-12-30", 1230, 30000142, 6500),
                                         row("2026-12-31", 1230, 30000142, 12500),
                                         row("2026-12-31", 1228, 30000142, 500),
                                         row("2026-12-31", 1224, 30000144, 800)})));
    // The half second makes the span 600.500, so a span cut to whole seconds would fail.
    const double second = first + 600.5;
    env.clock.set_now(second);
    EXPECT_TRUE(mining_sync().empty());
    // Type 1230 gives 12500 - 10000 = 2500. Type 1224 had no row before, so its whole 800 counts.
    // Type 1228 stayed at 500 and the day before fell from 7000 to 6500; neither makes a tick.
    EXPECT_EQ(ticks(), at(second) + "|90000001|1224|30000144|800|600.500;" + at(second) +
                           "|90000001|1230|30000142|2500|600.500");
    // The ledger takes over the lower 6500 as reported. 2026-12-29 is absent from the second reply
    // and still keeps its row.
    EXPECT_EQ(ledger(), "90000001|2026-12-29|1230|30000142|4000;90000001|2026-12-30|1230|30000142|6500;"
                        "90000001|2026-12-31|1224|30000144|800;90000001|2026-12-31|1228|30000142|500;"
                        "90000001|2026-12-31|1230|30000142|12500");
    EXPECT_EQ(checks(), "90000001|" + at(second));

    // An empty ledger still moves the check time, so the next span starts there.
    esi.reply("GET", kAdaLedger, FakeReply::json(200, R"({"error":"odd"})"));
    // The reply is an object and not a list. It is taken as a ledger without rows: no problem
    // line, and the check is recorded.
    env.clock.set_now(second + 600);
    EXPECT_TRUE(mining_sync().empty());
    EXPECT_EQ(checks(), "90000001|" + at(second + 600));
}

TEST_F(MiningSyncTest, OnlyPilotsWithTheMiningScopeAreAsked) {
    // This scope differs from the one add_pilot() gives only in its version, v2 for v1, so scopes
    // have to match whole. Bo has the right scopes but needs a new login, and Cy passes both
    // conditions.
    pilots[kAda].scopes = {std::string(test::kWalletScope), "esi-industry.read_character_mining.v2"};
    add_pilot(kBo, "Bo").needs_relogin = true;
    constexpr int64_t kCy = 90000003;
    add_pilot(kCy, "Cy");
    save_pilots();
    esi.reply("GET", "/characters/90000003/mining", test::esi_error(503, "down"));

    const std::vector<std::string> want = {
        "Ada Lovelace: not read, press Update on EVE for them on EVE access.",
        "Bo: not read, press Update on EVE for them on EVE access.",
        "Cy: " + core::esi_error_text(core::esi_failure_new(503, "/characters/90000003/mining", "down")),
    };
    EXPECT_EQ(mining_sync(), want);
    EXPECT_EQ(requests_naming(kAda), 0u);
    EXPECT_EQ(requests_naming(kBo), 0u);
    // Cy's failed read doesn't count as a check either, so no check time is stored for anyone.
    EXPECT_EQ(checks(), "");
}

TEST_F(MiningSyncTest, AFailingInsertLeavesLedgerTicksAndCheckAsTheyWere) {
    esi.reply("GET", kAdaLedger, FakeReply::json(200, rows({row("2026-12-31", 1230, 30000142, 100)})));
    EXPECT_TRUE(mining_sync().empty());
    const std::string ledger_before = ledger(), checks_before = checks();

    esi.reply("GET", kAdaLedger,
              FakeReply::json(200, rows({row("2026-12-31", 1230, 30000142, 300), row("2026-12-31", 1228, 30000142, 9)})));
    // Only type 1228 is refused, so the 1230 row, first in the reply, may be written before the
    // failure. The ledger must still say 100 and not 300, which holds only if the pilot's writes
    // are undone together.
    db_exec("CREATE TRIGGER refuse BEFORE INSERT ON mining_ledger WHEN NEW.type_id = 1228"
            " BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    env.clock.advance(600);
    // The database's own message becomes the pilot's problem line.
    const std::vector<std::string> want = {"Ada Lovelace: disk says no"};
    EXPECT_EQ(mining_sync(), want);
    EXPECT_EQ(ledger(), ledger_before);
    EXPECT_EQ(ticks(), "");
    EXPECT_EQ(checks(), checks_before);
}

TEST_F(MiningSyncTest, AnUnreadableCharacterFileStopsTheRunAtOnce) {
    // Replaces the valid file that the fixture's constructor saved.
    test::write_file(core::config()->characters_file, "{ broken");
    const std::vector<std::string> want = {"Couldn't open the character file."};
    EXPECT_EQ(mining_sync(), want);
    EXPECT_TRUE(esi.requests().empty());
}

}  // namespace
}  // namespace vantrel::app
