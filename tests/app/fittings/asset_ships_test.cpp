/*
 * Checks how a pilot's asset list becomes a list of ship fits, first on hand-made assets and then
 * over a fake ESI. find_asset_ships is called directly and must pick out the assembled hulls, the
 * place each finally stands in and what it holds. load_asset_ship_fits runs against HTTP handlers:
 * serve_assets pages the list, serve_names answers for ship names, and SetUp installs the answers
 * for places. Handlers must be in place before the load, since the load sends the requests. The
 * names handler also records its calls, so that batching can be checked afterwards.
 */
#include "app/fittings/asset_ships.hpp"

#include "tests/app/fittings/fittings_fixture.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using domain::AssetItem;
using domain::KillItem;
using test::FakeReply;
using test::FakeRequest;

constexpr int64_t kAna = 90000001;
constexpr int64_t kStation = 60003760;
constexpr int64_t kSystem = 30000142;
constexpr int64_t kLockedStructure = 1035466617946;
constexpr int64_t kOpenStructure = 1040000000001;
constexpr std::string_view kStationName = "Jita IV - Moon 4 - Caldari Navy Assembly Plant";

// The defaults describe one assembled item; singleton false marks a stack or a packaged hull.
// location_type is "item" even for things in a station or in space, so the expected places can't
// be told from that field.
AssetItem asset(int64_t item, int64_t type, int64_t location, std::string flag, int64_t quantity = 1,
                bool singleton = true) {
    return AssetItem{item, type, location, "item", std::move(flag), quantity, false, singleton};
}

// Turns the same rows into the body of an asset page, so one table serves both the direct call and
// the HTTP test.
std::string assets_json(const std::vector<AssetItem>& items) {
    json::array out;
    for (const AssetItem& a : items)
        out.push_back(json::object{{"item_id", a.item_id}, {"type_id", a.type_id}, {"location_id", a.location_id},
                                   {"location_flag", a.location_flag}, {"location_type", a.location_type},
                                   {"quantity", a.quantity}, {"is_singleton", a.is_singleton}});
    return json::serialize(out);
}

// A ship with its fit, a ship in a container in a hangar, ships in space, in
// asset safety and in two structures, a packaged hull and a module.
const std::vector<AssetItem> kFirstPage = {
    asset(1001, kRifter, kStation, "Hangar"),
    asset(1101, kAutocannon, 1001, "HiSlot0"),
    asset(1102, kEmpS, 1001, "HiSlot0", 100, false),   // loaded in the gun
    asset(1103, kWarrior, 1001, "DroneBay", 3, false),
    asset(1104, kContainer, 1001, "Cargo"),
    asset(1105, kEmpS, 1104, "Unlocked", 50, false),   // inside a container inside the ship
    asset(1106, kDamageControl, 1001, "LoSlot0"),
    asset(1107, kAfterburner, 1001, "SpecializedFuelBay"),
};
// The harder places: 1002 is reached through container 2001, and 1004 points to 2004, which is no
// item in the list. With 1001 alone on the first page, a loader that stops there loses all the
// other ships.
const std::vector<AssetItem> kSecondPage = {
    asset(2001, kContainer, kStation, "Hangar"),
    asset(1002, kRifter, 2001, "Unlocked"),
    asset(1201, kWarrior, 1002, "DroneBay", 2, false),
    asset(1202, kEmpS, 1002, "Cargo", 10, false),
    asset(1003, kRifter, kSystem, "AutoFit"),
    asset(1301, kLauncher, 1003, "HiSlot0"),
    asset(1004, kRifter, 2004, "AssetSafety"),
    asset(1005, kRifter, kStation, "Hangar", 1, false),   // packaged
    asset(1006, kRifter, kLockedStructure, "Hangar"),
    asset(1007, kRifter, kOpenStructure, "Hangar"),
    asset(1008, kDamageControl, kStation, "Hangar"),
};

class AssetShipsTest : public FittingsFixture {
protected:
    // Guards names_asked while the names handler appends to it. The tests read the vector without
    // the lock, which is fine only after load_asset_ship_fits has returned.
    mutable std::mutex names_lock;
    std::vector<size_t> names_asked;   // ids per names request, in order

