/*
 * Runs finance_sync() against scripted ESI and price servers and checks the rows it stores, the
 * requests it sends and the sentences it returns, where an empty list means nothing went wrong.
 * For a pilot, the journal and transactions are archived first, then wallet, orders and assets
 * become one net-worth row for the day; the PLEX history is read once per run. The fixture saves
 * one pilot with small, valid replies, and tests replace single replies before the run. The last
 * test calls the valuing functions directly, with no server or database.
 */
#include "app/sync/finance_sync.hpp"

#include "app/pagekit/format.hpp"
#include "app/sync/networth.hpp"
#include "core/db/settings.hpp"
#include "core/esi/esi_error.hpp"
#include "tests/app/sync/sync_env.hpp"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <fmt/format.h>

#include <limits>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;
using test::FakeRequest;

// The SQL texts below repeat these ids as plain numbers, so a change here has to be made there
// too.
constexpr int64_t kAda = 90000001;
constexpr int64_t kBo = 90000002;

// Doubled braces are fmt's escape for literal ones. The id is used twice, as the entry's id and in
// its description, and the second party is kAda whichever pilot the entry is served for.
std::string journal_entry(int64_t id, double amount) {
    return fmt::format(
        R"({{"id":{},"date":"2026-12-30T10:00:00Z","ref_type":"market_transaction","amount":{},"balance":5000.5,)"
        R"("first_party_id":2112625428,"second_party_id":{},"description":"sale {}"}})",
        id, amount, kAda, id);
}

std::string transaction(int64_t id, bool buy = false) {
    return fmt::format(
        R"({{"transaction_id":{},"date":"2026-12-30T11:00:00Z","type_id":34,"quantity":100,"unit_price":5.25,)"
        R"("is_buy":{},"is_personal":true,"location_id":60003760,"client_id":2112625428,"journal_ref_id":1}})",
        id, buy ? "true" : "false");
}

// The text is longer than "[" only once a row has been added, so the first row gets no comma and
// an empty list gives "[]".
std::string array_of(const std::vector<std::string>& rows) {
    std::string out = "[";
    for (const auto& r : rows) out += (out.size() > 1 ? "," : "") + r;
    return out + "]";
}

// The transactions of ids [from, from + count), newest first as ESI serves them.
std::string transactions_from(int64_t from, int64_t count) {
    std::vector<std::string> rows;
    // Counts down: from 990 with 12 rows, the ids run from 1001 to 990.
    for (int64_t id = from + count - 1; id >= from; --id) rows.push_back(transaction(id));
    return array_of(rows);
}

class FinanceSyncTest : public ::testing::Test, protected test::SyncEnv {
protected:
    // The run reads its pilots from the character file, so a pilot counts only after
    // save_pilots(). A test that adds or clears pilots has to save again.
    FinanceSyncTest() {
        add_pilot(kAda, "Ada Lovelace");
        save_pilots();
        serve_quiet_pilot(kAda);
    }

    std::string route(int64_t id, std::string_view tail) const { return fmt::format("/characters/{}{}", id, tail); }

    // A pilot with one journal entry, one transaction, 1,000 ISK and nothing else.
    void serve_quiet_pilot(int64_t id) {
        // Ids are derived from the pilot's id, so two quiet pilots never serve the same entry. The
        // empty asset list further down lets the snapshot succeed without any price being scripted
        // here.
        esi.reply("GET", route(id, "/wallet/journal"), FakeReply::json(200, array_of({journal_entry(id * 10, 1)})));
        esi.reply("GET", route(id, "/wallet/transactions"), FakeReply::json(200, array_of({transaction(id * 10)})));
        esi.reply("GET", route(id, "/wallet"), FakeReply::json(200, "1000"));
        esi.reply("GET", route(id, "/orders"), FakeReply::json(200, "[]"));
        esi.reply("GET", route(id, "/assets"), FakeReply::json(200, "[]"));
    }

    // Uses the test clock, not the system's, so it matches the date the run writes.
    std::string today() const { return format_unix_date(env.clock.now()); }
};

