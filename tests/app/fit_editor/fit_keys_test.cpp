/*
 * Follows the keys by which the editor opens a fit, from the key's text to the fit text and its
 * owner. A saved key leads to a pilot's fittings on ESI, a ship key to the assets of the known
 * pilots, and a loss key to zKillboard's losses and their killmails. All of these are loopback
 * fakes, and their request counts show what was answered from a cache. Time moves only through the
 * fixture's clock, which makes the five minutes of the fittings cache exact.
 */
#include "app/fit_editor/fit_keys.hpp"

#include "app/gankwatch/zkill_client.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/config.hpp"
#include "tests/app/fit_editor/fit_editor_fixture.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace vantrel::app {
namespace {

using test::FakeReply;

constexpr int64_t kAna = 90000001, kBea = 90000002;
// Too large for 32 bits, so an id cut short on the way would not be found. serve_ship gives the
// gun the next id up, which is why Bea's ship is placed 10 further on.
constexpr int64_t kShipItem = 1000000000001;

// One fitting whose id is written 7.0, then fitting 7, then one whose hull the
// data doesn't know and one without an id.
constexpr std::string_view kAnaFittings = R"([
 {"fitting_id":7.0,"name":"Decoy","ship_type_id":587,"items":[{"flag":"LoSlot0","type_id":3201,"quantity":1}]},
 {"fitting_id":7,"name":"Brawler","ship_type_id":587,"items":[{"flag":"HiSlot0","type_id":3101,"quantity":1}]},
 {"fitting_id":8,"name":"Lost","ship_type_id":123456,"items":[]},
 {"name":"No id","ship_type_id":587,"items":[]}])";

constexpr std::string_view kBrawler = "[Rifter, Brawler]\n\n200mm AutoCannon II";
constexpr std::string_view kPopular = "[Rifter, Popular fit]\n\n200mm AutoCannon II";

// Sets up one pilot whose fittings can be read and one whose fittings are refused, with a fake
// zKillboard beside the ESI fake.
class FitKeysTest : public FitEditorFixture {
protected:
    test::HttpFake zkill;
    std::chrono::milliseconds previous_limit{};

    void SetUp() override {
        FitEditorFixture::SetUp();
        add_pilot(kAna, "Ana Pilot");
        add_pilot(kBea, "Bea Pilot");
        save_pilots();
        esi.reply("GET", fittings_path(kAna), FakeReply::json(200, std::string(kAnaFittings)));
        esi.reply("GET", fittings_path(kBea), test::esi_error(403, "Forbidden"));

        env.home().set_env(std::string(kZkillSiteBaseVar), zkill.base_url() + "/zkb");
        // Comes after the new address is set, so that a configuration read before can't keep the
        // old one in use.
        core::reset_config_for_tests();
        reset_zkill_backoff_for_tests();
        // The limit is shared beyond this test; the former value is kept so that TearDown can put
        // it back.
        previous_limit = set_zkill_attempt_timeout_for_tests(std::chrono::milliseconds(400));
        // Two Rifter losses, one to players and one to NPCs, each killmail with a gun.
        zkill.reply("GET", "/zkb/api/losses/shipTypeID/587/",
                    FakeReply::json(200, R"([{"killmail_id":1001,"zkb":{"hash":"a1","npc":false}},)"
                                         R"({"killmail_id":2001,"zkb":{"hash":"b2","npc":true}}])"));
        // Answers whatever has no reply of its own. Both killmails get the same ship and gun with
        // only the id differing, so the two losses amount to the same fit. Any other path gets a
        // 404, since sscanf then reads no number.
        esi.set_fallback([](const test::FakeRequest& r) {
            int64_t id = 0;
            if (std::sscanf(r.path.c_str(), "/killmails/%ld/", &id) != 1) return test::esi_error(404, "not found");
            return FakeReply::json(200, fmt::format(R"({{"killmail_id":{},"killmail_time":"2025-03-01T12:00:00Z",)"
                                                    R"("victim":{{"ship_type_id":587,"items":[)"
                                                    R"({{"item_type_id":3101,"flag":27,"quantity_destroyed":1}}]}}}})",
                                                    id));
        });
    }
    void TearDown() override {
        (void)set_zkill_attempt_timeout_for_tests(previous_limit);
        reset_zkill_backoff_for_tests();
        zkill.stop();
        FitEditorFixture::TearDown();
    }