    void SetUp() override {
        FittingsFixture::SetUp();
        add_pilot(kAna, "Ana Pilot");
        save_pilots();
        esi.on("POST", "/universe/names", [](const FakeRequest& r) {
            static const std::map<int64_t, std::string> known = {{kStation, std::string(kStationName)},
                                                                 {kSystem, "Jita"}};
            const json::value asked = json::parse(r.body);
            json::array out;
            for (const json::value& id : asked.as_array()) {
                auto it = known.find(id.as_int64());
                // One unknown id fails the whole request. If 2004 or a structure's id were sent
                // along with kStation, the station would get no name from that request either.
                if (it == known.end()) return test::esi_error(404, "Ensure all IDs are valid before resolving.");
                // The category is "station" for kSystem too, so a ship in space must get the name
                // "Jita" whatever the category says.
                out.push_back(json::object{{"category", "station"}, {"id", it->first}, {"name", it->second}});
            }
            return FakeReply::json(200, json::serialize(out));
        });
        // Structures are named by an endpoint of their own. The 403 has to end up as "Structure
        // (no docking access)" and the 200 as "Tower of Ana".
        esi.reply("GET", fmt::format("/universe/structures/{}", kLockedStructure), test::esi_error(403, "Forbidden"));
        esi.reply("GET", fmt::format("/universe/structures/{}", kOpenStructure),
                  FakeReply::json(200, R"({"name":"Tower of Ana","solar_system_id":30000142})"));
    }

    void serve_assets(std::vector<std::string> pages) {
        const std::string count = std::to_string(pages.size());
        // pages and count are captured by value because the handler is called after this method
        // has returned.
        esi.on("GET", fmt::format("/characters/{}/assets", kAna), [pages, count](const FakeRequest& req) {
            size_t page = 1;
            // A query without a page means page 1. stoul stops at the first character that is no
            // digit, so "page=2&x=1" gives 2.
            if (auto at = req.query.find("page="); at != std::string::npos) page = std::stoul(req.query.substr(at + 5));
            // Page 0 is refused before the lookup, as page - 1 would wrap round on a size_t.
            if (page < 1 || page > pages.size()) return test::esi_error(404, "no such page");
            return FakeReply::json(200, pages[page - 1]).with_header("X-Pages", count);
        });
    }
    // Names each asked id "Ship {id}" unless `answer` says otherwise; the request
    // numbered `failing` (from 1) gets a 500.
    void serve_names(std::function<std::optional<json::value>(int64_t)> answer, size_t failing = 0) {
        esi.on("POST", fmt::format("/characters/{}/assets/names", kAna), [this, answer, failing](const FakeRequest& r) {
            const json::array ids = json::parse(r.body).as_array();
            size_t number = 0;
            {
                std::scoped_lock hold(names_lock);
                names_asked.push_back(ids.size());
                // The request's number is taken under the same lock as the push, so two requests
                // can't both read the later size. A request that is about to fail is counted as
                // well.
                number = names_asked.size();
            }
            // Numbers start at 1, so the default failing = 0 matches no request.
            if (number == failing) return test::esi_error(500, "Internal Server Error");
            json::array out;
            // An id for which answer gives nullopt is missing from the reply. Since answer returns
            // a json::value, a test can also send a name that is no text.
            for (const json::value& id : ids)
                if (auto name = answer(id.as_int64())) out.push_back(json::object{{"item_id", id}, {"name", *name}});
            return FakeReply::json(200, json::serialize(out));
        });
    }
};

