/*
 * Checks the list of ships that owned_ship_fits builds from the pilots' ESI assets, and how long
 * that list is reused. SetUp saves three pilots, one of them marked for a new login, and gives the
 * fake ESI a fitted Rifter for each. The tests then move the fake clock, swap replies and count
 * asset requests to tell a kept list from a new read. A tracker scope around a call decides
 * whether an expired list may still be served, and records what the call used.
 */
#include "app/fittings/owned_ships.hpp"

#include "core/esi/request_tracker.hpp"
#include "tests/app/fittings/fittings_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;

constexpr int64_t kAna = 90000001, kBea = 90000002, kCid = 90000003;
constexpr int64_t kStation = 60003760;

class OwnedShipsTest : public FittingsFixture {
protected:
    void SetUp() override {
        FittingsFixture::SetUp();
        add_pilot(kAna, "Ana Pilot");
        add_pilot(kBea, "Bea Pilot");
        // Set before save_pilots: a later change to a pilot takes another save_pilots call to
        // count, as the first test shows.
        add_pilot(kCid, "Cid Pilot").needs_relogin = true;
        save_pilots();
        // kCid gets a ship as well, so reading that pilot by mistake would add a third fit and
        // break the list comparisons.
        for (int64_t id : {kAna, kBea, kCid}) {
            serve_ship(id, kDamageControl);
            // The empty answer leaves the ships unnamed, which is why the expected EFT headers
            // read "[Rifter, ]" with nothing after the comma.
            esi.reply("POST", fmt::format("/characters/{}/assets/names", id), FakeReply::json(200, "[]"));
        }
        esi.reply("POST", "/universe/names",
                  FakeReply::json(200, R"([{"category":"station","id":60003760,"name":"Jita IV - Moon 4"}])"));
    }

    // The pilot's one ship, with `module` in its first low slot.
    void serve_ship(int64_t pilot, int64_t module) {
        // The module's location_id is the ship's item_id, and that link places it in the ship. For
        // kAna the ship is item 90000002 in the station and the module is item 90000003 inside
        // item 90000002.
        esi.reply("GET", fmt::format("/characters/{}/assets", pilot),
                  FakeReply::json(200, fmt::format(R"([{{"item_id":{0},"type_id":587,"location_id":{1},)"
                                                   R"("location_flag":"Hangar","is_singleton":true}},)"
                                                   R"({{"item_id":{2},"type_id":{3},"location_id":{0},)"
                                                   R"("location_flag":"LoSlot0","is_singleton":true}}])",
                                                   pilot + 1, kStation, pilot + 2, module)));
    }
    // A running total: nothing here clears the request log, so expected counts include the reads
    // of earlier steps.
    size_t reads(int64_t pilot) const { return esi.count("GET", fmt::format("/characters/{}/assets", pilot)); }

    static ShipFit ship_of(int64_t pilot, std::string_view name, std::string_view eft) {
        return ShipFit{std::string(name), "", "Jita IV - Moon 4", std::string(eft), pilot, pilot + 1, kRifter, true};
    }
    static ShipFit ana_ship() { return ship_of(kAna, "Ana Pilot", "[Rifter, ]\n\nDamage Control II"); }
    static ShipFit bea_ship() { return ship_of(kBea, "Bea Pilot", "[Rifter, ]\n\nDamage Control II"); }
};

TEST_F(OwnedShipsTest, OneReadServesTenMinutesForTheSamePilots) {
    EXPECT_EQ(owned_ship_fits(*data), (std::vector<ShipFit>{ana_ship(), bea_ship()}));
    EXPECT_EQ(reads(kAna), 1u);
    EXPECT_EQ(reads(kBea), 1u);
    EXPECT_EQ(reads(kCid), 0u);   // to log in again: never read

    // One second short of the ten minutes, so the kept list must still answer.
    clock.advance(599);
    EXPECT_EQ(owned_ship_fits(*data), (std::vector<ShipFit>{ana_ship(), bea_ship()}));
    EXPECT_EQ(reads(kAna) + reads(kBea), 2u);

    // Another set of pilots is another list, read at once.
    pilots.at(kBea).needs_relogin = true;
    save_pilots();
    // The clock still stands at 599 s, so it is the changed set of pilots and not age that causes
    // this read.
    EXPECT_EQ(owned_ship_fits(*data), std::vector<ShipFit>{ana_ship()});
    EXPECT_EQ(reads(kAna), 2u);
    EXPECT_EQ(reads(kBea), 1u);

    // The one-pilot list was read at 599 s and is now exactly 600 s old, which already counts as
    // expired.
    clock.advance(600);
    (void)owned_ship_fits(*data);
    EXPECT_EQ(reads(kAna), 3u);
}