    static std::string fittings_path(int64_t pilot) { return fmt::format("/characters/{}/fittings", pilot); }
    size_t fitting_reads(int64_t pilot) const { return esi.count("GET", fittings_path(pilot)); }

    FitByKey opened(std::string_view key) {
        auto got = fit_text_for_key(*data, key);
        // The error is read only when the check fails, because the macro evaluates the streamed
        // text on failure alone. The empty FitByKey afterwards lets the test go on to its other
        // checks.
        EXPECT_TRUE(got) << key << ": " << got.error().text;
        return got ? *got : FitByKey{};
    }
    // Returns a word no refusal uses when the key did open, so the comparison fails with a
    // readable reason.
    std::string refusal(std::string_view key) {
        auto got = fit_text_for_key(*data, key);
        return got ? "opened" : got.error().text;
    }
};

TEST_F(FitKeysTest, AMalformedKeyIsGoneWithoutAskingAnyone) {
    // The keys cover missing parts, ids that aren't whole numbers, an unknown kind, a kind in the
    // wrong case and a missing colon. Twenty nines don't fit in 64 bits and count as malformed
    // rather than being cut down. A space before the number is refused, although a plus sign is
    // accepted further below.
    const std::string_view keys[] = {
        "", "saved", "saved:", "saved:90000001", "saved:90000001:", "saved::7", "saved:x:7", "saved:90000001:7.0",
        "saved: 90000001:7", "saved:+:7", "saved:99999999999999999999:7", "Saved:90000001:7", "ship", "ship:",
        "ship:abc", "ship:1e3", "loss", "loss:587", "loss:587:", "loss:587:x", "fit:90000001:7", "saved90000001:7",
    };
    for (std::string_view key : keys) EXPECT_EQ(refusal(key), kFitGoneText) << "'" << key << "'";
    // The refusal has to come from the key's text alone; a request here would mean that a broken
    // key costs network traffic.
    EXPECT_TRUE(esi.requests().empty());
    EXPECT_TRUE(zkill.requests().empty());
}

TEST_F(FitKeysTest, ASavedKeyOpensTheFittingWhoseIdIsThatInteger) {
    struct Case {
        std::string_view key;
        std::string_view want;   // the fit text, or the refusal
    };
    const Case cases[] = {
        {"saved:90000001:7", kBrawler},            // not the 7.0 before it
        {"saved:+90000001:+7", kBrawler},
        {"saved:90000001:7:more:text", kBrawler},  // parts past the fitting id are not read
        {"saved:90000001:8", kFitGoneText},        // a hull without a name makes no fit text
        {"saved:90000001:9", kFitGoneText},
        {"saved:90000001:0", kFitGoneText},        // the fitting without an id
    };
    for (const Case& c : cases) {
        auto got = fit_text_for_key(*data, c.key);
        if (c.want == kFitGoneText) {
            EXPECT_EQ(got ? "opened" : got.error().text, kFitGoneText) << c.key;
        } else {
            // Compares the owner along with the text: the fit belongs to the pilot named in the
            // key.
            EXPECT_EQ(got, (FitByKey{std::string(c.want), kAna})) << c.key;
        }
    }
    // Refused fittings count too: all six keys, found or not, share the one list.
    EXPECT_EQ(fitting_reads(kAna), 1u) << "one read serves them all";

    EXPECT_EQ(refusal("saved:90000002:7"),
              "EVE doesn't allow this pilot to see that [403 /characters/90000002/fittings: Forbidden]");
    auto absent = core::esi_client_for_character(90000009);
    ASSERT_FALSE(absent);
    // The pilot isn't in the characters file, so the expected text is taken from the client's own
    // error instead of being written out a second time.
    EXPECT_EQ(refusal("saved:90000009:7"), core::esi_error_text(absent.error()));
}

