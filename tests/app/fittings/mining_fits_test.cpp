/*
 * Caches made-up losses for mining hulls and checks the HTML that render_mining_fits builds from
 * them: which losses fit the asked kind, how cards are sorted and what is said about hulls without
 * one. A hull with a cached list is rendered at once; a hull not read yet makes the reply loading
 * and has a background thread fetch its losses. The second fixture tests that thread against a
 * fake killboard whose answer the test holds back, with losses_warming telling whether the thread
 * is at work.
 */
#include "app/fittings/mining_fits.hpp"

#include "app/gankwatch/killboard_links.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "app/records/settings_values.hpp"
#include "app/server/workers.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/fitting/mining_kinds.hpp"
#include "tests/app/fittings/finder_fixture.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app::finder {
namespace {

namespace json = boost::json;
using test::FakeReply;

constexpr std::string_view kFooter =
    "<p class=\"muted small\">From recent losses on zKillboard. Yields are with the picked pilot's skills, without "
    "fleet boosts, residue or travel.</p>";

class MiningFitsTest : public FinderFixture {
protected:
    void SetUp() override {
        FinderFixture::SetUp();
        // The pilot must be in the characters file before a render, because mining asks for yields
        // with this pilot's skills.
        add_skilled_pilot(kAna, "Ana Pilot");
        save_pilots();
    }
    FinderReply mining(std::string_view kind, std::string_view ship_class) {
        auto got = render_mining_fits(finder, kind, ship_class, "90000001");
        EXPECT_TRUE(got) << got.error().text;
        return got ? *got : FinderReply{};
    }
    // Every hull of the class with a loss list, empty unless given.
    void cache_class(std::string_view ship_class, const std::map<int64_t, std::vector<TestLoss>>& losses) {
        // A hull without a cached list counts as not read yet and would make the reply loading. An
        // empty list says it was read and had no losses, which puts it under "None lately".
        for (int64_t hull : domain::mining_hulls(*finder, ship_class)) {
            auto it = losses.find(hull);
            cache_losses(hull, it == losses.end() ? std::vector<TestLoss>{} : it->second);
        }
    }
};

TEST_F(MiningFitsTest, MoonFitsOfExhumersComeBestYieldFirst) {
    // The Hulk's moon fit yields 1,200 m³/h, the Skiff's 1,450; a plain ore fit
    // and a mercoxit one of the Hulk are other kinds.
    const TestLoss hulk_moon{.id = 10, .hull = kHulk, .value = 300e6,
                             .items = {{kHigh0, kStripMiner, 1}, {kCargo, kMoonCrystal, 2}}};
    const TestLoss hulk_ore{.id = 11, .hull = kHulk, .items = {{kHigh0, kStripMiner, 1}, {kHigh0 + 1, kStripMiner, 1}}};
    // Carries both crystals and yet is listed under mercoxit and not under moon, so the mercoxit
    // crystal decides the kind.
    const TestLoss hulk_mercoxit{.id = 12, .hull = kHulk, .npc = true,
                                 .items = {{kHigh0, kStripMiner, 1}, {kCargo, kMoonCrystal, 1}, {kCargo, kMercoxitCrystal, 1}}};
    const TestLoss skiff_moon{.id = 20, .hull = kSkiff, .npc = true, .value = 500e6,
                              .items = {{kHigh0, kModulatedMiner, 1}, {kCargo, kMoonCrystal, 1}}};
    cache_class("exhumers", {{kHulk, {hulk_moon, hulk_ore, hulk_mercoxit}}, {kSkiff, {skiff_moon}}});

    const FinderReply got = mining("moon", "exhumers");
    EXPECT_FALSE(got.loading);
    const std::vector<std::string> cards = cards_of(got.html);
    ASSERT_EQ(cards.size(), 2u) << got.html;
    EXPECT_NE(cards[0].find("<button data-load=\"loss:22546:20\">"), std::string::npos) << cards[0];
    EXPECT_NE(cards[0].find("<span class=\"n\">Skiff<small><b>1,450 m³/h</b> · hold 15,000 m³</small>"),
              std::string::npos)
        << cards[0];
    EXPECT_NE(cards[0].find("<small>1 loss · 500.00M</small>"), std::string::npos);
    EXPECT_NE(cards[1].find("<span class=\"n\">Hulk<small><b>1,200 m³/h</b> · hold 8,500 m³</small>"),
              std::string::npos)
        << cards[1];
    EXPECT_NE(cards[1].find(fmt::format("href=\"{}/kill/10/\"", killboard_site())), std::string::npos);
    EXPECT_TRUE(got.html.ends_with(std::string(kFooter)));
    EXPECT_EQ(got.html.find("None lately"), std::string::npos);
    EXPECT_EQ(got.html.find("Still reading"), std::string::npos);

    // The Hulk's mercoxit loss is the only mercoxit fit; the Skiff had none lately.
    const FinderReply mercoxit = mining("mercoxit", "exhumers");
    ASSERT_EQ(cards_of(mercoxit.html).size(), 1u);
    EXPECT_NE(mercoxit.html.find("data-load=\"loss:22544:12\""), std::string::npos);
    EXPECT_NE(mercoxit.html.find("<p class=\"muted small\">None lately for: Skiff.</p>" + std::string(kFooter)),
              std::string::npos)
        << mercoxit.html;
}

TEST_F(MiningFitsTest, ACardsTagsShowYieldTankLossesAndSkills) {
    const TestLoss loss{.id = 30, .hull = kVenture, .value = 2'500'000, .items = {{kHigh0, kMinerLaser, 1}, {kMid0, kBurner, 1}}};
    cache_class("frigates", {{kVenture, {loss}}});
    const FinderReply got = mining("ore", "frigates");
    const std::vector<std::string> cards = cards_of(got.html);
    ASSERT_EQ(cards.size(), 1u) << got.html;
    // The wanted text stops at align and the next one starts at the unit, so the align time itself
    // isn't pinned down here.
    const std::string want_tags =
        "<span class=\"n\">Venture<small><b>600 m³/h</b> · hold 5,000 m³</small><small>1,100 EHP · align ";
    EXPECT_NE(cards[0].find(want_tags), std::string::npos) << cards[0];
    EXPECT_NE(cards[0].find(" s</small><small>1 loss · 2.50M</small><small><span class=\"warnc\">needs 1 more "
                            "skill</span></small></span></button>"),
              std::string::npos)
        << cards[0];
    EXPECT_TRUE(got.html.ends_with("<p class=\"muted small\">None lately for: Prospect.</p>" + std::string(kFooter)));

    // Drones that mine nothing on a hull without an ore hold: no yield tag at all.
    cache_class("command",
                {{kRorqual, {{.id = 31, .hull = kRorqual, .items = {{kDroneBay, kMiningDrone, 5}, {kLow0, kPlating, 1}}}}}});
    const std::vector<std::string> rorqual = cards_of(mining("ore", "command").html);
    ASSERT_EQ(rorqual.size(), 1u);
    // EHP follows the name directly, which shows that the tag with yield and hold is left out as a
    // whole, not printed as 0.
    EXPECT_NE(rorqual[0].find("<span class=\"n\">Rorqual<small>1,100 EHP · align "), std::string::npos) << rorqual[0];
}

TEST_F(MiningFitsTest, AtMostTwoFitsOfAHullAndNothingFittedSaysTheKind) {
    // Five ore fits of the Procurer: one to five strip miners.
    std::vector<TestLoss> losses;
    for (int k = 1; k <= 5; ++k) {
        TestLoss l{.id = 100 + k, .hull = kProcurer};
        // Fit k has miners in the k slots from kHigh0 on, so the five fits differ from each other
        // and only the cap per hull brings them down to two cards.
        for (int m = 0; m < k; ++m) l.items.emplace_back(kHigh0 + m, kStripMiner, 1);
        losses.push_back(l);
    }
    cache_class("barges", {{kProcurer, losses}});
    EXPECT_EQ(cards_of(mining("ore", "barges").html).size(), 2u);
    EXPECT_EQ(mining("ice", "barges").html,
              "<p class=\"muted\">No recent losses of these ships were fitted for ice.</p>"
              "<p class=\"muted small\">None lately for: Procurer.</p>" + std::string(kFooter));
    // A kind nobody knows is ore, with its label in lower case.
    cache_class("command", {});
    EXPECT_EQ(mining("copper", "command").html,
              "<p class=\"muted\">No recent losses of these ships were fitted for ore (asteroid belts, anomalies).</p>"
              "<p class=\"muted small\">None lately for: Orca, Rorqual.</p>" + std::string(kFooter));
    // What is stored is the kind in use, ore, and not the unknown word copper; the class is kept
    // as it was passed.
    EXPECT_EQ(settings_get(kFittingMiningKey), json::parse(R"({"kind":"ore","class":"command"})"));
    (void)mining("gas", "All <Ships>");
    EXPECT_EQ(settings_get(kFittingMiningKey), json::parse(R"({"kind":"gas","class":"All <Ships>"})"));
}

TEST_F(MiningFitsTest, ThePilotsSkillsMustBeRead) {
    // Called directly, because the mining helper passes a known pilot and expects success.
    EXPECT_EQ(render_mining_fits(finder, "moon", "barges", "nobody").error().text, "Pick a pilot.");
    // The choice was kept all the same.
    EXPECT_EQ(settings_get(kFittingMiningKey), json::parse(R"({"kind":"moon","class":"barges"})"));
}

// The warm-up reads through zKillboard's fake, which holds its first answer
// until the test lets it go.
class MiningWarmUpTest : public MiningFitsTest {
protected:
    test::HttpFake zkill;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    std::chrono::milliseconds previous_limit{};

