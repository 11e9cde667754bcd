// The surroundings of the fit finder's tests: the fit editor's fixture (a fresh
// home, ESI on a loopback fake, the caches empty) with fitting data in which a
// frigate's CPU holds four guns, an afterburner needs a skill, hulls share
// parts of their names, and mining hulls of every class carry lasers, strip
// miners, ice harvesters, gas scoops and crystals; and a hull's losses put
// straight into the caches recent_losses reads, so no zKillboard is needed.
#pragma once
#include "app/fittings/fit_cards.hpp"
#include "app/fittings/fit_finder.hpp"
#include "app/fittings/recent_losses.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "app/pagekit/forms.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/gankwatch/killmail_rules.hpp"
#include "tests/app/fit_editor/fit_editor_fixture.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vantrel::app::finder {

inline constexpr int64_t kAna = 90000001, kBea = 90000002, kCid = 90000003;

// Hulls. Two types are named "Griffin"; 9998 is a hull the data doesn't name.
inline constexpr int64_t kRaven = 638, kVexor = 626, kGriffin = 584, kGriffinToo = 99584, kGriffinNavy = 37455;
inline constexpr int64_t kRifterBlueprint = 691, kUnnamedHull = 9998;
inline constexpr int64_t kVenture = 32880, kProspect = 33697, kProcurer = 17480, kHulk = 22544, kSkiff = 22546;
inline constexpr int64_t kOrca = 28606, kRorqual = 28352;
// Modules and charges.
inline constexpr int64_t kGun = 3101;           // 10 tf of CPU: the Rifter holds four
inline constexpr int64_t kPlating = 3201;       // low slot
inline constexpr int64_t kBurner = 3301;        // mid slot, needs kBurnerSkill I
inline constexpr int64_t kBurnerSkill = 3450;
inline constexpr int64_t kStripMiner = 17482;   // 1,200 m³/h
inline constexpr int64_t kModulatedMiner = 17912;   // 1,450 m³/h
inline constexpr int64_t kMinerLaser = 483;     // 600 m³/h
inline constexpr int64_t kIceHarvester = 16278;
inline constexpr int64_t kGasScoop = 25266;
inline constexpr int64_t kMiningDrone = 10246;
inline constexpr int64_t kMoonCrystal = 46365, kVeldsparCrystal = 18066, kMercoxitCrystal = 18036;

// Location flags as killmails number them.
inline constexpr int64_t kCargo = 5, kLow0 = 11, kMid0 = 19, kHigh0 = 27, kDroneBay = 87;

inline std::shared_ptr<const domain::FittingData> finder_data() {
    using namespace test;
    FittingDataBuilder b;
    b.effect(11, 0).effect(12, 0).effect(13, 0).effect(67, 1);
    const std::vector<std::pair<int64_t, double>> tank = {
        {263, 450}, {271, 1}, {274, 1}, {273, 1}, {272, 1}, {265, 350}, {267, 1}, {270, 1}, {269, 1}, {268, 1},
        {9, 300}, {113, 1}, {110, 1}, {109, 1}, {111, 1}, {37, 300}, {4, 1e6}, {70, 3}};
    auto hull = [&](int64_t id, std::string name, int64_t group, std::string group_name, double cpu,
                    std::vector<std::pair<int64_t, double>> own = {}) {
        own.insert(own.end(), tank.begin(), tank.end());
        own.insert(own.end(), {{48, cpu}, {11, 500}, {14, 4}, {13, 3}, {12, 3}, {1137, 3}, {1132, 400}});
        b.type(id, {.name = std::move(name), .group = group, .category = kShipCategory,
                    .group_name = std::move(group_name), .attrs = std::move(own)});
    };
    hull(kRifter, "Rifter", 25, "Frigate", 40);
    hull(kGriffin, "Griffin", 25, "Frigate", 40);
    hull(kGriffinToo, "Griffin", 25, "Frigate", 40);
    hull(kGriffinNavy, "Griffin Navy Issue", 25, "Frigate", 40);
    hull(kVexor, "Vexor", 26, "Cruiser", 300);
    hull(kRaven, "Raven", 27, "Battleship", 600);
    hull(kVenture, "Venture", 25, "Frigate", 200, {{1556, 5000}});
    hull(kProspect, "Prospect", 1283, "Expedition Frigate", 200, {{1556, 10000}});
    hull(kProcurer, "Procurer", 463, "Mining Barge", 300, {{1556, 16000}});
    hull(kHulk, "Hulk", 543, "Exhumer", 300, {{1556, 8500}});
    hull(kSkiff, "Skiff", 543, "Exhumer", 300, {{1556, 15000}});
    hull(kOrca, "Orca", 941, "Industrial Command Ship", 600, {{1556, 50000}});
    hull(kRorqual, "Rorqual", 883, "Capital Industrial Ship", 900);   // no ore hold
    b.type(kRifterBlueprint, {.name = "Rifter Blueprint", .group = 105, .category = 9, .group_name = "Frigate Blueprint"});

    b.type(kGun, {.name = "200mm AutoCannon II", .group = 55, .category = kModuleCategory,
                  .group_name = "Projectile Weapon", .attrs = {{50, 10}, {30, 5}}, .effects = {12}});
    b.type(kPlating, {.name = "200mm Steel Plates II", .group = 329, .category = kModuleCategory,
                      .group_name = "Armor Plate", .attrs = {{50, 1}, {30, 10}}, .effects = {11}});
    b.type(kBurner, {.name = "1MN Afterburner II", .group = 46, .category = kModuleCategory,
                     .group_name = "Propulsion Module", .attrs = {{50, 15}, {30, 10}, {182, kBurnerSkill}, {277, 1}},
                     .effects = {13}});
    b.type(kBurnerSkill, {.name = "Afterburner", .group = 275, .category = kSkillCategory, .group_name = "Navigation",
                          .attrs = {{275, 1}}});
    auto miner = [&](int64_t id, std::string name, int64_t group, std::string group_name, double amount) {
        b.type(id, {.name = std::move(name), .group = group, .category = kModuleCategory,
                    .group_name = std::move(group_name), .attrs = {{73, 36000}, {77, amount}, {50, 5}},
                    .effects = {12, 67}});
    };
    miner(kStripMiner, "Strip Miner I", 464, "Strip Miner", 12);
    miner(kModulatedMiner, "Modulated Strip Miner II", 464, "Strip Miner", 14.5);
    miner(kIceHarvester, "Ice Harvester I", 464, "Strip Miner", 1);
    miner(kMinerLaser, "Miner I", 54, "Mining Laser", 6);
    miner(kGasScoop, "Gas Cloud Scoop I", 737, "Gas Cloud Scoops", 1);
    b.type(kMiningDrone, {.name = "Mining Drone I", .group = 101, .category = kDroneCategory,
                          .group_name = "Mining Drone"});
    b.type(kMoonCrystal, {.name = "Moon Ore Mining Crystal I", .group = 482, .category = kChargeCategory,
                          .group_name = "Mining Crystal"});
    b.type(kVeldsparCrystal, {.name = "Veldspar Mining Crystal I", .group = 482, .category = kChargeCategory,
                              .group_name = "Mining Crystal"});
    b.type(kMercoxitCrystal, {.name = "Mercoxit Mining Crystal I", .group = 663, .category = kChargeCategory,
                              .group_name = "Mercoxit Mining Crystal"});
    return b.build();
}