TEST_F(FitKeysTest, SavedFittingsAreReadOnceInFiveMinutes) {
    EXPECT_EQ(opened("saved:90000001:7").text, kBrawler);
    // 299.9 seconds is still inside the limit; the 0.1 added below makes it exactly 300, which
    // already counts as old.
    clock.advance(299.9);
    EXPECT_EQ(opened("saved:90000001:7").text, kBrawler);
    EXPECT_EQ(fitting_reads(kAna), 1u);

    clock.advance(0.1);
    // An answer that isn't a list is a successful read of no fittings, so unlike a failure it is
    // kept.
    esi.reply("GET", fittings_path(kAna), FakeReply::json(200, R"({"not":"a list"})"));
    EXPECT_EQ(fetch_saved_fittings_cached(kAna), std::vector<boost::json::value>{});
    EXPECT_EQ(fitting_reads(kAna), 2u) << "300 seconds old";
    EXPECT_EQ(refusal("saved:90000001:7"), kFitGoneText);

    // A failed read is not kept: the empty list stays until it is old.
    clock.advance(300);
    esi.reply("GET", fittings_path(kAna), test::esi_error(403, "Forbidden"));
    EXPECT_FALSE(fetch_saved_fittings_cached(kAna));
    esi.reply("GET", fittings_path(kAna), FakeReply::json(200, std::string(kAnaFittings)));
    EXPECT_EQ(opened("saved:90000001:7").text, kBrawler);
    // The four reads are the first one, the answer that was no list, the 403 and the good one
    // after it. The clock stands still between the last two, so a remembered failure would have
    // left the count at 3. The refused key in the middle adds none because the empty list served
    // it.
    EXPECT_EQ(fitting_reads(kAna), 4u);
}

TEST_F(FitKeysTest, AShipKeyOpensTheOwnedShipWithItsPilot) {
    serve_ship(kAna, kShipItem, kRifter, kAutocannon);
    serve_ship(kBea, kShipItem + 10, kRifter, kOtherGun);
    // The key holds no pilot, so the owner has to be found among the pilots' assets. ESI has no
    // name for the ship here, which leaves the part after the comma empty.
    EXPECT_EQ(opened(fmt::format("ship:{}", kShipItem)),
              (FitByKey{"[Rifter, ]\n\n200mm AutoCannon II", kAna}));
    EXPECT_EQ(opened(fmt::format("ship:+{}:tail", kShipItem + 10)),
              (FitByKey{"[Rifter, ]\n\nLight Neutron Blaster I", kBea}));
    EXPECT_EQ(refusal(fmt::format("ship:{}", kShipItem + 1)), kFitGoneText) << "the gun is no ship";
}

TEST_F(FitKeysTest, ALossKeyOpensAPopularFitOfTheHullWithoutOwner) {
    // Loss 2001 is the one to NPCs and 1001 the one to players; both lists are searched, and the
    // fit has no owner because it belongs to no pilot here.
    EXPECT_EQ(opened("loss:587:2001"), (FitByKey{std::string(kPopular), std::nullopt})) << "from the second list";
    EXPECT_EQ(zkill.count("GET", "/zkb/api/losses/shipTypeID/587/"), 1u)
        << "the cached list wasn't there, so the losses were read from the network";
    EXPECT_EQ(opened("loss:587:1001:x"), (FitByKey{std::string(kPopular), std::nullopt})) << "from the first list";
    EXPECT_EQ(refusal("loss:587:3001"), kFitGoneText);
    EXPECT_EQ(zkill.count("GET", "/zkb/api/losses/shipTypeID/587/"), 1u) << "later keys find it cached";

    // A failed read must stay distinct from a loss that isn't there, so zKillboard's error is
    // shown instead of the text for a fit that is gone.
    zkill.reply("GET", "/zkb/api/losses/shipTypeID/588/", test::esi_error(500, "down"));
    EXPECT_EQ(refusal("loss:588:1001"), "zKillboard: zKillboard answered 500") << "the losses' own text";
}

}  // namespace
}  // namespace vantrel::app