TEST_F(FinanceSyncTest, ArchivesEveryJournalPageAndPagesTransactionsBelowTheSmallestId) {
    // Two pages are announced by the first answer's X-Pages header, so the second is fetched with
    // page=2. The query is ignored otherwise.
    esi.on("GET", route(kAda, "/wallet/journal"), [](const FakeRequest& r) {
        if (r.query == "page=2") return FakeReply::json(200, array_of({journal_entry(3, -2.5)}));
        return FakeReply::json(200, array_of({journal_entry(1, 10), journal_entry(2, 20)})).with_header("X-Pages", "2");
    });
    // A full first page of 2,500 with ids 1000..3499, then a short one that repeats two of them.
    esi.on("GET", route(kAda, "/wallet/transactions"), [](const FakeRequest& r) {
        if (r.query.empty()) return FakeReply::json(200, transactions_from(1000, 2500));
        return FakeReply::json(200, transactions_from(990, 12));
    });

    const std::vector<std::string> none;
    // Comparing with an empty list, rather than asking for empty(), prints the unexpected
    // sentences when the test fails.
    EXPECT_EQ(finance_sync(), none);

    EXPECT_EQ(esi.count("GET", route(kAda, "/wallet/journal")), 2u);
    const auto pages = esi.requests_to("GET", route(kAda, "/wallet/transactions"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].query, "");
    // The next page is asked for from one below the smallest id seen: 1000 - 1 = 999.
    EXPECT_EQ(pages[1].query, "from_id=999");
    EXPECT_EQ(esi.count("GET", "/markets/19000001/history"), 1u);
    for (const char* tail : {"/wallet", "/orders", "/assets"})
        EXPECT_EQ(esi.count("GET", route(kAda, tail)), 1u) << tail;

    EXPECT_EQ(db_int("SELECT COUNT(*) FROM journal WHERE character_id = 90000001"), 3);
    // 2,500 rows, then 12 with ids 990 to 1001, of which 1000 and 1001 are already stored: 2500 +
    // 12 - 2 = 2510.
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM transactions WHERE character_id = 90000001"), 2510);
    EXPECT_EQ(db_int("SELECT MIN(transaction_id) FROM transactions"), 990);
    // The setting is stored as JSON text, so the quotation marks belong to the value.
    EXPECT_EQ(db_text("SELECT value FROM settings WHERE key = 'finance_synced_at'"),
              "\"" + format_utc_datetime(env.clock.now()) + "\"");
}

TEST_F(FinanceSyncTest, StoresEachMemberByItsConversion) {
    const std::string big = "9223372036854775808";   // one past the signed range
    // Three entries: a complete one, one with only an id and an amount, and one whose members are
    // present but of the wrong kind, such as a number for the date and a text for the amount.
    esi.reply("GET", route(kAda, "/wallet/journal"),
              FakeReply::json(200, "[" + journal_entry(1, 10) + R"(,{"id":2,"amount":7},)" +
                                       R"({"id":3,"date":5,"ref_type":null,"amount":"7","balance":"1",)" +
                                       R"("first_party_id":)" + big + R"(,"second_party_id":1.5,"description":[]}])"));
    // Five transactions, of which only 10 and 12 may be stored. 11 is marked as not personal, "13"
    // is a text and not an id, and the last id lies beyond the signed range.
    esi.reply("GET", route(kAda, "/wallet/transactions"),
              FakeReply::json(200, "[" + transaction(10, true) +
                                       R"(,{"transaction_id":11,"is_personal":false,"is_buy":true},)"
                                       R"({"transaction_id":12,"is_buy":1,"quantity":2.0,"location_id":)" + big +
                                       R"(},{"transaction_id":"13"},{"transaction_id":)" + big + "}]"));
    EXPECT_TRUE(finance_sync().empty());

    struct Case { std::string sql, want; };
    // In SQLite, joining NULL with || makes the whole result NULL, so columns that may be NULL go
    // through quote(), which turns them into the word NULL and an empty text into ''. In the row
    // of transaction 12 the quantity is 0 because 2.0 is not an integer, and is_buy is 0 because 1
    // is not true.
    const Case cases[] = {
        {"SELECT id || '|' || date || '|' || ref_type || '|' || amount || '|' || balance || '|' || first_party_id || '|' ||"
         " second_party_id || '|' || description FROM journal WHERE id = 1",
         "1|2026-12-30T10:00:00Z|market_transaction|10.0|5000.5|2112625428|90000001|sale 1"},
        // Missing members: empty texts, 0, and NULL where the column allows it.
        {"SELECT quote(date) || quote(ref_type) || amount || quote(balance) || quote(first_party_id) ||"
         " quote(second_party_id) || quote(description) FROM journal WHERE id = 2",
         "''''7.0NULLNULLNULL''"},
        // Members of the wrong kind count as missing; 2^63 is no integer of the range.
        {"SELECT quote(date) || quote(ref_type) || amount || quote(balance) || quote(first_party_id) ||"
         " quote(second_party_id) || quote(description) FROM journal WHERE id = 3",
         "''''0.0NULLNULLNULL''"},
        {"SELECT transaction_id || '|' || character_id || '|' || date || '|' || type_id || '|' || quantity || '|' ||"
         " unit_price || '|' || is_buy || '|' || location_id || '|' || client_id FROM transactions WHERE transaction_id = 10",
         "10|90000001|2026-12-30T11:00:00Z|34|100|5.25|1|60003760|2112625428"},
        // A transaction without is_personal is the pilot's; is_buy is 1 only for true.
        {"SELECT quote(date) || type_id || quantity || unit_price || is_buy || quote(location_id) || quote(client_id)"
         " FROM transactions WHERE transaction_id = 12",
         "''000.00NULLNULL"},
        {"SELECT group_concat(transaction_id) FROM (SELECT transaction_id FROM transactions ORDER BY 1)", "10,12"},
    };
    for (const auto& c : cases) EXPECT_EQ(db_text(c.sql), c.want) << c.sql;
}

