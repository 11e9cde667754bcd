/*
 * Follows a trader's fees from the pilot records and faked ESI replies up to the two percentages
 * the market code uses. fees_for_trader picks the pilot and works out fees from skills and
 * standings; trader_fees puts typed figures first and fills the rest from a cache entry per
 * station. The fixture supplies a temporary home, a fake server and a clock that tests move by
 * hand to reach an expiry. Pilots have to be saved to the characters file before the fees are
 * asked for, because the code under test reads them from there.
 */
#include "app/market/trader_fees.hpp"

#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using test::FakeReply;
using test::FakeRequest;

constexpr int64_t kAna = 90000001, kBob = 90000002, kCyd = 90000003, kDee = 90000004;

// The trade skills' ids as ESI's name lookup gives them.
const std::map<std::string, int64_t>& skill_ids() {
    // Several tests write these ids straight into their skill lists. An id changed here alone
    // would no longer match them, and that skill would count as level 0.
    static const std::map<std::string, int64_t> ids = {
        {"Trade", 3443},      {"Retail", 3444},           {"Wholesale", 16596},
        {"Tycoon", 18580},    {"Accounting", 16622},      {"Broker Relations", 3446},
        {"Advanced Broker Relations", 3447},
    };
    return ids;
}

// Builds a skills reply from pairs of skill id and level, with the trained and the active level
// the same.
std::string skills_body(const std::vector<std::pair<int64_t, int>>& levels) {
    json::array skills;
    for (const auto& [id, level] : levels)
        skills.push_back(json::object{{"skill_id", id}, {"trained_skill_level", level}, {"active_skill_level", level}});
    return json::serialize(json::object{{"skills", skills}, {"total_sp", 5000000}});
}

class TraderFeesTest : public ::testing::Test {
protected:
    test::HttpFake esi;
    // Needs the fake server's address, so it must be declared after esi: members are built in the
    // order they are declared.
    test::EsiTempHome env{esi.base_url()};
    core::CharacterMap pilots;

    // One test also calls this again between its cases, to put the normal name lookup back.
    void SetUp() override {
        core::reset_token_refresh_state_for_tests();
        // Answers the names it knows, in ESI's form, and nothing for the rest.
        esi.on("POST", "/universe/ids", [](const FakeRequest& req) {
            json::array types;
            const json::value asked = json::parse(req.body);
            for (const json::value& name : asked.as_array()) {
                // The match is exact and a name that isn't known is left out of the answer without
                // an error.
                auto it = skill_ids().find(std::string(name.as_string()));
                if (it != skill_ids().end()) types.push_back(json::object{{"id", it->second}, {"name", it->first}});
            }
            return FakeReply::json(200, json::serialize(json::object{{"inventory_types", types}}));
        });
    }

    // Changes the map in memory only; save_pilots makes it count. The reference points into the
    // map, so a test can still alter the record, such as its expiry, before saving.
    core::Character& add_pilot(int64_t id, std::string name, std::string account, std::string role = "",
                               bool main = false) {
        core::Character& c = pilots[id] = test::pilot_record(id, std::move(name), std::move(account), std::move(role));
        c.main = main;
        return c;
    }
    void save_pilots() { ASSERT_TRUE(core::write_character_records(core::config()->characters_file, pilots)); }

    // Sets both replies a pilot needs. Left out, the standings are an empty list, which takes
    // nothing off the broker fee.
    void serve(int64_t id, FakeReply skills, FakeReply standings = FakeReply::json(200, "[]")) {
        esi.reply("GET", fmt::format("/characters/{}/skills", id), std::move(skills));
        esi.reply("GET", fmt::format("/characters/{}/standings", id), std::move(standings));
    }
    // A trader with Broker Relations 5 and Accounting 5 and no standings.
    void serve_skilled(int64_t id) { serve(id, FakeReply::json(200, skills_body({{3446, 5}, {16622, 5}}))); }

