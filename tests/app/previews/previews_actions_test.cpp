// What the previews page's requests store and answer, with no previews thread
// running (as in the console program, and before the desktop's starts): the
// settings form's rules, one preview on or off, the strip order and its lines,
// and the routes' replies.
#include "app/previews/previews_actions.hpp"

#include "app/previews/preview_queue.hpp"
#include "app/previews/preview_settings_store.hpp"
#include "app/previews/preview_shared.hpp"
#include "app/previews/previews_routes.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vantrel::app {
namespace {

using Names = std::vector<std::string>;

// Sends requests through a real router and reads the effect back from the store. The queue and
// shared values are process-wide, so they are reset before the routes are added and again at the
// end, while the temporary home gives each test its own files.
class PreviewsActions : public ::testing::Test {
protected:
    PreviewsActions() {
        reset_preview_queue_for_tests();
        reset_preview_shared_for_tests();
        add_previews_routes(router, screens);
    }
    ~PreviewsActions() override {
        reset_preview_queue_for_tests();
        reset_preview_shared_for_tests();
    }
    // Ids count up from 9001 in the order of the names, so with {"Ann", "Bob"} Bob is 9002. A
    // failed write ends this helper and marks the test failed, but the test itself goes on.
    static void save_pilots(const Names& names) {
        core::CharacterMap pilots;
        int64_t id = 9000;
        for (const auto& n : names) {
            ++id;
            pilots[id] = test::pilot_record(id, n);
        }
        const auto file = core::config()->characters_file;
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(core::write_character_records(file, pilots));
    }
    // "200 {...}" or "303 location".
    std::string post(std::string path, std::string body) {
        const Response r = test::post_form(router, std::move(path), std::move(body));
        if (r.status == 303) return "303 " + std::string(r.headers.get("location").value_or(""));
        return std::to_string(r.status) + " " + r.body;
    }
    // Unlike post, this puts the location in place of the body whenever there is one, whatever the
    // status.
    std::string get(std::string target) {
        const Response r = finish_now(router.dispatch(Request::make("GET", std::move(target))));
        return std::to_string(r.status) + " " + std::string(r.headers.get("location").value_or(r.body));
    }