// One lost ship as zKillboard lists it and its killmail holds it.
struct TestLoss {
    int64_t id = 0;
    int64_t hull = kRifter;   // the victim's hull in the killmail
    bool npc = false;
    double value = 1'000'000;
    std::vector<std::tuple<int64_t, int64_t, int64_t>> items;   // flag, type, quantity
};

inline std::string loss_hash(int64_t id) { return fmt::format("{:x}", id * 7919); }

inline boost::json::value loss_entry(const TestLoss& loss) {
    return boost::json::object{
        {"killmail_id", loss.id},
        {"zkb", boost::json::object{{"hash", loss_hash(loss.id)}, {"npc", loss.npc}, {"totalValue", loss.value}}}};
}

inline boost::json::value loss_killmail(const TestLoss& loss) {
    boost::json::array items;
    for (const auto& [flag, type, quantity] : loss.items)
        items.push_back(boost::json::object{{"item_type_id", type}, {"flag", flag}, {"quantity_destroyed", quantity}});
    // Later ids are later losses.
    return boost::json::object{
        {"killmail_id", loss.id},
        {"killmail_time", fmt::format("2026-12-{:02}T{:02}:{:02}:00Z", 1 + loss.id / 1440 % 28, loss.id / 60 % 24,
                                      loss.id % 60)},
        {"victim", boost::json::object{{"ship_type_id", loss.hull}, {"items", std::move(items)}}}};
}

class FinderFixture : public FitEditorFixture {
protected:
    FittingDataHandle finder = finder_data();

    void SetUp() override {
        FitEditorFixture::SetUp();
        // Nothing here may reach the real killboard: a port nobody listens on.
        env.home().set_env(std::string(kZkillSiteBaseVar), "http://127.0.0.1:1/zkb");
        core::reset_config_for_tests();
        reset_zkill_backoff_for_tests();
        losses_warming.store(false);
    }
    void TearDown() override {
        losses_warming.store(false);
        reset_zkill_backoff_for_tests();
        FitEditorFixture::TearDown();
    }

    // The hull's loss list, and the killmails of all but the `unread` ones.
    static void cache_losses(int64_t hull, std::span<const TestLoss> losses, const std::set<int64_t>& unread = {}) {
        const core::StaticCache cache = core::open_static_cache();
        boost::json::array list;
        std::vector<std::pair<std::string, boost::json::value>> killmails;
        for (const TestLoss& loss : losses) {
            list.push_back(loss_entry(loss));
            if (!unread.contains(loss.id))
                killmails.emplace_back(*domain::killmail_path(loss.id, loss_hash(loss.id)), loss_killmail(loss));
        }
        ASSERT_TRUE(core::ttl_put(cache, fmt::format("zkill:losses:{}", hull), list, 3600));
        ASSERT_TRUE(core::static_put(cache.path, killmails));
    }

    // A signed-in pilot with the trained skills given.
    void add_skilled_pilot(int64_t id, std::string name, std::string_view skills_json = R"({"skills":[]})") {
        add_pilot(id, std::move(name));
        esi.reply("GET", skills_path(id), test::FakeReply::json(200, std::string(skills_json)));
    }

    FinderReply find(QueryMap query) {
        auto got = fit_finder(query, finder);
        EXPECT_TRUE(got) << got.error().text;
        return got ? *got : FinderReply{};
    }
    std::string find_error(QueryMap query) {
        auto got = fit_finder(query, finder);
        return got ? "no error" : got.error().text;
    }
};

// The cards of the panel, each from its opening tag up to the next card's.
inline std::vector<std::string> cards_of(std::string_view html) {
    std::vector<std::string> cards;
    constexpr std::string_view open = "<div class=\"fe-fit\">";
    for (size_t at = html.find(open); at != std::string_view::npos;) {
        const size_t next = html.find(open, at + open.size());
        cards.emplace_back(html.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at));
        at = next;
    }
    return cards;
}

}  // namespace vantrel::app::finder