    // Gives nothing both when the read fails and when there is no live entry. A stored JSON null
    // comes back as a null value, so tests can tell "no entry" from "entry without skills".
    std::optional<json::value> cache_entry(int64_t station) {
        auto v = core::ttl_get(core::open_static_cache(), fmt::format("trader_fees:{}", station));
        if (!v || !*v) return std::nullopt;
        return **v;
    }
};

// The fees come from floating-point sums, so they are compared within 1e-9 and not for equality.
void expect_pair(std::pair<double, double> got, std::pair<double, double> want, const std::string& what) {
    EXPECT_NEAR(got.first, want.first, 1e-9) << what << ": broker fee";
    EXPECT_NEAR(got.second, want.second, 1e-9) << what << ": sales tax";
}

void expect_fees(const TradingFees& got, const TradingFees& want, const std::string& what) {
    EXPECT_NEAR(got.broker_pct, want.broker_pct, 1e-9) << what;
    EXPECT_NEAR(got.sales_tax_pct, want.sales_tax_pct, 1e-9) << what;
    EXPECT_NEAR(got.advanced_broker_pct, want.advanced_broker_pct, 1e-9) << what;
    EXPECT_EQ(got.order_slots, want.order_slots) << what;
}

// Broker fee, sales tax, advanced broker figure and order slots of a trader with no trade skill at
// all.
const TradingFees kUntrained{3.0, 7.5, 50.0, 5};

TEST_F(TraderFeesTest, TheTraderIsTheFirstWithTheRoleElseTheMainPilot) {
    struct Case {
        std::string what;
        std::vector<core::Character> pilots;
        std::string want_trader;
        std::vector<std::string> want_notes;
    };
    auto pilot = [](int64_t id, std::string name, std::string account, std::string role, bool main) {
        core::Character c = test::pilot_record(id, std::move(name), std::move(account), std::move(role));
        c.main = main;
        return c;
    };
    // In the second row Bob and Abe share account A, which sorts before Ana's B, and Abe comes
    // before Bob by name although his id is the highest. In the third, being the main pilot
    // outweighs account Z. In the last, neither "Trader" nor "trader " with a blank is the role,
    // so the main pilot is used and a note says so.
    const Case cases[] = {
        {"a main pilot and a trader",
         {pilot(kAna, "Ana", "A", "", true), pilot(kBob, "Bob", "B", "trader", false)}, "Bob", {}},
        {"two traders: by account, then name",
         {pilot(kAna, "Ana", "B", "trader", false), pilot(kBob, "Bob", "A", "trader", false),
          pilot(kCyd, "Abe", "A", "trader", false)},
         "Abe", {}},
        {"a main trader comes first",
         {pilot(kAna, "Ana", "A", "trader", false), pilot(kDee, "Zed", "Z", "trader", true)}, "Zed", {}},
        {"the role is compared exactly",
         {pilot(kAna, "Ana", "A", "Trader", true), pilot(kBob, "Bob", "B", "trader ", false)}, "Ana",
         {"No trader set: fees follow Ana's skills."}},
    };
    for (const Case& c : cases) {
        // Pilots of the case before would otherwise be saved again and could be chosen.
        pilots.clear();
        for (const core::Character& p : c.pilots) {
            pilots[p.character_id] = p;
            // Everyone gets the same skills, so the fees are equal whoever is picked and the name
            // and notes show the choice.
            serve_skilled(p.character_id);
        }
        save_pilots();
        const TraderFeeReport report = fees_for_trader(domain::kDefaultTradeHub);
        EXPECT_EQ(report.trader_name, c.want_trader) << c.what;
        EXPECT_EQ(report.notes, c.want_notes) << c.what;
        EXPECT_TRUE(report.from_skills) << c.what;
        expect_fees(report.fees, {1.5, 3.375, 50.0, 5}, c.what);
    }
}

