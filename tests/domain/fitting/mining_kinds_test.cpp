/*
 * Checks how ids from a fitting catalogue are sorted into mining kinds and hull classes.
 * mining_data builds a small catalogue whose names, groups and categories overlap, so a rule that
 * reads the wrong one gives a wrong answer. The tests on modules, hulls and losses build it afresh
 * and run a table of cases over it, while the test on words needs no data. The kind of a word and
 * the kind of a loss are both indexes, the latter into kMiningKinds.
 */
#include "domain/fitting/mining_kinds.hpp"

#include "tests/support/fitting_data_builder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

using test::kChargeCategory;
using test::kDroneCategory;
using test::kModuleCategory;
using test::kShipCategory;

constexpr int64_t kVenture = 32880, kProspect = 33697, kProcurer = 17480, kHulk = 22544, kSkiff = 22546;
constexpr int64_t kOrca = 28606, kRorqual = 28352, kRifter = 587, kVentureBlueprint = 32881, kVentureMark = 99999;
constexpr int64_t kStrip = 17482, kIce = 16278, kMiner = 483, kCitizen = 55001, kFrequency = 55002;
constexpr int64_t kDrone = 10246, kIceDrone = 43681, kScoop = 25266, kHarvester = 25540;
constexpr int64_t kMoonCrystal = 46365, kVeldspar = 18066, kMercoxit = 18036, kGun = 3101;

// The strip miner and the ice harvester share group 464, and the moon and Veldspar crystals share
// group 482, so the name has to tell them apart. Changing a name here can change the kinds the
// tests expect.
std::shared_ptr<const FittingData> mining_data() {
    test::FittingDataBuilder b;
    auto ship = [&](int64_t id, std::string name, int64_t group, std::string group_name) {
        b.type(id, {.name = std::move(name), .group = group, .category = kShipCategory, .group_name = std::move(group_name)});
    };
    ship(kVenture, "Venture", 25, "Frigate");
    ship(kProspect, "Prospect", 1283, "Expedition Frigate");
    ship(kProcurer, "Procurer", 463, "Mining Barge");
    ship(kSkiff, "Skiff", 543, "Exhumer");
    ship(kHulk, "Hulk", 543, "Exhumer");
    ship(kOrca, "Orca", 941, "Industrial Command Ship");
    ship(kRorqual, "Rorqual", 883, "Capital Industrial Ship");
    ship(kRifter, "Rifter", 25, "Frigate");
    // Has the Venture's name and the Prospect's group, but category 9 instead of kShipCategory. It
    // must stay out of the frigates, so name and group are not enough without the category.
    b.type(kVentureBlueprint, {.name = "Venture", .group = 1283, .category = 9, .group_name = "Expedition Frigate"});
    // An exhumer without a name is no hull the finder can offer.
    b.type(kVentureMark, {.group = 543, .category = kShipCategory, .group_name = "Exhumer"});
    auto item = [&](int64_t id, std::string name, int64_t group, std::string group_name, int64_t category) {
        b.type(id, {.name = std::move(name), .group = group, .category = category, .group_name = std::move(group_name)});
    };
    item(kStrip, "Strip Miner I", 464, "Strip Miner", kModuleCategory);
    item(kIce, "Ice Harvester I", 464, "Strip Miner", kModuleCategory);
    item(kMiner, "Miner I", 54, "Mining Laser", kModuleCategory);
    item(kCitizen, "Civilian ice Miner", 56, "Citizen Mining Laser", kModuleCategory);
    item(kFrequency, "Ice Frequency Laser", 57, "Frequency Mining Laser", kModuleCategory);
    item(kDrone, "Mining Drone I", 101, "Mining Drone", kDroneCategory);
    item(kIceDrone, "Ice Harvesting Drone I", 101, "Mining Drone", kDroneCategory);
    item(kScoop, "Gas Cloud Scoop I", 737, "Gas Cloud Scoops", kModuleCategory);
    item(kHarvester, "Gas Cloud Harvester I", 4138, "Gas Cloud Harvesters", kModuleCategory);
    item(kMoonCrystal, "Moon Ore Mining Crystal I", 482, "Mining Crystal", kChargeCategory);
    item(kVeldspar, "Veldspar Mining Crystal I", 482, "Mining Crystal", kChargeCategory);
    item(kMercoxit, "Mercoxit Mining Crystal I", 663, "Mercoxit Mining Crystal", kChargeCategory);
    item(kGun, "200mm AutoCannon II", 55, "Projectile Weapon", kModuleCategory);
    return b.build();
}

// A capital letter, a leading space, an unknown word and an empty word give no kind; nothing is
// trimmed or folded to lower case.
TEST(MiningKindsTest, KindWordsMatchExactly) {
    struct Case {
        std::string word;
        std::optional<size_t> want;
    };
    for (const Case& c : std::vector<Case>{{"ore", kOreMining},
                                           {"moon", kMoonMining},
                                           {"ice", kIceMining},
                                           {"gas", kGasMining},
                                           {"mercoxit", kMercoxitMining},
                                           {"Moon", std::nullopt},
                                           {" ice", std::nullopt},
                                           {"copper", std::nullopt},
                                           {"", std::nullopt}})
        EXPECT_EQ(mining_kind_from_word(c.word), c.want) << c.word;
}

