// The shared market routes as the pages reach them: /orders/open with its pilot
// choice, access check, one ESI request, clipboard and window raise; the
// type-ahead list; the clipboard fallback with its byte limit.
#include "app/market/market_actions.hpp"

#include "core/sde/universe_db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "platform/clipboard.hpp"
#include "platform/window_raise.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/router_calls.hpp"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

// Sends form posts and page requests through a real router, with the clipboard and window raiser
// replaced by recorders. Tests read what was copied and raised from the two lists, and can set
// clipboard_works to false at any point because the writer looks at it on each call.
class MarketActions : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTestEnv env{esi.base_url()};
    Router router;
    std::vector<std::string> copied;
    std::vector<std::string> raised;
    bool clipboard_works = true;

    void SetUp() override {
        add_market_action_routes(router);
        platform::set_clipboard_writer([this](std::string_view t) {
            // The text is recorded even when the writer then reports failure, so this list shows
            // attempts, not successes.
            copied.emplace_back(t);
            return clipboard_works;
        });
        platform::set_window_raiser([this](std::string_view name) {
            raised.emplace_back(name);
            return true;
        });
        env.home().set_env("DISPLAY", ":0");
    }
    void TearDown() override {
        // Both hooks hold a pointer to this fixture, so they have to be removed before it is
        // destroyed.
        platform::set_clipboard_writer({});
        platform::set_window_raiser({});
        esi.stop();
    }

    // Writes the whole pilot file anew, so a later call replaces the earlier pilots. Records are
    // keyed by id, and of two with the same id the later one wins.
    void save(const std::vector<core::Character>& list) {
        core::CharacterMap pilots;
        for (const auto& c : list) pilots[c.character_id] = c;
        const auto file = core::config()->characters_file;
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(core::write_character_records(file, pilots));
    }
    // An unscoped pilot keeps whatever scopes the base record has. A scoped one gets the window
    // scope next to an unrelated one, so the check has to search the list.
    static core::Character pilot(int64_t id, std::string name, bool scoped, std::string role = "", bool main = false) {
        auto c = test::pilot_record(id, std::move(name), "Main", std::move(role));
        c.main = main;
        if (scoped) c.scopes = {"esi-mail.read_mail.v1", std::string(kOpenWindowScope)};
        return c;
    }

    Response post(std::string path, std::string body) { return test::post_form(router, std::move(path), std::move(body)); }
    Response get(std::string target) { return finish_now(router.dispatch(Request::make("GET", std::move(target)))); }
    static boost::json::value json_of(const Response& r) { return boost::json::parse(r.body); }
};