TEST_F(TraderFeesTest, WithoutAPilotOrTheirSkillsTheFeesAreUntrained) {
    struct Case {
        std::string what;
        // Run inside the loop, after the characters file is gone, so that a case starts from no
        // file and builds what it needs.
        std::function<void()> setup;
        std::string want_trader;
        std::vector<std::string> want_notes;
    };
    const Case cases[] = {
        {"no characters file", [] {}, "", {std::string(kNoTraderNote)}},
        {"no trader and no main pilot",
         [&] {
             add_pilot(kAna, "Ana", "A");
             save_pilots();
             // Ana's skills could be read, but she is neither trader nor main pilot, so the fees
             // stay untrained.
             serve_skilled(kAna);
         },
         "", {std::string(kNoTraderNote)}},
        {"a characters file that can't be read",
         [] { test::write_file(core::config()->characters_file, "{not json"); }, "",
         {std::string(kNoCharacterFileNote)}},
        {"the skills can't be read, so the main-pilot note goes",
         [&] {
             add_pilot(kAna, "Ana", "A", "", true);
             save_pilots();
             serve(kAna, test::esi_error(500, "Internal Server Error"));
         },
         "Ana", {std::string(kNoTradeSkillsNote)}},
        {"the trader must log in again",
         [&] {
             core::Character& c = add_pilot(kBob, "Bob", "B", "trader");
             // The skills reply is in place below, so it is the login state alone that keeps the
             // skills from being used.
             c.expires_at = 0;
             c.needs_relogin = true;
             save_pilots();
             serve_skilled(kBob);
         },
         "Bob", {std::string(kNoTradeSkillsNote)}},
    };
    for (const Case& c : cases) {
        pilots.clear();
        std::error_code ec;
        // With an error code this doesn't throw, and a file that isn't there is no problem.
        std::filesystem::remove(core::config()->characters_file, ec);
        c.setup();
        const TraderFeeReport report = fees_for_trader(domain::kTradeHubs[1]);
        EXPECT_EQ(report.trader_name, c.want_trader) << c.what;
        EXPECT_EQ(report.notes, c.want_notes) << c.what;
        EXPECT_FALSE(report.from_skills) << c.what;
        expect_fees(report.fees, kUntrained, c.what);
    }
}