// Modules, drones and crystals go through the same call. A plain ore crystal such as kVeldspar has
// no kind of its own, and 424242, which the catalogue lacks, gives nothing instead of failing.
TEST(MiningKindsTest, ModulesMineByTheirGroup) {
    const auto data = mining_data();
    using K = ModuleMiningKind;
    struct Case {
        int64_t type;
        std::optional<K> want;
    };
    for (const Case& c : std::vector<Case>{{kStrip, K::Ore},
                                           {kIce, K::Ice},
                                           {kMiner, K::Ore},
                                           {kCitizen, K::Ore},   // "ice" in lower case is not "Ice"
                                           {kFrequency, K::Ice},
                                           {kDrone, K::Ore},
                                           {kIceDrone, K::Ice},
                                           {kScoop, K::Gas},
                                           {kHarvester, K::Gas},
                                           {kMoonCrystal, K::MoonCrystal},
                                           {kVeldspar, std::nullopt},
                                           {kMercoxit, K::MercoxitCrystal},
                                           {kGun, std::nullopt},
                                           {424242, std::nullopt}})
        EXPECT_EQ(module_mining_kind(*data, c.type), c.want) << c.type;
}

// The order is by name, not by id: Prospect (33697) comes before Venture (32880). A class word in
// the wrong case gives an empty list.
TEST(MiningKindsTest, ClassesHoldTheirHullsSortedByName) {
    const auto data = mining_data();
    struct Case {
        std::string ship_class;
        std::vector<int64_t> want;
    };
    for (const Case& c : std::vector<Case>{
             {"frigates", {kProspect, kVenture}},   // the Venture whatever its group
             {"barges", {kProcurer}},
             {"exhumers", {kHulk, kSkiff}},
             {"command", {kOrca, kRorqual}},
             {"all", {kHulk, kOrca, kProcurer, kProspect, kRorqual, kSkiff, kVenture}},
             {"Exhumers", {}},
             {"", {}}})
        EXPECT_EQ(mining_hulls(*data, c.ship_class), c.want) << c.ship_class;
    // This check accepts the exhumer without a name, which the list above leaves out, so a hull
    // can match a class and still be missing from mining_hulls.
    EXPECT_TRUE(mining_class_matches(*data, kVentureMark, "exhumers"));
    // The Rifter shares group 25 with the Venture, so that group alone doesn't make a mining
    // frigate.
    EXPECT_FALSE(mining_class_matches(*data, kRifter, "frigates"));
}

// Fitted modules and drones in the bay settle whether a loss mined at all; crystals in cargo only
// turn ore into moon or mercoxit. A strip miner and a moon crystal both in cargo match nothing,
// while the same crystal beside a fitted strip miner means moon mining. Where kinds meet, gas
// beats ice, ice beats ore and mercoxit beats moon.
TEST(MiningKindsTest, ALossMinedWhatItsFittedModulesMine) {
    const auto data = mining_data();
    struct Case {
        std::string what;
        std::vector<KillItem> items;
        std::optional<size_t> kind;   // nothing: matches no kind
    };
    // The slot name makes it count as fitted; the same type under "Cargo" does not count.
    const KillItem strip{"HiSlot0", kStrip, 1};
    for (const Case& c : std::vector<Case>{
             {"strip miner", {strip}, kOreMining},
             {"moon crystal in cargo", {{"Cargo", kMoonCrystal, 2}, strip}, kMoonMining},
             {"mercoxit over moon", {{"Cargo", kMoonCrystal, 2}, {"Cargo", kMercoxit, 1}, strip}, kMercoxitMining},
             {"other crystals are ore", {{"Cargo", kVeldspar, 2}, strip}, kOreMining},
             {"strip miner only in cargo", {{"Cargo", kStrip, 1}, {"Cargo", kMoonCrystal, 1}}, std::nullopt},
             {"crystals alone", {{"Cargo", kMercoxit, 1}}, std::nullopt},
             {"ice", {{"HiSlot1", kIce, 1}, strip}, kIceMining},
             {"gas over ice", {{"HiSlot0", kIce, 1}, {"HiSlot1", kScoop, 1}}, kGasMining},
             {"gas in cargo", {{"Cargo", kScoop, 1}, {"HiSlot0", kIce, 1}}, kIceMining},
             {"drones", {{"DroneBay", kDrone, 5}}, kOreMining},
             {"guns", {{"HiSlot0", kGun, 1}}, std::nullopt},
             {"nothing", {}, std::nullopt}}) {
        const KillFit loss{.items = c.items, .ship_type_id = kHulk};
        // Asking about every kind shows that the wanted one matches and the others don't. An empty
        // c.kind equals no index, so such a loss must be refused for the whole range.
        for (size_t k = 0; k < kMiningKinds.size(); ++k)
            EXPECT_EQ(mining_kind_of_loss(*data, loss, k), c.kind == k) << c.what << " as " << kMiningKinds[k].word;
    }
}

}  // namespace
}  // namespace vantrel::domain