// The second run gets the same replies. Entries already stored are not doubled, and the net-worth
// row of the day is replaced, so each table still holds one row.
TEST_F(FinanceSyncTest, TwoRunsStoreEachEntryOnce) {
    EXPECT_TRUE(finance_sync().empty());
    EXPECT_TRUE(finance_sync().empty());
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM journal"), 1);
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM transactions"), 1);
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM networth"), 1);
    EXPECT_EQ(esi.count("GET", route(kAda, "/wallet/journal")), 2u) << "each run reads ESI again";
}

TEST_F(FinanceSyncTest, AFailingInsertLeavesNothingOfThatPilot) {
    add_pilot(kBo, "Bo");
    save_pilots();
    serve_quiet_pilot(kBo);
    // The refused id stands between two good ones, so 500 comes up for insertion before the
    // failure.
    esi.reply("GET", route(kAda, "/wallet/transactions"),
              FakeReply::json(200, array_of({transaction(500), transaction(501), transaction(502)})));
    // The abort message of the trigger is the text that has to reach the returned sentence, behind
    // the pilot's name.
    db_exec("CREATE TRIGGER refuse BEFORE INSERT ON transactions WHEN NEW.transaction_id = 501"
            " BEGIN SELECT RAISE(ABORT, 'disk says no'); END");

    const std::vector<std::string> want = {"Ada Lovelace: disk says no"};
    EXPECT_EQ(finance_sync(), want);
    // The journal rows were valid, yet they are gone too: one pilot's journal and transactions are
    // kept or dropped together.
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM journal WHERE character_id = 90000001"), 0);
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM transactions WHERE character_id = 90000001"), 0);
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM networth WHERE character_id = 90000001"), 0);
    EXPECT_EQ(esi.count("GET", route(kAda, "/wallet")), 0u) << "no snapshot after a failed write";
    // The other pilot is archived all the same, and the run counts as done.
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM transactions WHERE character_id = 90000002"), 1);
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM networth WHERE character_id = 90000002"), 1);
    // One completed pilot is enough for the time of the run to be stored. When no pilot completes,
    // the key stays absent, as EachPilotFailsAloneWithItsSentence shows.
    EXPECT_TRUE(db_text("SELECT value FROM settings WHERE key = 'finance_synced_at'"));
}