TEST_F(TraderFeesTest, SkillsStandingsAndNamesMakeTheFees) {
    add_pilot(kBob, "Bob", "B", "trader");
    save_pilots();
    // Jita's owners are faction 500001 and corporation 1000035; 500003 is Amarr's.
    const FakeReply standings = FakeReply::json(200, R"([{"from_id":500001,"from_type":"faction","standing":5.0},)"
                                                     R"({"from_id":1000035,"from_type":"npc_corp","standing":2},)"
                                                     R"({"from_id":500003,"from_type":"faction","standing":10.0},)"
                                                     R"({"from_type":"faction","standing":10.0}])");
    const FakeReply none = FakeReply::json(200, "[]");
    // Broker Relations 5, Accounting 4, Advanced Broker Relations 3, Trade 4, Retail 3.
    const FakeReply full = FakeReply::json(200, skills_body({{3446, 5}, {16622, 4}, {3447, 3}, {3443, 4}, {3444, 3},
                                                             {99999, 5}}));
    struct Case {
        std::string what;
        FakeReply skills, standings;
        std::optional<FakeReply> names;   // none: the fixture's lookup
        TradingFees want;
        bool want_from_skills;
    };
    // A level of 4.0 is no integer and counts as 0, while Trade 2 still gives 5 + 2 x 4 = 13
    // slots. The lower-case "accounting" isn't matched, so the tax stays at 7.5. When no name is
    // resolved, from_skills is false even if standings bring the broker fee down to 2.81.
    const Case cases[] = {
        {"skills and standings", full, standings, std::nullopt, {3.0 - 1.5 - 0.15 - 0.04, 4.2, 68.0, 45}, true},
        {"standings that can't be read count as none", full, test::esi_error(500, "Internal Server Error"),
         std::nullopt, {1.5, 4.2, 68.0, 45}, true},
        {"a level that is missing or no integer is 0",
         FakeReply::json(200, R"({"skills":[{"skill_id":3446},{"skill_id":16622,"trained_skill_level":4.0},)"
                              R"({"skill_id":3443,"trained_skill_level":2}]})"),
         none, std::nullopt, {3.0, 7.5, 50.0, 13}, true},
        {"only names ESI gives back exactly are resolved", full, none,
         FakeReply::json(200, R"({"inventory_types":[{"id":3446,"name":"Broker Relations"},)"
                              R"({"id":16622,"name":"accounting"}]})"),
         {1.5, 7.5, 50.0, 5}, true},
        {"a failed name lookup resolves nothing, standings still count", full, standings,
         test::esi_error(400, "Invalid body"), {3.0 - 0.15 - 0.04, 7.5, 50.0, 5}, false},
        {"a lookup without inventory types resolves nothing", full, none,
         FakeReply::json(200, R"({"characters":[{"id":3446,"name":"Broker Relations"}]})"), kUntrained, false},
    };
    for (const Case& c : cases) {
        // Puts back the fixture's name lookup, which the case before may have replaced.
        SetUp();
        serve(kBob, c.skills, c.standings);
        // Has to follow SetUp, which would overwrite this reply.
        if (c.names) esi.reply("POST", "/universe/ids", *c.names);
        const TraderFeeReport report = fees_for_trader(domain::kDefaultTradeHub);
        EXPECT_EQ(report.trader_name, "Bob") << c.what;
        EXPECT_EQ(report.notes, std::vector<std::string>{}) << c.what << ": a failed read or lookup adds no note";
        EXPECT_EQ(report.from_skills, c.want_from_skills) << c.what;
        expect_fees(report.fees, c.want, c.what);
    }

    // The lookup asks for the seven names in their fixed order.
    const auto asked = esi.requests_to("POST", "/universe/ids");
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(json::parse(asked.back().body),
              json::parse(R"(["Trade","Retail","Wholesale","Tycoon","Accounting","Broker Relations",)"
                          R"("Advanced Broker Relations"])"));
}

TEST_F(TraderFeesTest, TypedFiguresComeFirstAndTheRestFollowTheSkills) {
    add_pilot(kBob, "Bob", "B", "trader");
    save_pilots();
    serve(kBob, FakeReply::json(200, skills_body({{3446, 4}, {16622, 3}})));   // 1.8 and 5.025
    struct Case {
        std::optional<std::string> stored;
        std::pair<double, double> want;
    };
    // A figure that isn't a JSON number, such as "2.1", null or true, is passed over as if it
    // weren't there, and so is a setting that is no object or no JSON. A typed 0 does count. The
    // other figure still follows the skills.
    const Case cases[] = {
        {std::nullopt, {1.8, 5.025}},
        {R"({})", {1.8, 5.025}},
        {R"({"broker_pct":2.1})", {2.1, 5.025}},
        {R"({"broker_pct":"2.1"})", {1.8, 5.025}},
        {R"({"sales_tax_pct":0})", {1.8, 0.0}},
        {R"({"broker_pct":null,"sales_tax_pct":true})", {1.8, 5.025}},
        {R"([2.1, 4.0])", {1.8, 5.025}},
        {R"({"broker_pct":2.1)", {1.8, 5.025}},   // not JSON
        {R"({"broker_pct":2,"sales_tax_pct":4.5})", {2.0, 4.5}},
    };
    for (const Case& c : cases) {
        // The row without a setting has to come first, because nothing removes a setting once it
        // is stored.
        if (c.stored) test::put_raw_setting("trader_fees", *c.stored);
        expect_pair(trader_fees(core::db_path()), c.want, c.stored.value_or("(none)"));
    }
    // The first call fills the cache entry. Typed figures are laid over it on reading, so changing
    // them needs no new request.
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/skills", kBob)), 1u) << "the cache served every later call";
}

