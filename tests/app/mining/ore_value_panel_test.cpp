/*
 * Drives the ore value form from both ends: bodies are posted through a router and the redirect
 * and stored JSON are compared, or raw JSON is put under the setting key and read back or rendered
 * as the panel. The setting under kOreValueSettingKey is the state that joins the two halves, and
 * it lives on from one case to the next within a test. For that reason the order of the cases
 * matters, and the checks for an absent setting come before the first write. The texts for a
 * single ore's basis need no setting and are compared directly.
 */
#include "app/mining/ore_value_panel.hpp"

#include "app/mining/mining_routes.hpp"
#include "app/mining/mining_screen.hpp"
#include "app/mining/ore_values.hpp"
#include "app/server/jobs.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/router_calls.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrel::app {
namespace {

using domain::OreBasis;
using domain::OreBasisKind;

class OreValuePanel : public ::testing::Test {
protected:
    // Declared first, so the temporary home exists before the router and screens are built and is
    // removed after them.
    test::TempHome home;
    Router router;
    ScreenTable screens;

    OreValuePanel() {
        router.set_state(std::make_shared<ServerState>());
        add_mining_routes(router, screens);
    }
    // Both calls go to free functions, not to members of the fixture, so what they hold could
    // outlast a test. Empty values replace it while the router and the screen table still exist,
    // because a destructor's body runs before the members are destroyed.
    ~OreValuePanel() override {
        set_job_work("ice-watch", {});
        set_mining_ice_section({});
    }
    // Returns void because ASSERT_TRUE needs that; a failure ends this helper but not the test
    // that called it. The ampersand in the first name lets the select list show its escaping.
    void pilots() {
        core::CharacterMap map;
        map[91000001] = test::pilot_record(91000001, "Ann & Co");
        map[91000002] = test::pilot_record(91000002, "Bo");
        ASSERT_TRUE(core::write_character_records(core::config()->characters_file, map));
    }
};

// In the order the checks run: the tax, the pilot, compress, then the three lists.
TEST_F(OreValuePanel, TheFormIsCheckedInOrderAndStoredWhole) {
    // The three list fields with valid values. There is no leading ampersand, so each body that
    // appends this adds its own.
    constexpr std::string_view kOk = "refinery=npc&rig=none&space=high";
    struct Case {
        std::string body;
        std::string location;
        // No value means the post must be refused and leave the setting as it was.
        std::optional<std::string> stored;
    };
    const std::string updated = "/mining?note=Ore%20values%20updated.";
    // A plus sign in a form body decodes to a space, so "1+0" is "1 0" and no number, while
    // "+91000002" is trimmed and accepted. "nan" and "inf" do parse and fail at the range check
    // instead. A decimal comma counts: "2%2C5" is "2,5" and is stored as 2.5. A missing or blank
    // tax passes as 0. A pilot that isn't a whole number within int64_t becomes 0 and isn't
    // refused; 9223372036854775808 is one too large.
    const Case cases[] = {
        {"tax_pct=abc&" + std::string(kOk), "/mining?note=The%20tax%20must%20be%20a%20number.&bad=1", std::nullopt},
        {"tax_pct=0x10&" + std::string(kOk), "/mining?note=The%20tax%20must%20be%20a%20number.&bad=1", std::nullopt},
        {"tax_pct=1+0&" + std::string(kOk), "/mining?note=The%20tax%20must%20be%20a%20number.&bad=1", std::nullopt},
        {"tax_pct=101&" + std::string(kOk), "/mining?note=The%20tax%20must%20be%20between%200%20and%20100%25.&bad=1",
         std::nullopt},
        {"tax_pct=-1&" + std::string(kOk), "/mining?note=The%20tax%20must%20be%20between%200%20and%20100%25.&bad=1",
         std::nullopt},
        {"tax_pct=nan&" + std::string(kOk), "/mining?note=The%20tax%20must%20be%20between%200%20and%20100%25.&bad=1",
         std::nullopt},
        {"tax_pct=inf&refinery=bad", "/mining?note=The%20tax%20must%20be%20between%200%20and%20100%25.&bad=1",
         std::nullopt},
        {"tax_pct=5&rig=none&space=high", "/mining?note=Pick%20a%20refinery%20from%20the%20list.&bad=1", std::nullopt},
        {"tax_pct=5&refinery=NPC&rig=none&space=high", "/mining?note=Pick%20a%20refinery%20from%20the%20list.&bad=1",
         std::nullopt},
        {"refinery=npc&rig=t3&space=high", "/mining?note=Pick%20a%20rig%20from%20the%20list.&bad=1", std::nullopt},
        {"refinery=npc&rig=t1&space=wh", "/mining?note=Pick%20a%20space%20from%20the%20list.&bad=1", std::nullopt},
        {"tax_pct=2%2C5&pilot=x&compress=1&" + std::string(kOk), updated,
         R"({"compress":true,"pilot":0,"refinery":"npc","rig":"none","space":"high","tax_pct":2.5})"},
        {"tax_pct=&pilot=+91000002&" + std::string(kOk), updated,
         R"({"compress":false,"pilot":91000002,"refinery":"npc","rig":"none","space":"high","tax_pct":0.0})"},
        // The first of a repeated field counts; a blank compress is off.
        {"tax_pct=+1e1&tax_pct=x&compress=+&refinery=+tatara+&refinery=x&rig=t2&space=null&pilot=-", updated,
         R"({"compress":false,"pilot":0,"refinery":"tatara","rig":"t2","space":"null","tax_pct":10.0})"},
        {"tax_pct=100&pilot=9223372036854775808&compress=on&" + std::string(kOk), updated,
         R"({"compress":true,"pilot":0,"refinery":"npc","rig":"none","space":"high","tax_pct":100.0})"},
    };
    // Holds what the setting should be after each post. The refused bodies stand first, so each of
    // them must leave no setting at all, and the accepted ones then replace one another.
    std::optional<std::string> last;
    for (const auto& c : cases) {
        auto r = test::post_form(router, "/mining/value", c.body);
        EXPECT_EQ(static_cast<int>(r.status), 303) << c.body;
        EXPECT_EQ(r.headers.get("location").value_or(""), c.location) << c.body;
        if (c.stored) last = c.stored;
        EXPECT_EQ(test::raw_setting(kOreValueSettingKey), last) << c.body;
    }
    // What was stored reads back as it was saved.
    const auto read = ore_value_settings_load();
    // These are the values of the last case: the tax of 100 sits on the upper bound and the pilot
    // that overflowed has become 0.
    EXPECT_EQ(read, (domain::OreValueSettings{"npc", "none", "high", 100, 0, true}));
}

// A member of the wrong type falls back on its own and leaves its neighbours alone; text that
// isn't a JSON object gives the defaults for everything.
TEST_F(OreValuePanel, SettingsReadMemberByMemberWithDefaults) {
    struct Case {
        std::optional<std::string_view> stored;
        domain::OreValueSettings want;
    };
    // With the rig given as 7, only the rig returns to "none". A tax in quotes, a pilot of 5.0 and
    // a compress of 1 are each the wrong JSON type. 18446744073709551615 is the largest unsigned
    // 64-bit number and doesn't fit a signed pilot id, so it reads as 0 while the 2.5 beside it is
    // kept.
    const Case cases[] = {
        {std::nullopt, {}},
        {"not json", {}},
        {"[1]", {}},
        {R"({"refinery":"athanor","rig":7,"space":"low","tax_pct":3,"pilot":5,"compress":false})",
         {"athanor", "none", "low", 3, 5, false}},
        {R"({"tax_pct":"3","pilot":5.0,"compress":1})", {}},
        {R"({"pilot":18446744073709551615,"tax_pct":2.5})", {"none", "none", "null", 2.5, 0, true}},
    };
    for (const auto& c : cases) {
        // The case without a setting must stay first: nothing here removes a setting once an
        // earlier case has written it.
        if (c.stored) test::put_raw_setting(kOreValueSettingKey, *c.stored);
        EXPECT_EQ(ore_value_settings_load(), c.want) << c.stored.value_or("(none)");
    }
}

TEST_F(OreValuePanel, BasisTexts) {
    struct Case {
        OreBasis basis;
        std::string want;
    };
    // The yield is a fraction shown as a percentage with one decimal, so 0.7253 becomes 72.5%. The
    // pilot's name lands inside a title attribute, which is why its quotes must be escaped as well
    // as its ampersand.
    const Case cases[] = {
        {{OreBasisKind::Raw, 0, {}}, "Raw"},
        {{OreBasisKind::Compressed, 0, {}}, "Compressed"},
        {{OreBasisKind::Reprocessed, 0.7253, "Ann & \"Co\""},
         R"(<span title="Ann &amp; &quot;Co&quot; reprocesses it at this yield, before the refinery's tax">Reprocessed 72.5%</span>)"},
        {{OreBasisKind::Reprocessed, 0.5, "Bo"},
         R"(<span title="Bo reprocesses it at this yield, before the refinery's tax">Reprocessed 50.0%</span>)"},
        {{OreBasisKind::Average, 0, {}},
         R"(<span title="Nobody buys it at your trade hub: CCP's average price">Average price</span>)"},
    };
    for (const auto& c : cases) EXPECT_EQ(render_ore_value_basis(c.basis), c.want);
}

TEST_F(OreValuePanel, PanelShowsTheStoredChoices) {
    // No setting, no pilots: the defaults and the one pilot option.
    std::string html = render_ore_value_page();
    EXPECT_EQ(html,
              R"(<details class="panel"><summary><b>How you sell your ore</b><span class="muted small" style="margin-left:8px">sold compressed</span></summary>)"
              R"(<div class="body"><form method="post" action="/mining/value" class="settings-form">)"
              R"(<label>Refinery <select name="refinery"><option value="none" selected>I don't reprocess</option><option value="npc">NPC station</option><option value="athanor">Athanor</option><option value="tatara">Tatara</option></select></label>)"
              R"(<label title="Reprocessing rig for this kind of ore; structures only">Rig <select name="rig"><option value="none" selected>None</option><option value="t1">Tech I</option><option value="t2">Tech II</option></select></label>)"
              R"(<label title="Rigs do more in low-sec and null-sec">Space <select name="space"><option value="high">High-sec</option><option value="low">Low-sec</option><option value="null" selected>Null-sec / wormhole</option></select></label>)"
              R"(<label title="From the reprocessing window in game">Refinery tax (%) <input type="number" name="tax_pct" value="0" min="0" max="100" step="0.01"></label>)"
              R"(<label>Who reprocesses <select name="pilot"><option value="0" selected>Best pilot for each ore</option></select></label>)"
              R"(<label class="check"><input type="checkbox" name="compress" value="1" checked> I can compress ore</label>)"
              R"(<button class="btn">Save</button></form><p class="muted small">Each ore counts at whichever pays most at your trade hub's buy orders after sales tax. The yield comes from the pilot's trained skills and reprocessing implant, so it goes up by itself when a skill finishes.</p></div></details>)");

    // Written only now, because the markup above expects a list without pilots.
    pilots();
    struct Case {
        std::string_view stored, summary, tax;
    };
    // The summary follows from two choices: whether a refinery is set and whether compressing is
    // on. A refinery outside the list is kept on loading and shows up with an empty name. The tax
    // is written without padding or an exponent: 9 and not 9.0, 0.00001 and not 1e-05.
    const Case cases[] = {
        {R"({"refinery":"none","compress":false,"rig":"t2","tax_pct":9})", "sold raw", "9"},
        {R"({"refinery":"npc","tax_pct":2.5,"pilot":91000002})", "best of raw, compressed, or reprocessed (NPC station)",
         "2.5"},
        {R"({"refinery":"tatara","compress":false,"tax_pct":0.00001})", "best of raw or reprocessed (Tatara)",
         "0.00001"},
        {R"({"refinery":"other"})", "best of raw, compressed, or reprocessed ()", "0"},
    };
    for (const auto& c : cases) {
        test::put_raw_setting(kOreValueSettingKey, c.stored);
        html = render_ore_value_page();
        // The text is matched together with the tags around it, so "sold raw" can't be satisfied
        // by part of a longer summary.
        EXPECT_NE(html.find(std::string("style=\"margin-left:8px\">") + std::string(c.summary) + "</span>"),
                  std::string::npos)
            << c.stored;
        EXPECT_NE(html.find(std::string("name=\"tax_pct\" value=\"") + std::string(c.tax) + "\""), std::string::npos)
            << c.stored;
    }
    // The setting is replaced whole, so the other members return to their defaults and only the
    // pilot differs. The selected mark has to move from option 0 to Bo.
    test::put_raw_setting(kOreValueSettingKey, R"({"pilot":91000002})");
    EXPECT_NE(render_ore_value_page().find(
                  R"(<select name="pilot"><option value="0">Best pilot for each ore</option><option value="91000001">Ann &amp; Co</option><option value="91000002" selected>Bo</option></select>)"),
              std::string::npos);
}

}  // namespace
}  // namespace vantrel::app