TEST_F(AssetShipsTest, ShipsAreFoundWithWhatSitsDirectlyInThem) {
    std::vector<AssetItem> assets = kFirstPage;
    assets.insert(assets.end(), kSecondPage.begin(), kSecondPage.end());
    assets.push_back(asset(900, kRifter, 900, "Hangar"));   // inside itself: the climb stops
    const std::vector<AssetShip> ships = find_asset_ships(assets, *data);
    // Of 1001's contents, the ammunition in HiSlot0 moves to Cargo with its 100 rounds, while the
    // 50 rounds inside container 1104 and the item in SpecializedFuelBay are dropped. Items come
    // ordered by flag, not as listed. Ship 1002 gets kStation, the place of the container around
    // it, and 1004 keeps 2004, where the climb finds no further item. The packaged 1005 and the
    // module 1008 are no ships.
    const std::vector<AssetShip> want = {
        {{}, 900, kRifter, 900},
        {{{"Cargo", kContainer, 1}, {"Cargo", kEmpS, 100}, {"DroneBay", kWarrior, 3}, {"HiSlot0", kAutocannon, 1},
          {"LoSlot0", kDamageControl, 1}},
         1001, kRifter, kStation},
        {{{"Cargo", kEmpS, 10}, {"DroneBay", kWarrior, 2}}, 1002, kRifter, kStation},
        {{{"HiSlot0", kLauncher, 1}}, 1003, kRifter, kSystem},
        {{}, 1004, kRifter, 2004},
        {{}, 1006, kRifter, kLockedStructure},
        {{}, 1007, kRifter, kOpenStructure},
    };
    EXPECT_EQ(ships, want);
}

TEST_F(AssetShipsTest, ShipsSortByHullThenItemId) {
    const std::vector<AssetItem> assets = {
        asset(5, kRifter, kStation, "Hangar"), asset(3, 588, kStation, "Hangar"), asset(4, kRifter, kStation, "Hangar"),
        asset(7, 586, kStation, "Hangar"), asset(6, kEmpS, 5, "LoSlot2", 9, false)};
    auto hulls = test::FittingDataBuilder()
                     .type(kRifter, {.name = "Rifter", .group = 25, .category = test::kShipCategory})
                     .type(588, {.name = "Breacher", .group = 25, .category = test::kShipCategory})
                     .type(586, {.name = "Probe", .group = 25, .category = test::kShipCategory})
                     .type(kEmpS, {.name = "EMP S", .group = 83, .category = test::kChargeCategory})
                     .build();
    std::vector<std::pair<int64_t, int64_t>> order;
    for (const AssetShip& s : find_asset_ships(assets, *hulls)) order.emplace_back(s.type_id, s.item_id);
    // The hull's type number decides, not its name: Breacher would come first by name but is last
    // as 588. Equal hulls go by item id, so 4 precedes 5 although the input has them the other way
    // round.
    EXPECT_EQ(order, (std::vector<std::pair<int64_t, int64_t>>{{586, 7}, {kRifter, 4}, {kRifter, 5}, {588, 3}}));
    // Index 2 is ship 5. Its charge lies in a low slot and still counts as Cargo, with all 9
    // pieces.
    EXPECT_EQ(find_asset_ships(assets, *hulls)[2].items, (std::vector<KillItem>{{"Cargo", kEmpS, 9}}));
}