    void SetUp() override {
        MiningFitsTest::SetUp();
        // The address of the fake goes in through the environment, so the config has to be reset
        // afterwards to pick it up.
        env.home().set_env(std::string(kZkillSiteBaseVar), zkill.base_url() + "/zkb");
        core::reset_config_for_tests();
        // An attempt may take 10 seconds, longer than the 5 the fake holds an answer at most, so a
        // held read doesn't time out.
        previous_limit = set_zkill_attempt_timeout_for_tests(std::chrono::milliseconds(10'000));
        auto db = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("INSERT INTO meta VALUES ('build', '1'), ('schema', '15');"
                             "INSERT INTO dogma_effects VALUES (12, 'hiPower', 0, '[]');"
                             "INSERT INTO type_info VALUES (17480, 'Procurer', 463, 'Mining Barge', 6, 'Ship', NULL, 1, 1, 1)"));
        // Waiting with a condition means that a release before the request isn't missed; released
        // stays true, so later requests are answered at once. The 5 seconds keep a failed test
        // from hanging.
        zkill.set_fallback([this](const test::FakeRequest&) {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(5), [this] { return released; });
            return FakeReply::json(200, "[]");
        });
    }
    void TearDown() override {
        // The order matters. Releasing lets a held thread finish, and waiting for it keeps it from
        // running on into the torn-down home. The fake is stopped here because its handler uses
        // mutex, changed and released, which are declared after zkill and so are destroyed before
        // it.
        release();
        wait_for_warm_up();
        (void)set_zkill_attempt_timeout_for_tests(previous_limit);
        zkill.stop();
        MiningFitsTest::TearDown();
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // Gives up after 500 rounds of 10 ms, about 5 seconds, without reporting it, so a test that
    // needs the thread to be done must check losses_warming itself.
    static void wait_for_warm_up() {
        for (int i = 0; i < 500 && losses_warming.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
};

TEST_F(MiningWarmUpTest, HullsNotReadYetAreNamedAndOneThreadReadsThem) {
    const std::string reading =
        "<p class=\"warnc small\">Still reading recent losses of Procurer. The list fills in by itself; the first "
        "time takes a few minutes.</p>";
    // The three calls see the same loading reply. losses_warming has to be set before mining
    // returns, and it can't drop back yet because the fake still holds the answer.
    for (int call = 0; call < 3; ++call) {
        const FinderReply got = mining("ore", "barges");
        EXPECT_EQ(got, (FinderReply{reading + std::string(kFooter), true})) << call;
        EXPECT_TRUE(losses_warming.load());
    }
    // The thread is still held on its first read: the calls after the first started none.
    for (int i = 0; i < 500 && zkill.requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    release();
    wait_for_warm_up();
    EXPECT_FALSE(losses_warming.load());
    // Three calls and one request: a second thread would have asked for the same hull again.
    EXPECT_EQ(zkill.count("GET", "/zkb/api/losses/shipTypeID/17480/"), 1u);

    // Read now: nothing lately, and nothing more to warm.
    const FinderReply after = mining("ore", "barges");
    // The empty answer now counts as a list that was read, so Procurer moves from still reading to
    // none lately and loading is false.
    EXPECT_EQ(after, (FinderReply{"<p class=\"muted\">No recent losses of these ships were fitted for ore (asteroid "
                                  "belts, anomalies).</p><p class=\"muted small\">None lately for: Procurer.</p>" +
                                      std::string(kFooter),
                                  false}));
    EXPECT_FALSE(losses_warming.load());
}

}  // namespace
}  // namespace vantrel::app::finder