// A given name must match exactly, so one extra letter finds nobody. Without a name the trader is
// taken first, then the main, and a pilot who is neither isn't used even when alone. A pilot
// without the scope, or one that needs a new login, gets the link to the access page and no ESI
// request is sent.
TEST_F(MarketActions, OpenOrderAnswers) {
    esi.reply("POST", std::string(kOpenWindowPath), test::FakeReply::text(204, ""));
    struct Case {
        std::string label;
        std::vector<core::Character> pilots;
        std::string body;
        std::string want_json;
        size_t esi_requests;
    };
    const std::string grant =
        R"({"copied":false,"href":"/access","label":"EVE access","message":"Bo can open a market window after you grant it on EVE access.","ok":false})";
    const Case cases[] = {
        {"no pilots", {}, "type_id=34", R"({"copied":false,"message":"Unknown character.","ok":false})", 0},
        {"unknown name", {pilot(1, "Ana", true)}, "type_id=34&character=Anna",
         R"({"copied":false,"message":"Unknown character.","ok":false})", 0},
        {"no trader and no main", {pilot(1, "Ana", true)}, "type_id=34",
         R"({"copied":false,"message":"Unknown character.","ok":false})", 0},
        {"without the scope", {pilot(2, "Bo", false, "", true)}, "type_id=34", grant, 0},
        {"needs a new login",
         {[] {
             auto c = pilot(2, "Bo", true, "", true);
             c.needs_relogin = true;
             return c;
         }()},
         "type_id=34", grant, 0},
        {"the trader before the main", {pilot(1, "Ana", true, "", true), pilot(2, "Cy", true, "trader")}, "type_id=34",
         R"({"copied":false,"message":"Opened in Cy's client.","ok":true})", 1},
        {"by name", {pilot(1, "Ana", true, "", true), pilot(2, "Cy", true, "trader")}, "type_id=34&character=Ana",
         R"({"copied":false,"message":"Opened in Ana's client.","ok":true})", 1},
    };
    for (const auto& c : cases) {
        save(c.pilots);
        // Clearing the log makes the request count below belong to this case alone.
        esi.clear_log();
        const Response r = post("/orders/open", c.body);
        EXPECT_EQ(r.status, 200U) << c.label;
        EXPECT_EQ(r.body, c.want_json) << c.label;
        EXPECT_EQ(esi.requests().size(), c.esi_requests) << c.label;
    }
    // None of the bodies has a price, so the clipboard was left alone even where the window
    // opened.
    EXPECT_TRUE(copied.empty());
}

TEST_F(MarketActions, OpenOrderSendsOneRequestAndRaisesTheClient) {
    save({pilot(1, "Ana", true, "trader")});
    esi.reply("POST", std::string(kOpenWindowPath), test::FakeReply::text(204, ""));
    // In a form body a plus sign is a space, so the price arrives as " 12.50 " and has to be
    // trimmed before it is copied.
    const Response r = post("/orders/open", "type_id=34&price=+12.50+");
    EXPECT_EQ(r.body, R"({"copied":true,"message":"Opened in Ana's client.","ok":true})");
    const auto sent = esi.requests_to("POST", kOpenWindowPath);
    ASSERT_EQ(sent.size(), 1U);
    // The type goes into the query and the body is an empty JSON object; the price is not sent to
    // ESI.
    EXPECT_EQ(sent[0].query, "type_id=34");
    EXPECT_EQ(sent[0].body, "{}");
    EXPECT_EQ(sent[0].header("authorization"), "Bearer token-1");
    EXPECT_EQ(copied, (std::vector<std::string>{"12.50"}));
    EXPECT_EQ(raised, (std::vector<std::string>{"Ana"}));
}

TEST_F(MarketActions, OpenOrderFailures) {
    save({pilot(1, "Ana", true, "trader")});
    esi.reply("POST", std::string(kOpenWindowPath), test::FakeReply::json(502, R"({"error":"gateway down"})"));
    // Both steps fail here, and the answer reports them separately: "copied" for the clipboard,
    // "ok" and the message for ESI. The message carries the status, path and reply body, and no
    // window is raised.
    clipboard_works = false;
    const Response r = post("/orders/open", "type_id=34&price=12.50");
    const auto j = json_of(r);
    EXPECT_EQ(j.at("ok"), false);
    EXPECT_EQ(j.at("copied"), false);
    EXPECT_EQ(j.at("message").as_string(),
              "Couldn't open it: EVE's servers have a problem; try again in a few minutes "
              "[502 /ui/openwindow/marketdetails: {\"error\":\"gateway down\"}]");
    EXPECT_FALSE(j.as_object().contains("href"));
    EXPECT_TRUE(raised.empty());

    // A blank price touches no clipboard.
    copied.clear();
    post("/orders/open", "type_id=34&price=+++");
    EXPECT_TRUE(copied.empty());

    // A missing field is refused by the form reader with 422 and plain text, not with the JSON
    // that the route itself answers.
    const Response missing = post("/orders/open", "character=Ana");
    EXPECT_EQ(missing.status, 422U);
    EXPECT_EQ(missing.body, "Failed to deserialize form body: missing field `type_id`");
}

// The limit is 500 bytes, not characters: 125 four-byte characters make exactly 500 and pass,
// while 200 make 800 and fail. Unlike the price in an order, the text is not trimmed.
TEST_F(MarketActions, CopyCountsBytes) {
    struct Case {
        std::string label;
        std::string text;
        bool copies;
    };
    std::string four_byte_125, four_byte_200;
    for (int i = 0; i < 125; ++i) four_byte_125 += "\xF0\x9F\x98\x80";
    four_byte_200 = four_byte_125;
    for (int i = 0; i < 75; ++i) four_byte_200 += "\xF0\x9F\x98\x80";
    const Case cases[] = {
        {"500 ASCII bytes", std::string(500, 'a'), true},
        {"501 ASCII bytes", std::string(501, 'a'), false},
        {"125 four-byte characters", four_byte_125, true},
        {"200 four-byte characters", four_byte_200, false},
        {"blanks are kept", " a ", true},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        copied.clear();
        std::string body = "text=";
        // Percent-encoding each byte brings blanks and multi-byte characters through the form
        // unchanged. The unsigned type matters: a negative char would not print as two hex digits.
        for (unsigned char ch : c.text) body += fmt::format("%{:02X}", ch);
        const Response r = post("/copy", body);
        EXPECT_EQ(r.body, c.copies ? R"({"message":"Copied.","ok":true})" : R"({"message":"Copy failed.","ok":false})")
            << c.label;
        // A refused text must not reach the clipboard writer at all, so the list stays empty.
        EXPECT_EQ(copied, c.copies ? std::vector<std::string>{c.text} : std::vector<std::string>{}) << c.label;
    }
    clipboard_works = false;
    EXPECT_EQ(post("/copy", "text=x").body, R"({"message":"Copy failed.","ok":false})");

    const Response missing = post("/copy", "other=1");
    EXPECT_EQ(missing.status, 422U);
    EXPECT_EQ(missing.body, "Failed to deserialize form body: missing field `text`");
}

TEST_F(MarketActions, TypesWithoutAStarMap) {
    const auto universe = core::universe_db_path();
    // These cover a short query, none at all, a broken percent escape and an ordinary one. They
    // all get an empty list, not an error.
    for (const std::string target : {"/market/types?q=a", "/market/types", "/market/types?q=%%", "/market/types?q=trit"}) {
        const Response r = get(target);
        EXPECT_EQ(r.status, 200U) << target;
        EXPECT_EQ(r.body, R"({"types":[]})") << target;
    }
    // Looking up types must not create the database as a side effect of opening it.
    EXPECT_FALSE(fs::exists(universe));

    fs::create_directories(universe.parent_path());
    // A file that can't be read as a database gives the same empty list, so the type-ahead keeps
    // answering.
    test::write_file(universe, "not a database at all");
    EXPECT_EQ(get("/market/types?q=trit").body, R"({"types":[]})");
}

TEST_F(MarketActions, TypesListsAtMostFifteen) {
    auto db = core::open_universe_db(core::universe_db_path());
    ASSERT_TRUE(db) << db.error().text;
    std::string values;
    // The two-digit numbers make text order and number order agree. The first row gets no comma
    // because the statement below already ends its own row with one.
    for (int i = 1; i <= 20; ++i) values += fmt::format("{}({}, 'Tritanium {:02}', 18, 1)", i == 1 ? "" : ",", i, i);
    ASSERT_TRUE(db->exec("INSERT INTO market_types VALUES (99, 'Tritanium', 18, 1)," + values));
    const auto j = json_of(get("/market/types?q=tritanium"));
    const auto& types = j.at("types").as_array();
    // There are 21 matches, so the limit cuts six. The exact name comes first despite its high id,
    // then 01 to 14 follow, which puts "Tritanium 14" at index 14. The query is in lower case, so
    // matching ignores case.
    ASSERT_EQ(types.size(), 15U);
    EXPECT_EQ(boost::json::serialize(types[0]), R"({"id":99,"name":"Tritanium"})");
    EXPECT_EQ(boost::json::serialize(types[14]), R"({"id":14,"name":"Tritanium 14"})");
}

}  // namespace
}  // namespace vantrel::app