TEST_F(OwnedShipsTest, APilotThatCantBeReadIsLeftOutAndTriedAgainAfterAMinute) {
    esi.reply("GET", fmt::format("/characters/{}/assets", kAna), test::esi_error(403, "Forbidden"));
    EXPECT_EQ(owned_ship_fits(*data), std::vector<ShipFit>{bea_ship()});
    // A list with a pilot missing is kept too, but for a shorter time: at 59 s kBea has still been
    // read just once.
    clock.advance(59);
    EXPECT_EQ(owned_ship_fits(*data), std::vector<ShipFit>{bea_ship()});
    EXPECT_EQ(reads(kBea), 1u);

    serve_ship(kAna, kDamageControl);
    // Now 61 s after the incomplete read. The whole list is built again, so kBea is read a second
    // time although that pilot's first read had worked.
    clock.advance(2);
    EXPECT_EQ(owned_ship_fits(*data), (std::vector<ShipFit>{ana_ship(), bea_ship()}));
    EXPECT_EQ(reads(kBea), 2u);
}

TEST_F(OwnedShipsTest, AnOldListIsServedOnlyToAPageThatAllowsIt) {
    (void)owned_ship_fits(*data);
    clock.advance(601);
    // The key under which a tracker notes the list itself, as opposed to the ESI reads behind it.
    const uint64_t label = core::track_key_fingerprint("owned-ships");

    auto stale_ok = std::make_shared<core::RequestTracker>();
    uint64_t served = 0;
    {
        core::TrackScope scope(core::TrackContext{{stale_ok, core::TrackMode::AllowStale}});
        EXPECT_EQ(owned_ship_fits(*data), (std::vector<ShipFit>{ana_ship(), bea_ship()}));
    }
    // Still the first read: the expired list was handed out as it was, and the tracker was marked
    // stale to say so.
    EXPECT_EQ(reads(kAna), 1u);
    EXPECT_TRUE(stale_ok->stale);
    ASSERT_TRUE(stale_ok->seen.contains(label));
    served = stale_ok->seen.at(label);

    // A page that wants fresh data gets a new read, noted in its own tracker by
    // the pilots' threads.
    serve_ship(kAna, kAfterburner);
    auto fresh = std::make_shared<core::RequestTracker>();
    {
        core::TrackScope scope(core::TrackContext{{fresh, core::TrackMode::DemandFresh}});
        const auto fits = owned_ship_fits(*data);
        ASSERT_EQ(fits.size(), 2u);
        EXPECT_EQ(fits[0].eft, "[Rifter, ]\n\n1MN Afterburner II");
    }
    EXPECT_EQ(reads(kAna), 2u);
    EXPECT_FALSE(fresh->seen.empty());
    // The call that builds the list notes the reads it made, not the list's label. The label shows
    // up when a kept list is served, as with the next tracker.
    EXPECT_FALSE(fresh->seen.contains(label));

    // The list's tag follows its fits.
    auto again = std::make_shared<core::RequestTracker>();
    {
        core::TrackScope scope(core::TrackContext{{again, core::TrackMode::DemandFresh}});
        (void)owned_ship_fits(*data);
    }
    // Demanding fresh data does not force a read: the list was built a moment ago, so it is served
    // as fresh.
    EXPECT_FALSE(again->stale);
    ASSERT_TRUE(again->seen.contains(label));
    // The module changed from a damage control to an afterburner between the two lists, so an
    // equal tag would hide a real change.
    EXPECT_NE(again->seen.at(label), served);
}

TEST_F(OwnedShipsTest, NoCharactersFileMeansNoShips) {
    // SetUp has already written the file, so it has to be removed here. Its absence gives an empty
    // list and no asset request.
    std::filesystem::remove(core::config()->characters_file);
    EXPECT_EQ(owned_ship_fits(*data), std::vector<ShipFit>{});
    EXPECT_EQ(reads(kAna) + reads(kBea), 0u);
}

}  // namespace
}  // namespace vantrel::app