    test::TempHome home;
    Router router;
    ScreenTable screens;
};

TEST_F(PreviewsActions, TheSettingsFormFollowsItsRules) {
    // One row of the table: the form sent, the exact message expected, and a check on the settings
    // loaded afterwards.
    struct Case {
        std::string_view what;
        FormPairs form;
        std::string_view message;
        std::function<void(const Settings&)> check;
    };
    // Stored anew before every case. The values are picked so that a field the form must keep
    // (width 400, opacity 60) can be told from one it changes, and only_with_eve starts on so that
    // switching it off shows.
    const Settings before = [] {
        Settings s;
        s.keys = {{"Ann", "Ctrl+Alt+1"}, {"Bob", "Ctrl+Alt+2"}};
        s.width = 400;
        s.opacity = 60;
        s.only_with_eve = true;
        return s;
    }();
    constexpr std::string_view kSaved = "Saved. Previews run in the desktop app.";
    // The first two rows expect the settings untouched: one key text that doesn't read stops the
    // whole save, including the good next_key and the check box sent with it.
    const Case cases[] = {
        {"a pilot key of modifiers only stores nothing",
         {{"next_key", "Ctrl+Alt+F7"}, {"key:Ann", "Ctrl+Alt"}, {"enabled", "on"}},
         "Not a key combination: Ctrl+Alt (try Ctrl+Alt+F5 or Ctrl+Shift+1).",
         [&](const Settings& s) { EXPECT_EQ(s, before); }},
        {"every text that doesn't read is named, trimmed, in order",
         {{"key:Zed", " x+yz "}, {"prev_key", "Shift"}, {"next_key", "Ctrl+F30"}},
         "Not a key combination: Ctrl+F30, Shift, x+yz (try Ctrl+Alt+F5 or Ctrl+Shift+1).",
         [&](const Settings& s) { EXPECT_EQ(s, before); }},
        {"an empty next key and no previous key clear both",
         {{"next_key", " "}},
         kSaved,
         [](const Settings& s) {
             EXPECT_EQ(s.next_key, "");
             EXPECT_EQ(s.prev_key, "");
         }},
        {"check boxes are on exactly for \"on\", trimmed",
         {{"enabled", "on "}, {"only_with_eve", "yes"}},
         kSaved,
         [](const Settings& s) {
             // "on " is trimmed and counts as on. "yes" is not "on", so it switches only_with_eve
             // off although it was on before.
             EXPECT_TRUE(s.enabled);
             EXPECT_FALSE(s.only_with_eve);
             EXPECT_FALSE(s.focus_on_open) << "absent is off";
         }},
        {"numbers: letters keep, too wide is held, a plus sign reads, the first one counts",
         {{"width", "abc"}, {"opacity", "+35"}, {"lookout_pct", "50"}, {"lookout_pct", "70"}},
         kSaved,
         [](const Settings& s) {
             // "abc" is no number, so the width stays 400. For the repeated lookout_pct the first
             // value, 50, counts.
             EXPECT_EQ(s.width, 400);
             EXPECT_EQ(s.opacity, 35);
             EXPECT_EQ(s.lookout_pct, 50);
         }},
        {"a width beyond 640, and one beyond 32 bits",
         {{"width", "1000"}, {"opacity", "99999999999"}},
         kSaved,
         [](const Settings& s) {
             // 1000 reads as a number and is held to 640. 99999999999 doesn't fit 32 bits, so it
             // counts as unreadable and the opacity stays 60 instead of going to its upper limit.
             EXPECT_EQ(s.width, 640);
             EXPECT_EQ(s.opacity, 60);
         }},
        {"words are stored normalised",
         {{"layout", "diagonal"}, {"strip_dir", "right"}, {"active_client", " last "}, {"active_colour", "gold"}},
         kSaved,
         [](const Settings& s) {
             // A layout word that isn't known becomes "strip", and " last " loses its spaces.
             EXPECT_EQ(s.layout, "strip");
             EXPECT_EQ(s.strip_dir, "right");
             EXPECT_EQ(s.active_client, "last");
             EXPECT_EQ(s.active_colour, "gold");
         }},
        {"an empty box clears that pilot's key; a pilot without a box keeps hers; the last filled box counts",
         {{"key:Ann", ""}, {"key:Cat", "Alt+3"}, {"key:Cat", "Alt+4"}, {"key:Cat", ""}},
         kSaved,
         [](const Settings& s) {
             // Ann's single empty box removes her key and Bob, with no box, keeps his. Cat's boxes
             // read Alt+3, Alt+4 and empty, and the last one with text wins, the other way round
             // from the numbers above.
             EXPECT_EQ(s.keys, (std::map<std::string, std::string>{{"Bob", "Ctrl+Alt+2"}, {"Cat", "Alt+4"}}));
         }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store_preview_settings(before));
        const ActionOutcome outcome = save_preview_settings(c.form);
        // Works because the success message starts with "Saved" and the refusals start with "Not a
        // key combination".
        EXPECT_EQ(outcome.ok, c.message.starts_with("Saved")) << c.what;
        EXPECT_EQ(outcome.message, c.message) << c.what;
        // Reads from the store again, so a case can't pass on the reply alone.
        c.check(load_preview_settings());
    }
}

TEST_F(PreviewsActions, OnePreviewOnOrOffAndTheStripOrder) {
    // In a form body a plus sign is a space, so the key stored is "client 77".
    EXPECT_EQ(post("/previews/show", "key=client+77&show=0"), R"(200 {"message":"Saved.","ok":true})");
    EXPECT_EQ(post("/previews/show", "key=client+77&show=0"), R"(200 {"message":"Saved.","ok":true})");
    EXPECT_EQ(load_preview_settings().hidden, Names{"client 77"}) << "once, however often";
    // Here "+0" arrives as " 0". The value is not trimmed, so it counts as showing, and Ann is not
    // added to the hidden names.
    EXPECT_EQ(post("/previews/show", "key=Ann&show=+0"), R"(200 {"message":"Saved.","ok":true})");
    EXPECT_EQ(load_preview_settings().hidden, Names{"client 77"}) << "only \"0\" hides";
    EXPECT_EQ(post("/previews/show", "key=client+77&show=1"), R"(200 {"message":"Saved.","ok":true})");
    EXPECT_EQ(load_preview_settings().hidden, Names{});
    EXPECT_EQ(post("/previews/show", "show=0").substr(0, 4), "422 ") << "the key is required";

    // Lines end at \n, one \r before it goes with it, and empty lines are dropped. So "Cat\r\r\n"
    // keeps one \r, "Dan\r" keeps its own because no \n follows, and the spaces around Bob stay.
    EXPECT_EQ(split_names("Ann\r\n\n Bob \nCat\r\r\nDan\r"), (Names{"Ann", " Bob ", "Cat\r", "Dan\r"}));
    EXPECT_EQ(split_names(""), Names{});
    EXPECT_EQ(split_names("\n\r\n"), Names{});

    save_pilots({"Ann", "Bob", "Cat", "Dan"});
    Settings s;
    // Gone has no character, and Ann and Bob are not in the stored order, so the full order to
    // start from is Dan, Cat, Ann, Bob.
    s.order = {"Dan", "Gone", "Cat"};
    ASSERT_TRUE(store_preview_settings(s));
    // The names sent are Bob, Ann and Dan, which hold places 0, 2 and 3 of that order. They are
    // put into those places in the sequence sent, and Cat, not named, stays at 1.
    EXPECT_EQ(post("/previews/order", "names=Bob%0D%0AAnn%0A%0ADan"), R"(200 {"message":"Order saved.","ok":true})");
    EXPECT_EQ(load_preview_settings().order, (Names{"Bob", "Cat", "Ann", "Dan"}))
        << "every character, the named ones in the given sequence in the places they held";
    EXPECT_EQ(post("/previews/order", ""), R"(200 {"message":"Order saved.","ok":true})") << "no names: nothing moves";
    EXPECT_EQ(load_preview_settings().order, (Names{"Bob", "Cat", "Ann", "Dan"}));

    // The order is worked out from the characters file, so a file that can't be parsed must stop
    // the save. The temporary stream closes at the end of this statement, which gets the text onto
    // disk before the next read.
    std::ofstream(core::config()->characters_file, std::ios::trunc) << "{not json";
    // Read directly to get the same error text that the route has to pass on.
    const auto unreadable = core::read_characters_file(core::config()->characters_file);
    ASSERT_FALSE(unreadable);
    EXPECT_EQ(post("/previews/order", "names=Ann"),
              R"(200 {"message":"Couldn't save: )" + unreadable.error().text() + R"(","ok":false})");
    EXPECT_EQ(load_preview_settings().order, (Names{"Bob", "Cat", "Ann", "Dan"})) << "the saved order stays";
}

TEST_F(PreviewsActions, WithoutThePreviewsTheirOwnRoutesSaySoAndTheOthersStillWork) {
    EXPECT_EQ(post("/previews/reset", ""), R"(200 {"message":"Previews only run in the desktop app.","ok":false})");
    EXPECT_EQ(post("/previews/arrange", "monitor=2"), R"(200 {"message":"Previews only run in the desktop app.","ok":false})");
    // A monitor that doesn't read is refused with 422 before the answer about the desktop app.
    // "+2" and "%202" both arrive as " 2", so a leading space is refused as well, and the empty
    // body lacks the field.
    for (std::string_view bad : {"monitor=-1", "monitor=+2", "monitor=%202", "monitor=two", ""})
        EXPECT_EQ(post("/previews/arrange", std::string(bad)).substr(0, 4), "422 ") << bad;
    EXPECT_EQ(post("/previews/focus", "name=Ann"), R"(200 {"message":"That pilot's client is not open.","ok":false})");
    // A literal plus sign has to be sent as %2B, or the key would arrive as "Ctrl Alt".
    EXPECT_EQ(post("/previews/settings", "next_key=Ctrl%2BAlt"),
              R"(200 {"message":"Not a key combination: Ctrl+Alt (try Ctrl+Alt+F5 or Ctrl+Shift+1).","ok":false})");
    EXPECT_EQ(post("/previews/settings", "next_key=Ctrl%2BAlt%2BF7&enabled=on"),
              R"(200 {"message":"Saved. Previews run in the desktop app.","ok":true})");
    EXPECT_EQ(load_preview_settings().next_key, "Ctrl+Alt+F7");

    save_pilots({"Ann", "Bob"});
    EXPECT_EQ(get("/previews/open?name=Bob"), "303 /character/9002");
    EXPECT_EQ(get("/previews/open?name=bob"), "303 /previews") << "case counts";
    EXPECT_EQ(get("/previews/open?name="), "303 /previews");
    EXPECT_EQ(get("/previews/open"), "303 /previews");

    // The menu of a running thread posts its line-up and forgets positions through the queue.
    previews_thread_side::set_thread_id(42);
    // With a thread id set the same request succeeds, though nothing takes the command yet: the
    // reply tells that it was posted, not that it was carried out.
    EXPECT_EQ(post("/previews/arrange", "monitor=2"), R"(200 {"message":"Previews lined up on screen 2.","ok":true})");
    EXPECT_EQ(post("/previews/reset", ""), R"(200 {"message":"Positions forgotten: previews placed again.","ok":true})");
    // Two commands and no kPreviewsSettingsChanged, which a wait would have posted: these routes
    // don't wait, and the requests sent before the id was set left nothing in the queue.
    EXPECT_EQ(previews_thread_side::take_commands(),
              (std::vector<PreviewCommand>{{kPreviewsLineUp, 2}, {kPreviewsForgetPositions, 0}}));
}

}  // namespace
}  // namespace vantrel::app