// A full page normally leads to a request from one below its smallest id. Here that id is the
// lowest int64_t, and subtracting 1 would overflow, so paging has to end after one request.
TEST_F(FinanceSyncTest, PagingEndsAtTheSmallestIdThereIs) {
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    std::vector<std::string> rows;
    // Oldest first, unlike transactions_from(). The smallest id is the first row, so taking the
    // last row as the smallest would send a second request and fail the count.
    for (int64_t i = 0; i < 2500; ++i) rows.push_back(transaction(kMin + i));
    esi.reply("GET", route(kAda, "/wallet/transactions"), FakeReply::json(200, array_of(rows)));
    EXPECT_TRUE(finance_sync().empty());
    EXPECT_EQ(esi.count("GET", route(kAda, "/wallet/transactions")), 1u);
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM transactions"), 2500);
}

TEST_F(FinanceSyncTest, AFullPageThatBringsNothingNewEndsThePaging) {
    // This reply ignores from_id and serves the same 2,500 rows each time. The page is always
    // full, so its length alone would never end the loop; the run has to stop once a page brings
    // no new rows.
    esi.reply("GET", route(kAda, "/wallet/transactions"), FakeReply::json(200, transactions_from(1000, 2500)));
    EXPECT_TRUE(finance_sync().empty());
    const auto pages = esi.requests_to("GET", route(kAda, "/wallet/transactions"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1].query, "from_id=999");
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM transactions"), 2500);
}

TEST_F(FinanceSyncTest, EachPilotFailsAloneWithItsSentence) {
    // add_pilot() returns the record itself, so the flag has to be set before save_pilots() writes
    // it to the file.
    add_pilot(kBo, "Bo").needs_relogin = true;
    constexpr int64_t kCy = 90000003;
    add_pilot(kCy, "Cy");
    save_pilots();
    // Nothing is scripted for Bo, because a pilot who needs a new login is skipped before any
    // request; the check on requests_naming() below confirms it.
    serve_quiet_pilot(kCy);
    // The three failures hit different stages: Ada at her first read, Cy at the last read of the
    // snapshot with the archive already written, and the market history outside any pilot.
    esi.reply("GET", route(kAda, "/wallet/journal"), test::esi_error(503, "down"));
    esi.reply("GET", route(kCy, "/assets"), test::esi_error(403, "no scope"));
    esi.reply("GET", "/markets/19000001/history", test::esi_error(500, "busy"));

    // Pilots come in the order of their ids and the history last. The ESI parts are built with the
    // same core functions, so a change of their wording doesn't break this test.
    const std::vector<std::string> want = {
        "Ada Lovelace: " + core::esi_error_text(core::esi_failure_new(503, route(kAda, "/wallet/journal"), "down")),
        "Bo: not read, press Update on EVE for them on EVE access.",
        "Cy: " + core::esi_error_text(core::esi_failure_new(403, route(kCy, "/assets"), "no scope")),
        "PLEX history: " +
            core::esi_error_text(core::esi_failure_new(500, "/markets/19000001/history", "busy")),
    };
    EXPECT_EQ(finance_sync(), want);
    EXPECT_EQ(requests_naming(kBo), 0u);
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM networth"), 0);
    // Cy's archive was written before the snapshot failed, but no pilot completed.
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM journal WHERE character_id = 90000003"), 1);
    EXPECT_FALSE(db_text("SELECT value FROM settings WHERE key = 'finance_synced_at'"));
}