TEST_F(TraderFeesTest, BothFiguresTypedOrAnotherDatabaseAskNobody) {
    add_pilot(kBob, "Bob", "B", "trader");
    save_pilots();
    serve(kBob, FakeReply::json(200, skills_body({{3446, 4}, {16622, 3}})));   // 1.8 and 5.025
    const auto own = core::db_path(), dir = own.parent_path();
    const auto other = env.home().root() / "elsewhere.db";
    const std::pair<double, double> fallback = {kFallbackBrokerPct, kFallbackSalesTaxPct};
    struct Case {
        std::filesystem::path db;
        std::optional<std::string> stored;
        std::pair<double, double> want;
        bool want_asked;
    };
    // With both figures typed there is nothing left to look up, so neither ESI nor the cache is
    // touched.
    ASSERT_TRUE(core::setting_set(own, "trader_fees", json::parse(R"({"broker_pct":2.5,"sales_tax_pct":4.0})")));
    expect_pair(trader_fees(own), {2.5, 4.0}, "both typed");
    EXPECT_TRUE(esi.requests().empty());
    EXPECT_EQ(cache_entry(60003760), std::nullopt) << "both typed: no cache entry read or written";

    // Takes the typed figures away again, so the rows below show whether the skills are used.
    ASSERT_TRUE(core::setting_set(own, "trader_fees", json::parse("{}")));
    // Only the program's own database leads to the trader's skills; with another one, a missing
    // figure takes the fallback. The order of rows matters: the "." row finds no cache entry and
    // asks ESI, and the row after it is answered from the entry that made.
    const Case cases[] = {
        {other, std::nullopt, fallback, false},
        {other, R"({"sales_tax_pct":1.25})", {kFallbackBrokerPct, 1.25}, false},
        {dir / "x" / ".." / "vantrel.db", std::nullopt, fallback, false},   // ".." is a part of its own
        // The program's own database written another way, part by part the same.
        {dir / "." / "vantrel.db", std::nullopt, {1.8, 5.025}, true},
        {dir.string() + "//vantrel.db", std::nullopt, {1.8, 5.025}, false},   // the cache entry now answers
    };
    for (const Case& c : cases) {
        if (c.stored) { ASSERT_TRUE(core::setting_set(c.db, "trader_fees", json::parse(*c.stored))); }
        // The fake server's requests add up over the loop, so only the growth during this call
        // tells whether it asked.
        const size_t before = esi.requests().size();
        expect_pair(trader_fees(c.db), c.want, c.db.string());
        EXPECT_EQ(esi.requests().size() > before, c.want_asked) << c.db;
    }
}