TEST_F(AssetShipsTest, APilotsShipsComeWithTheirNamesPlacesAndFits) {
    serve_assets({assets_json(kFirstPage), assets_json(kSecondPage)});
    // Only 1001 and 1006 end up with a name. "None", an empty text, the number 7 and, for 1004, no
    // entry at all must each give an empty name and not fail the load.
    serve_names([](int64_t id) -> std::optional<json::value> {
        switch (id) {
            case 1001: return json::value("Ana's <Rifter>");
            case 1002: return json::value("None");
            case 1003: return json::value("");
            case 1006: return json::value("Locked One");
            case 1007: return json::value(7);
            default: return std::nullopt;
        }
    });
    const auto fits = load_asset_ship_fits(*data, pilots.at(kAna));
    ASSERT_TRUE(fits);
    auto ship = [](std::string name, std::string_view place, std::string eft, int64_t item, bool fitted) {
        return ShipFit{"Ana Pilot", std::move(name), std::string(place), std::move(eft), kAna, item, kRifter, fitted};
    };
    // The last value, fitted, needs something in a slot: 1003 has it with one launcher, 1002 with
    // just drones and cargo doesn't. The 100 rounds show twice in 1001's text, as the gun's charge
    // and as a cargo line. The "<" in its name stays unescaped.
    const std::vector<ShipFit> want = {
        ship("Ana's <Rifter>", kStationName,
             "[Rifter, Ana's <Rifter>]\n\nDamage Control II\n\n200mm AutoCannon II, EMP S\n\nWarrior II x3\n\n"
             "Large Secure Container x1\nEMP S x100",
             1001, true),
        ship("", kStationName, "[Rifter, ]\n\nWarrior II x2\n\nEMP S x10", 1002, false),
        ship("", "Jita", "[Rifter, ]\n\nLight Missile Launcher II", 1003, true),
        ship("", "Asset safety", "[Rifter, ]", 1004, false),
        ship("Locked One", "Structure (no docking access)", "[Rifter, Locked One]", 1006, false),
        ship("", "Tower of Ana", "[Rifter, ]", 1007, false),
    };
    EXPECT_EQ(*fits, want);
    // One request with six ids: 1001 to 1004, 1006 and 1007. Containers and the packaged hull are
    // not asked about.
    EXPECT_EQ(names_asked, (std::vector<size_t>{6}));
    EXPECT_EQ(esi.count("GET", fmt::format("/characters/{}/assets", kAna)), 2u);
}

TEST_F(AssetShipsTest, NamesAreAskedAThousandAtATimeAndAFailedRequestLeavesItsShipsNameless) {
    std::vector<AssetItem> hangar;
    for (int64_t i = 0; i < 2500; ++i) hangar.push_back(asset(10'000 + i, kRifter, kStation, "Hangar"));
    serve_assets({assets_json(hangar)});
    // The second request to arrive fails. The load must still succeed and go on to the third.
    serve_names([](int64_t id) { return std::optional<json::value>(fmt::format("Ship {}", id)); }, 2);
    const auto fits = load_asset_ship_fits(*data, pilots.at(kAna));
    ASSERT_TRUE(fits);
    ASSERT_EQ(fits->size(), 2500u);
    EXPECT_EQ(names_asked, (std::vector<size_t>{1000, 1000, 500}));
    for (size_t i = 0; i < fits->size(); ++i) {
        // Ships are sorted by item id and the ids rise with i, so index i belongs to request i /
        // 1000 + 1. Indexes 1000 to 1999 therefore fall in the failed one.
        const bool named = i < 1000 || i >= 2000;
        const ShipFit& f = (*fits)[i];
        ASSERT_EQ(f.item_id, 10'000 + static_cast<int64_t>(i));
        ASSERT_EQ(f.name, named ? fmt::format("Ship {}", f.item_id) : "") << i;
        ASSERT_EQ(f.eft, named ? fmt::format("[Rifter, Ship {}]", f.item_id) : "[Rifter, ]") << i;
    }
}

TEST_F(AssetShipsTest, NoListWhenThePilotOrItsAssetsCantBeRead) {
    esi.reply("GET", fmt::format("/characters/{}/assets", kAna), test::esi_error(403, "Forbidden"));
    EXPECT_EQ(load_asset_ship_fits(*data, pilots.at(kAna)), std::nullopt);

    // A pilot the characters file doesn't hold gets no client at all.
    const core::Character stranger = test::pilot_record(90000099, "Stranger");
    EXPECT_EQ(load_asset_ship_fits(*data, stranger), std::nullopt);
    // The count of zero shows that the load gave up before sending anything, not that a request
    // failed.
    EXPECT_EQ(esi.count("GET", "/characters/90000099/assets"), 0u);

    // A list that is no array holds no ships.
    esi.reply("GET", fmt::format("/characters/{}/assets", kAna), FakeReply::json(200, R"({"assets":[]})"));
    // An engaged but empty list differs from the nullopt above: the assets were answered, there
    // are just no ships in them.
    EXPECT_EQ(load_asset_ship_fits(*data, pilots.at(kAna)), std::vector<ShipFit>{});
}

}  // namespace
}  // namespace vantrel::app