TEST_F(FinanceSyncTest, WithoutPilotsOnlyThePlexHistoryIsRead) {
    // The constructor has already saved Ada, so the emptied list has to be written over her.
    pilots.clear();
    save_pilots();
    // The first day has every member, the second only its date and average. The missing highest
    // and lowest become NULL, while the missing volume and order count become 0.
    esi.reply("GET", "/markets/19000001/history",
              FakeReply::json(200, R"([{"date":"2026-12-29","average":2.5e6,"highest":2.6e6,"lowest":2.4e6,)"
                                   R"("volume":1200,"order_count":40},{"date":"2026-12-30","average":2500000}])"));
    EXPECT_TRUE(finance_sync().empty());
    EXPECT_EQ(esi.requests().size(), 1u);
    const auto asked = esi.requests_to("GET", "/markets/19000001/history");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query, "type_id=44992");
    // The inner ORDER BY puts the days in order before group_concat joins them.
    EXPECT_EQ(db_text("SELECT group_concat(region_id || '|' || type_id || '|' || date || '|' || average || '|' ||"
                      " quote(highest) || '|' || quote(lowest) || '|' || quote(volume) || '|' || quote(order_count), ';')"
                      " FROM (SELECT * FROM market_history ORDER BY date)"),
              "19000001|44992|2026-12-29|2500000.0|2600000.0|2400000.0|1200|40;"
              "19000001|44992|2026-12-30|2500000.0|NULL|NULL|0|0");
    // The time of the run needs a completed pilot; a history read without trouble is not enough.
    EXPECT_FALSE(db_text("SELECT value FROM settings WHERE key = 'finance_synced_at'"));

    // ESI's error object is no history: nothing stored, nothing said.
    db_exec("DELETE FROM market_history");
    esi.reply("GET", "/markets/19000001/history", FakeReply::json(200, R"({"error":"not now"})"));
    EXPECT_TRUE(finance_sync().empty());
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM market_history"), 0);
}

TEST_F(FinanceSyncTest, AnUnreadableCharacterFileStopsTheRunAtOnce) {
    test::write_file(core::config()->characters_file, "{ broken");
    const std::vector<std::string> want = {"Couldn't open the character file."};
    EXPECT_EQ(finance_sync(), want);
    // Not even the PLEX history is asked for. That sets an unreadable file apart from an empty
    // one, where the history is still read.
    EXPECT_TRUE(esi.requests().empty());
}

// ---- the net-worth snapshot ----

TEST_F(FinanceSyncTest, TheSnapshotValuesWalletHangarAndOrders) {
    esi.reply("GET", route(kAda, "/wallet"), FakeReply::json(200, "1234567.5"));
    // Sell orders count as price times remaining volume, and an order without is_buy_order is a
    // sell order: 1000 x 10 + 2.5 x 4 = 10010. The buy order adds only its escrow of 5000, not 3 x
    // 100.
    esi.reply("GET", route(kAda, "/orders"),
              FakeReply::json(200, R"([{"is_buy_order":false,"price":1000,"volume_remain":10},)"
                                   R"({"is_buy_order":true,"escrow":5000,"price":3,"volume_remain":100},)"
                                   R"({"price":2.5,"volume_remain":4}])"));
    // Type 34 appears in two stacks, 100 + 50 = 150. Type 0 is never sent to the price server, and
    // type 36 is sent but gets no answer, which is not reported as an error.
    esi.reply("GET", route(kAda, "/assets"),
              FakeReply::json(200, R"([{"type_id":34,"quantity":100},{"type_id":35,"quantity":2},)"
                                   R"({"type_id":34,"quantity":50,"is_blueprint_copy":false},)"
                                   R"({"type_id":35,"quantity":1000,"is_blueprint_copy":true},)"
                                   R"({"type_id":36,"quantity":9},{"type_id":0,"quantity":9}])"));
    // Figures come as texts for 34 and as numbers for 35, and both have to be read.
    fuzzwork.reply("GET", "/aggregates/",
                   FakeReply::json(200, R"({"34":{"sell":{"min":"6","orderCount":"3"},"buy":{"max":"5","orderCount":"2"}},)"
                                        R"("35":{"sell":{"min":100,"orderCount":1},"buy":{"max":0,"orderCount":0}}})"));
    EXPECT_TRUE(finance_sync().empty());

    const auto asked = fuzzwork.requests_to("GET", "/aggregates/");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query, "station=60003760&types=34%2C35%2C36") << "each type once, no blueprint-only ids";
    // 150 x 6 + 2 x 100; the copy of 35 and the unpriced 36 add nothing.
    EXPECT_EQ(db_text("SELECT date || '|' || character_id || '|' || wallet || '|' || assets || '|' || sell_orders || '|' ||"
                      " buy_escrow FROM networth"),
              today() + "|90000001|1234567.5|1100.0|10010.0|5000.0");
}

