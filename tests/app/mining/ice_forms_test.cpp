/*
 * Posts the ice belt forms and checks two things: the note in the redirect and what was stored.
 * Settings and timers are separate forms with separate stored values, and a timer's return time is
 * its finish time plus the respawn time. A fixed clock makes the times in the notes exact.
 */
#include "app/mining/ice_forms.hpp"

#include "app/mining/ice_watch.hpp"
#include "app/mining/mining_routes.hpp"
#include "app/mining/mining_screen.hpp"
#include "app/server/jobs.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/market_universe.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::app {
namespace {

TEST(BeltNameClean, TrimsDropsControlsAndCutsWholeCharacters) {
    struct Case {
        std::string in, want;
    };
    // Text with nothing left after cleaning becomes "Ice belt". The limit is 40 characters, not
    // bytes: 39 x's and one two-byte é stay whole at 41 bytes. The two bytes C2 85 are a single
    // control character and go together. Markup is kept as typed. The literals are split because a
    // hex escape would swallow the letter after it.
    const Case cases[] = {
        {"  Belt 7 ", "Belt 7"},
        {"", "Ice belt"},
        {" \t ", "Ice belt"},
        {"\x01\x7F", "Ice belt"},
        {"a\nb\x1b" "c\xC2\x85" "d", "abcd"},
        {std::string(45, 'x'), std::string(40, 'x')},
        {std::string(39, 'x') + "éé", std::string(39, 'x') + "é"},
        {"<b>Ice</b>", "<b>Ice</b>"},
    };
    for (const auto& c : cases) EXPECT_EQ(belt_name_clean(c.in), c.want) << c.in;
}

class IceForms : public ::testing::Test {
protected:
    test::TempHome home;
    // 2023-11-14 22:13:20 UTC.
    test::FakePageClock clock{1'700'000'000.0};
    Router router;
    ScreenTable screens;

    IceForms() {
        router.set_state(std::make_shared<ServerState>());
        add_mining_routes(router, screens);
    }
    // The job's work and the page section are held outside the fixture, so they are emptied before
    // the router and screens are destroyed.
    ~IceForms() override {
        set_job_work("ice-watch", {});
        set_mining_ice_section({});
    }
    // A refusal redirects with 303 just like a success; the difference is in the returned
    // location, where a refusal carries bad=1.
    std::string post(std::string_view path, std::string body) {
        auto r = test::post_form(router, std::string(path), std::move(body));
        EXPECT_EQ(static_cast<int>(r.status), 303) << body;
        return std::string(r.headers.get("location").value_or(""));
    }
};

TEST_F(IceForms, SettingsAreCheckedInOrderAndStoredWhole) {
    struct Case {
        std::string body, location;
        std::optional<std::string> stored;
    };
    // "4,5" is 4.5 hours and is stored as 270 minutes. The empty body goes back to 300 minutes
    // instead of keeping 270, and a missing warn means off, as does "On" with a capital. "inf" and
    // "nan" pass as numbers and fail the range, while "0x5" is no number. A plus in a form body is
    // a blank, so "+14" is read as 14, but %2B is a real plus sign with no digits.
    const Case cases[] = {
        {"respawn_h=4%2C5&warn=on&lead_min=15",
         "/mining?note=Belts%20back%204%20h%2030%20min%20after%20finished%3B%20alert%2015%20min%20before%2C%20with%20sound.",
         R"({"lead_min":15,"respawn_min":270,"warn":true})"},
        {"", "/mining?note=Belts%20back%205%20h%20after%20finished%3B%20alerts%20off.",
         R"({"lead_min":15,"respawn_min":300,"warn":false})"},
        {"respawn_h=abc", "/mining?note=Respawn%20time%20must%20be%20a%20number%20of%20hours.&bad=1", std::nullopt},
        {"respawn_h=", "/mining?note=Respawn%20time%20must%20be%20a%20number%20of%20hours.&bad=1", std::nullopt},
        {"respawn_h=0x5", "/mining?note=Respawn%20time%20must%20be%20a%20number%20of%20hours.&bad=1", std::nullopt},
        {"respawn_h=0.1", "/mining?note=Respawn%20time%3A%2010%20min%20to%2024%20h.&bad=1", std::nullopt},
        {"respawn_h=25", "/mining?note=Respawn%20time%3A%2010%20min%20to%2024%20h.&bad=1", std::nullopt},
        {"respawn_h=inf", "/mining?note=Respawn%20time%3A%2010%20min%20to%2024%20h.&bad=1", std::nullopt},
        {"respawn_h=nan", "/mining?note=Respawn%20time%3A%2010%20min%20to%2024%20h.&bad=1", std::nullopt},
        {"respawn_h=1e300", "/mining?note=Respawn%20time%3A%2010%20min%20to%2024%20h.&bad=1", std::nullopt},
        {"respawn_h=1&lead_min=", "/mining?note=Minutes%20must%20be%20a%20number.&bad=1", std::nullopt},
        {"respawn_h=1&lead_min=%2B", "/mining?note=Minutes%20must%20be%20a%20number.&bad=1", std::nullopt},
        {"respawn_h=1&lead_min=1%202", "/mining?note=Minutes%20must%20be%20a%20number.&bad=1", std::nullopt},
        {"respawn_h=1&lead_min=99999999999999999999", "/mining?note=Minutes%20must%20be%20a%20number.&bad=1",
         std::nullopt},
        {"respawn_h=1&lead_min=60", "/mining?note=Minutes%20ahead%3A%201%20to%2059.&bad=1", std::nullopt},
        {"respawn_h=1&lead_min=0&warn=off", "/mining?note=Minutes%20ahead%3A%201%20to%2059.&bad=1", std::nullopt},
        {"respawn_h=0.25&lead_min=+14&warn=On", "/mining?note=Belts%20back%2015%20min%20after%20finished%3B%20alerts%20off.",
         R"({"lead_min":14,"respawn_min":15,"warn":false})"},
    };
    // The value the last accepted row stored. A refused row must leave exactly this behind, not a
    // half-changed setting.
    std::optional<std::string> last;
    for (const auto& c : cases) {
        EXPECT_EQ(post("/mining/ice", c.body), c.location) << c.body;
        if (c.stored) last = c.stored;
        EXPECT_EQ(test::raw_setting(kIceWatchKey), last) << c.body;
    }
}

TEST_F(IceForms, TimersStartRestartAndGo) {
    // Gives the system id 30000142 its name, Jita, for the notes.
    test::write_market_universe();
    // Default respawn: 5 h. 22:13 now, so back at 03:13.
    EXPECT_EQ(post("/mining/ice/timer", "action=start&system_id=30000142"),
              "/mining?note=Jita%3A%20belt%20back%20at%2003%3A13%20EVE%20%285%20h%20after%20it%20finished%29.");
    // Starting again for the same system replaces its timer. Finished 60 minutes ago means back an
    // hour sooner, 02:13 instead of 03:13.
    EXPECT_EQ(post("/mining/ice/timer", "action=start&system_id=30000142&ago=60"),
              "/mining?note=Jita%3A%20belt%20back%20at%2002%3A13%20EVE%20%285%20h%20after%20it%20finished%29.");
    ASSERT_EQ(ice_timers_load().size(), 1u);
    // The timer keeps when the belt was finished, not when it comes back.
    EXPECT_EQ(ice_timers_load()[0].done_at, 1'700'000'000.0 - 3600);

    // With system id 0 the typed name stands for the belt, and an empty one becomes "Ice belt".
    EXPECT_EQ(post("/mining/ice/timer", "system_id=0&name=%3Cb%3E"),
              "/mining?note=%3Cb%3E%3A%20belt%20back%20at%2003%3A13%20EVE%20%285%20h%20after%20it%20finished%29.");
    EXPECT_EQ(post("/mining/ice/timer", "system_id=0&name="),
              "/mining?note=Ice%20belt%3A%20belt%20back%20at%2003%3A13%20EVE%20%285%20h%20after%20it%20finished%29.");
    // Names are matched without regard to case, and the new spelling is the one shown. Left are
    // Jita, the belt named <b> and this one.
    EXPECT_EQ(post("/mining/ice/timer", "system_id=0&name=ICE+BELT&ago=1"),
              "/mining?note=ICE%20BELT%3A%20belt%20back%20at%2003%3A12%20EVE%20%285%20h%20after%20it%20finished%29.");
    EXPECT_EQ(ice_timers_load().size(), 3u) << "the typed name in capitals replaced the Ice belt";

    struct Refusal {
        std::string body, location;
    };
    // The upper limit follows the respawn time: with 300 minutes, a belt finished 300 minutes ago
    // would be back already, so 299 is the most. The last row cancels a timer that was not
    // started.
    const Refusal refusals[] = {
        {"system_id=", "/mining?note=Pick%20a%20system.&bad=1"},
        {"system_id=x", "/mining?note=Pick%20a%20system.&bad=1"},
        {"system_id=30000142&ago=x", "/mining?note=Minutes%20ago%20must%20be%20a%20number.&bad=1"},
        {"system_id=30000142&ago=300", "/mining?note=Minutes%20ago%3A%200%20to%20299.&bad=1"},
        {"system_id=30000142&ago=-1", "/mining?note=Minutes%20ago%3A%200%20to%20299.&bad=1"},
        {"action=cancel&system_id=30000144", "/mining?note=That%20timer%20was%20already%20gone.&bad=1"},
    };
    // Compared as raw text, so a refusal that merely rewrote the timers differently would show
    // too.
    const auto before = test::raw_setting(kIceWatchStateKey);
    for (const auto& r : refusals) EXPECT_EQ(post("/mining/ice/timer", r.body), r.location) << r.body;
    EXPECT_EQ(test::raw_setting(kIceWatchStateKey), before);

    // Cancelling finds ICE BELT by its lower-case name, and the note repeats the name as typed.
    // The same request again is refused, since the timer is gone, and two timers remain.
    EXPECT_EQ(post("/mining/ice/timer", "action=cancel&system_id=0&name=ice+belt"),
              "/mining?note=Timer%20for%20ice%20belt%20removed.");
    EXPECT_EQ(post("/mining/ice/timer", "action=cancel&system_id=0&name=ice+belt"),
              "/mining?note=That%20timer%20was%20already%20gone.&bad=1");
    EXPECT_EQ(ice_timers_load().size(), 2u);
}

}  // namespace
}  // namespace vantrel::app