TEST_F(TraderFeesTest, TheCacheEntryOfTheChosenHubKeepsSkillsAnHourAndNoSkillsFiveMinutes) {
    add_pilot(kBob, "Bob", "B", "trader");
    save_pilots();
    serve_skilled(kBob);
    // The chosen station is part of the cache key, so the entry is expected under 60008494 and not
    // under the default hub.
    test::put_raw_setting("market_hub", R"({"station_id":60008494})");
    const std::string skills = fmt::format("/characters/{}/skills", kBob);
    const std::pair<double, double> skilled = {1.5, 3.375};

    expect_pair(trader_fees(core::db_path()), skilled, "first");
    auto entry = cache_entry(60008494);
    ASSERT_TRUE(entry);
    EXPECT_NEAR(entry->at("broker_pct").as_double(), 1.5, 1e-9);
    EXPECT_NEAR(entry->at("sales_tax_pct").as_double(), 3.375, 1e-9);
    // Just the two percentages are kept. That is why the cached fees below have 0 for the advanced
    // figure and the order slots.
    EXPECT_EQ(entry->as_object().size(), 2u);
    EXPECT_EQ(cache_entry(60003760), std::nullopt) << "only the chosen hub's entry";
    auto cached = skill_fees_cached(domain::kTradeHubs[1]);
    ASSERT_TRUE(cached);
    expect_fees(*cached, {1.5, 3.375, 0.0, 0}, "an entry carries the two figures only");

    // An entry lasts 3600 seconds with the end left out: at 3599.9 it still answers, and the next
    // 0.1 brings a second skills request.
    env.clock.advance(3599.9);
    expect_pair(trader_fees(core::db_path()), skilled, "3599.9 s");
    EXPECT_EQ(esi.count("GET", skills), 1u) << "3599.9 s: still the entry";
    env.clock.advance(0.1);
    expect_pair(trader_fees(core::db_path()), skilled, "3600 s");
    EXPECT_EQ(esi.count("GET", skills), 2u) << "3600 s: read again";

    // No trader at Rens: the untrained 3 and 7.5 are not what trader_fees answers.
    pilots.clear();
    add_pilot(kAna, "Ana", "A");
    save_pilots();
    // Moving to another hub gives a key with no entry. Bob's figures for the first hub are still
    // live and would answer instead.
    test::put_raw_setting("market_hub", R"({"station_id":60004588})");
    const std::pair<double, double> fallback = {kFallbackBrokerPct, kFallbackSalesTaxPct};
    expect_pair(trader_fees(core::db_path()), fallback, "no trader");
    // The null is a stored answer, "no skills to go by", and not a missing entry.
    EXPECT_EQ(cache_entry(60004588), json::value(nullptr));
    // Bob's skills can be read again from here on, but the null entry keeps the fallback in place
    // until its 300 seconds are over.
    add_pilot(kBob, "Bob", "B", "trader");
    save_pilots();
    const size_t asked = esi.requests().size();
    env.clock.advance(299.9);
    expect_pair(trader_fees(core::db_path()), fallback, "299.9 s: the null entry still stands");
    EXPECT_EQ(esi.requests().size(), asked);
    env.clock.advance(0.1);
    expect_pair(trader_fees(core::db_path()), skilled, "300 s: asked again");
}

TEST_F(TraderFeesTest, AStoredEntryIsFinalWhateverItHolds) {
    add_pilot(kBob, "Bob", "B", "trader");
    save_pilots();
    serve_skilled(kBob);
    struct Case {
        std::string entry;
        std::optional<std::pair<double, double>> want;
    };
    // An entry that lacks a figure, holds one as text or isn't an object gives no cached fees,
    // while the whole number 4 is accepted as 4.0.
    const Case cases[] = {
        {R"({"broker_pct":2.25,"sales_tax_pct":4})", std::make_pair(2.25, 4.0)},
        {R"({"broker_pct":"2.25","sales_tax_pct":4})", std::nullopt},
        {R"({"broker_pct":2.25})", std::nullopt},
        {"null", std::nullopt},
        {"[1,2]", std::nullopt},
    };
    for (const Case& c : cases) {
        // Overwrites the same key in each round. The clock stands still here, so the 60 seconds
        // don't run out.
        ASSERT_TRUE(core::ttl_put(core::open_static_cache(), "trader_fees:60003760", json::parse(c.entry), 60));
        auto got = skill_fees_cached(domain::kDefaultTradeHub);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.entry;
        if (got) {
            EXPECT_EQ(got->broker_pct, c.want->first) << c.entry;
            EXPECT_EQ(got->sales_tax_pct, c.want->second) << c.entry;
        }
        // An entry that can't be used leads to the fallback figures and not to a new request, as
        // the empty request list after the loop confirms.
        expect_pair(trader_fees(core::db_path()),
                    c.want.value_or(std::make_pair(kFallbackBrokerPct, kFallbackSalesTaxPct)), c.entry);
    }
    EXPECT_TRUE(esi.requests().empty());

    // The last argument says whether the figures rest on skills. With false, a null replaces the
    // entry and the 2.0 and 3.0 are dropped.
    skill_fees_cache_put(domain::kDefaultTradeHub, 2.0, 3.0, false);
    EXPECT_EQ(cache_entry(60003760), json::value(nullptr)) << "figures that don't rest on skills are not kept";
}

}  // namespace
}  // namespace vantrel::app