TEST_F(FinanceSyncTest, ASecondRunOnTheSameDayReplacesTheRowAndTheNextDayAddsOne) {
    EXPECT_TRUE(finance_sync().empty());
    esi.reply("GET", route(kAda, "/wallet"), FakeReply::json(200, "2000"));
    // One minute later is still the same day on the test clock, so the row with 1000 is replaced.
    // If it had stayed, the joined text would show both values.
    env.clock.advance(60);
    EXPECT_TRUE(finance_sync().empty());
    EXPECT_EQ(db_text("SELECT group_concat(wallet) FROM networth"), "2000.0");
    env.clock.advance(86400);
    EXPECT_TRUE(finance_sync().empty());
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM networth"), 2);
}

TEST_F(FinanceSyncTest, WithoutPricesTheLastHangarValueStaysOrTheSnapshotWaits) {
    esi.reply("GET", route(kAda, "/assets"), FakeReply::json(200, R"([{"type_id":34,"quantity":100}])"));
    fuzzwork.reply("GET", "/aggregates/", FakeReply::json(503, "{}"));

    // Without prices and without an earlier row there is no hangar value to fall back on, and
    // storing 0 would look like a loss of everything in the hangar.
    const std::vector<std::string> waits = {"Ada Lovelace: prices couldn't be read, so net worth waits for the next sync"};
    EXPECT_EQ(finance_sync(), waits);
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM networth"), 0);
    EXPECT_EQ(db_int("SELECT COUNT(*) FROM journal"), 1) << "the archive is kept";

    // The values go in by position: date, pilot, wallet, assets, sell orders, escrow. The 777.25
    // is therefore the hangar value that the next run carries over.
    db_exec("INSERT INTO networth VALUES ('2026-01-01', 90000001, 1, 777.25, 0, 0)");
    // Cleared so that the count below covers only the run that falls back.
    env.clear_log();
    EXPECT_TRUE(finance_sync().empty());
    // Only the hangar value is carried over. The wallet is the 1000 just read from ESI, not the 1
    // of the older row.
    EXPECT_EQ(db_text("SELECT assets || '|' || wallet FROM networth WHERE date = '" + today() + "'"), "777.25|1000.0");
    int warned = 0;
    for (const auto& line : env.log_lines())
        if (line == "WARN vantrel::sync: net worth: prices couldn't be read, so the last hangar value stays") ++warned;
    EXPECT_EQ(warned, 1);
}

TEST(NetWorthFigures, OrdersAndHangarsOfEveryShape) {
    const std::unordered_map<int64_t, double> prices = {{34, 5}, {35, 100}};
    struct Case { std::string assets; double want; };
    // An answer that is not a list is worth 0. An item without a quantity adds nothing, so 3 x 5 =
    // 15; a fractional quantity does count, 1.5 x 100 = 150; blueprint copies and types without a
    // price add nothing.
    const Case hangars[] = {
        {R"({"error":"x"})", 0},
        {R"([{"type_id":34,"quantity":3},{"type_id":34}])", 15},
        {R"([{"type_id":35,"quantity":2,"is_blueprint_copy":true},{"type_id":35,"quantity":1.5}])", 150},
        {R"([{"type_id":99,"quantity":3},{"quantity":3}])", 0},
    };
    for (const auto& c : hangars) EXPECT_DOUBLE_EQ(hangar_value(json::parse(c.assets), prices), c.want) << c.assets;

    struct Book { std::string orders; double sell, escrow; };
    // Only a real true marks a buy order. The text "true" does not, so that order counts as a
    // sale, 2 x 3 = 6, and a buy order without escrow adds 0.
    const Book books[] = {
        {"{}", 0, 0},
        {R"([{"price":1000,"volume_remain":10}])", 10'000, 0},
        {R"([{"is_buy_order":true,"escrow":5000,"price":1000,"volume_remain":10}])", 0, 5000},
        {R"([{"is_buy_order":true},{"is_buy_order":"true","price":2,"volume_remain":3}])", 6, 0},
    };
    for (const auto& b : books) {
        const OrderBook got = order_book_value(json::parse(b.orders));
        EXPECT_DOUBLE_EQ(got.sell, b.sell) << b.orders;
        EXPECT_DOUBLE_EQ(got.escrow, b.escrow) << b.orders;
    }
}

}  // namespace
}  // namespace vantrel::app
