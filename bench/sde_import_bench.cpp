// The static-data import and build on a synthetic SDE of the real one's size and
// shape (50,000 types, over 500,000 dogma attribute entries, 70,000 planets),
// each against its floor in the same run:
//   importers            vs unzipping and JSON-parsing the same members (target: within 2x)
//   build_universe_db    vs a bare prepared-insert loop of the same rows (target: within 1.5x)
// Peak memory (getrusage, with the high-water mark reset before each case) is
// reported per case. The summary at the end prints the two ratios.
#include "core/sde/sde_import_map.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/sde_fixture.hpp"

#include <benchmark/benchmark.h>
#include <boost/json/parser.hpp>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace vantrel;
using namespace vantrel::core;

constexpr int kTypes = 50'000;
constexpr int kPlanets = 70'000;
// System ids run from 30000001 to 30008400. Gates, planets and stations are placed by this count,
// so each of them refers to a system that exists.
constexpr int kSystems = 8'400;

// A small deterministic generator, so every run reads the same data.
struct Rng {
    // The state must not be zero: shifting and xoring zero gives zero again, and each draw would
    // return the same value.
    uint64_t s = 0x9E3779B97F4A7C15ull;
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // Both ends are included: range(0, 6) takes the remainder by 7. It needs lo no greater than
    // hi, as hi = lo - 1 would divide by zero.
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
    // Moves in a million steps from lo and never reaches hi: real(0, 5000) gives multiples of
    // 0.005 up to 4999.995.
    double real(double lo, double hi) { return lo + (hi - lo) * static_cast<double>(next() % 1'000'000) / 1e6; }
    bool chance(int percent) { return range(1, 100) <= percent; }
};

const char* const kLangs[] = {"de", "en", "es", "fr", "ja", "ko", "ru", "zh"};
const char* const kWords[] = {"hull", "shield", "capacitor", "frigate", "missile", "drone", "armor", "sensor",
                              "warp", "laser", "turret", "cargo", "pilot", "station", "mining", "thermal"};

std::string words(Rng& r, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += kWords[r.next() % std::size(kWords)];
    }
    return out;
}

// Builds a JSON object with one text per language, English with its own length. The base goes in
// unescaped, so it must hold no quotes or backslashes. A space follows the base even when no words
// are asked for.
std::string localized(Rng& r, std::string_view base, int en_words, int other_words) {
    std::string out = "{";
    for (size_t i = 0; i < std::size(kLangs); ++i) {
        if (i) out += ',';
        bool en = std::string_view(kLangs[i]) == "en";
        out += fmt::format(R"("{}":"{} {}")", kLangs[i], base, words(r, en ? en_words : other_words));
    }
    return out + "}";
}

// A member written to a file as it is generated, so the generator holds little.
class MemberFile {
public:
    // path_ is built from the member name_, not from the parameter, which has been moved from by
    // then. This works because name_ is declared before path_ and so is initialized first.
    MemberFile(const fs::path& dir, std::string name) : name_(std::move(name)), path_(dir / name_) {
        out_.open(path_, std::ios::binary | std::ios::trunc);
    }
    void line(std::string_view text) {
        buf_ += text;
        buf_ += '\n';
        // Lines collect in memory until they pass 1 MiB and then go out in one write, so a large
        // member costs few writes and little memory.
        if (buf_.size() > (1 << 20)) flush();
    }
    void flush() {
        out_.write(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        buf_.clear();
    }
    // Writes what is left in the buffer and closes the file, so its size on disk is final when the
    // caller measures and zips it. The result pairs the name inside the archive with the path on
    // disk. No line may follow this call.
    std::pair<std::string, fs::path> done() {
        flush();
        out_.close();
        return {name_, path_};
    }

private:
    std::string name_;
    fs::path path_;
    std::ofstream out_;
    std::string buf_;
};

struct Category {
    int id;
    const char* name;
    // A share relative to the sum of all weights, not a fixed number of groups.
    int weight;
};
// The weights add up to 100, so each one reads as a percentage of the groups. The sum is still
// computed in generate, so an entry can be added without rebalancing the others.
const Category kCategories[] = {
    {2, "Celestial", 3}, {4, "Material", 3}, {6, "Ship", 8}, {7, "Module", 25}, {8, "Charge", 10},
    {9, "Blueprint", 12}, {11, "Entity", 22}, {16, "Skill", 1}, {17, "Commodity", 6}, {18, "Drone", 2},
    {20, "Implant", 2}, {22, "Deployable", 1}, {25, "Asteroid", 2}, {32, "Subsystem", 1}, {43, "Planetary Commodities", 1},
    {65, "Structure", 1}};

struct Generated {
    fs::path dir;
    fs::path zip;
    uint64_t bytes = 0;  // uncompressed size of all members
};

Generated generate(const fs::path& dir) {
    // All members draw from this one generator in turn, so an extra draw in one of them changes
    // everything written after it. The arguments of a single format call may be evaluated in any
    // order, so the data repeats from run to run but can differ between compilers.
    Rng r;
    fs::create_directories(dir);
    std::vector<std::pair<std::string, fs::path>> members;

    {
        MemberFile f(dir, "categories.jsonl");
        // Doubled braces in these format strings come out as single ones in the JSON.
        for (const Category& c : kCategories)
            f.line(fmt::format(R"({{"_key":{},"name":{},"published":true}})", c.id, localized(r, c.name, 0, 0)));
        members.push_back(f.done());
    }
    // 1,500 groups spread over the categories by weight; group 988 holds wormholes.
    std::vector<int> group_category;
    int total_weight = 0;
    for (const Category& c : kCategories) total_weight += c.weight;
    {
        MemberFile f(dir, "groups.jsonl");
        for (int g = 0; g < 1500; ++g) {
            // Picks a category by weight: each weight is subtracted until the number drops to 0 or
            // below. A pick of 5 becomes 2 after Celestial and -1 after Material, so Material is
            // chosen. Picks 1 to 3 give Celestial, 4 to 6 Material and 7 to 14 Ship.
            int pick = r.range(1, total_weight);
            const Category* cat = &kCategories[0];
            for (const Category& c : kCategories)
                if ((pick -= c.weight) <= 0) {
                    cat = &c;
                    break;
                }
            int id = g + 1;
            // Overrides the pick only after it was drawn, so the number of draws per group stays
            // the same.
            if (id == 988) cat = &kCategories[0];  // the wormholes' group, a Celestial one
            group_category.push_back(cat->id);
            f.line(fmt::format(R"({{"_key":{},"anchorable":false,"categoryID":{},"name":{},"published":{},"useBasePrice":true}})",
                               id, cat->id, localized(r, fmt::format("Group {}", id), 1, 1), r.chance(80)));
        }
        members.push_back(f.done());
    }
    // Types: long localized names and descriptions, most with dogma.
    std::vector<int> dogma_types;
    {
        MemberFile f(dir, "types.jsonl");
        for (int i = 0; i < kTypes; ++i) {
            int id = 1000 + i;
            // The first 100 types are put in the wormhole group. The others draw from all 1,500
            // groups and may land there too, but under an ordinary type name.
            int group = i < 100 ? 988 : r.range(1, 1500);
            // The letter follows the last digit of i and the number is padded to three digits: i =
            // 37 gives "Wormhole H037". These names skip localized below, so no extra words or
            // spaces follow them.
            std::string name = i < 100 ? fmt::format("Wormhole {}{:03}", "ABCDEFGHJK"[i % 10], i) : fmt::format("Type {}", id);
            std::string line = fmt::format(
                R"({{"_key":{},"basePrice":{:.1f},"capacity":{:.1f},"description":{},"graphicID":{},"groupID":{},"iconID":{},)"
                R"("mass":{:.1f},"name":{},"portionSize":{},"published":{},"radius":{:.1f},"volume":{:.2f})",
                id, r.real(0, 1e7), r.real(0, 5000), localized(r, "Description", 40, 25), r.range(1, 30000), group,
                r.range(1, 20000), r.real(0, 1e8), i < 100 ? fmt::format(R"({{"en":"{}"}})", name) : localized(r, name, 1, 1),
                r.chance(90) ? 1 : 100, r.chance(70) ? "true" : "false", r.real(1, 5000), r.real(0.01, 5000));
            // The line is still an open JSON object here. Each optional field brings its own
            // leading comma, and the closing brace is added only when the line is written.
            if (r.chance(60)) line += fmt::format(R"(,"marketGroupID":{})", r.range(1, 2000));
            if (r.chance(30)) line += fmt::format(R"(,"metaGroupID":{},"metaLevel":{})", r.range(1, 6), r.range(0, 15));
            if (r.chance(20)) line += fmt::format(R"(,"variationParentTypeID":{})", r.range(1000, 1000 + kTypes));
            if (r.chance(40)) line += fmt::format(R"(,"raceID":{},"soundID":{})", r.range(1, 8), r.range(1, 30000));
            f.line(line + "}");
            // About 40,000 types are expected to get dogma. With 5 to 21 attributes each, 13 on
            // average, that makes some 520,000 entries.
            if (r.chance(80)) dogma_types.push_back(id);
        }
        members.push_back(f.done());
    }
    {
        MemberFile f(dir, "typeDogma.jsonl");
        for (int id : dogma_types) {
            std::string line = fmt::format(R"({{"_key":{},"dogmaAttributes":[)", id);
            int attrs = r.range(5, 21);
            for (int a = 0; a < attrs; ++a)
                line += fmt::format(R"({}{{"attributeID":{},"value":{:.3f}}})", a ? "," : "", r.range(1, 3000), r.real(0, 1e5));
            line += R"(],"dogmaEffects":[)";
            // May be zero, which leaves an empty array. Otherwise the first effect is the default
            // one.
            int effects = r.range(0, 6);
            for (int e = 0; e < effects; ++e)
                line += fmt::format(R"({}{{"effectID":{},"isDefault":{}}})", e ? "," : "", r.range(1, 7000), e == 0);
            f.line(line + "]}");
        }
        members.push_back(f.done());
    }
    {
        MemberFile f(dir, "mapRegions.jsonl");
        // The last 40 regions, from index 70, carry a wormhole class between 1 and 6; index 70
        // gets class 5. In the others the field is absent rather than null.
        for (int i = 0; i < 110; ++i)
            f.line(fmt::format(R"({{"_key":{},"constellationIDs":[{}],"description":{},"factionID":500001,"name":{}{}}})",
                               10000001 + i, 20000001 + i, localized(r, "Region", 20, 10),
                               localized(r, fmt::format("Region {}", i), 0, 0),
                               i >= 70 ? fmt::format(R"(,"wormholeClassID":{})", i % 6 + 1) : ""));
        members.push_back(f.done());
    }
    {
        MemberFile f(dir, "mapConstellations.jsonl");
        for (int i = 0; i < 1200; ++i)
            f.line(fmt::format(R"({{"_key":{},"name":{},"regionID":{},"solarSystemIDs":[{},{}]}})", 20000001 + i,
                               localized(r, "Constellation", 0, 0), 10000001 + i % 110, 30000001 + i, 30000002 + i));
        members.push_back(f.done());
    }
    {
        MemberFile f(dir, "mapSolarSystems.jsonl");
        for (int i = 0; i < kSystems; ++i)
            f.line(fmt::format(R"({{"_key":{},"border":true,"constellationID":{},"luminosity":0.5,"name":{},)"
                               R"("position":{{"x":{:.1f},"y":{:.1f},"z":{:.1f}}},"regionID":{},"securityStatus":{:.6f},"starID":{}}})",
                               30000001 + i, 20000001 + i % 1200, localized(r, fmt::format("System {}", i), 0, 0),
                               r.real(-1e17, 1e17), r.real(-1e17, 1e17), r.real(-1e17, 1e17), 10000001 + i % 110,
                               r.real(-1, 1), 40000000 + i));
        members.push_back(f.done());
    }
    {
        MemberFile f(dir, "mapStargates.jsonl");
        for (int i = 0; i < 14000; ++i) {
            // The two ends are drawn independently of each other, so the gates form a random graph
            // and not a map with neighbours.
            int a = 30000001 + r.range(0, kSystems - 1);
            int b = 30000001 + r.range(0, kSystems - 1);
            f.line(fmt::format(R"({{"_key":{},"destination":{{"solarSystemID":{},"stargateID":{}}},"position":{{"x":1.0,"y":2.0,"z":3.0}},"solarSystemID":{},"typeID":16}})",
                               50000000 + i, b, 50100000 + i, a));
        }
        members.push_back(f.done());
    }
    {
        MemberFile f(dir, "mapPlanets.jsonl");
        // Planets go round the systems in turn: planet 8,400 is back at the first system. The
        // 70,000 planets give the first 2,800 systems nine each and the rest eight. Type ids cycle
        // through 11 to 18.
        for (int i = 0; i < kPlanets; ++i)
            f.line(fmt::format(
                R"({{"_key":{},"attributes":{{"heightMap1":{},"heightMap2":{},"population":false,"shaderPreset":{}}},"celestialIndex":{},)"
                R"("moonIDs":[{},{},{}],"orbitID":{},"position":{{"x":{:.1f},"y":{:.1f},"z":{:.1f}}},"radius":{},"solarSystemID":{},)"
                R"("statistics":{{"density":{:.3f},"eccentricity":{:.5f},"escapeVelocity":{:.1f},"locked":false,"massDust":{:.1f},"orbitPeriod":{:.1f},"temperature":{:.1f}}},"typeID":{}}})",
                40000001 + i, r.range(1, 9999), r.range(1, 9999), r.range(1, 9999), i % 12 + 1, 40100000 + i, 40200000 + i,
                40300000 + i, 40000000 + i / 12, r.real(-1e12, 1e12), r.real(-1e12, 1e12), r.real(-1e12, 1e12),
                r.range(1000000, 90000000), 30000001 + i % kSystems, r.real(1, 9), r.real(0, 1), r.real(1, 99999),
                r.real(1e20, 1e25), r.real(1e5, 1e9), r.real(20, 900), 11 + i % 8));
        members.push_back(f.done());
    }
    {
        MemberFile stations(dir, "npcStations.jsonl");
        // The random references stay inside what the other members define: operations 1 to 80,
        // owners 1000001 to 1000300 and the known systems. The 5,200 station ids are in turn the
        // range from which the characters draw their location, so these counts have to change
        // together.
        for (int i = 0; i < 5200; ++i)
            stations.line(fmt::format(R"({{"_key":{},"celestialIndex":3,"operationID":{},"orbitID":1,"ownerID":{},)"
                                      R"("position":{{"x":1.0,"y":2.0,"z":3.0}},"reprocessingEfficiency":0.5,)"
                                      R"("reprocessingHangarFlag":4,"reprocessingStationsTake":0.05,"solarSystemID":{},"typeID":1529,"useOperationName":true}})",
                                      60000001 + i, r.range(1, 80), 1000001 + r.range(0, 299), 30000001 + r.range(0, kSystems - 1)));
        members.push_back(stations.done());
        MemberFile ops(dir, "stationOperations.jsonl");
        for (int i = 1; i <= 80; ++i)
            ops.line(fmt::format(R"({{"_key":{},"activityID":1,"description":{},"operationName":{},"services":[5,7,14,15,16]}})",
                                 i, localized(r, "Operation", 10, 5), localized(r, fmt::format("Operation {}", i), 0, 0)));
        members.push_back(ops.done());
        MemberFile agent_types(dir, "agentTypes.jsonl");
        for (int i = 1; i <= 12; ++i) agent_types.line(fmt::format(R"({{"_key":{},"name":"AgentType{}"}})", i, i));
        members.push_back(agent_types.done());
        MemberFile divisions(dir, "npcCorporationDivisions.jsonl");
        for (int i = 1; i <= 30; ++i)
            divisions.line(fmt::format(R"({{"_key":{},"displayName":"Div {}","internalName":"Division{}","name":{}}})", i, i, i,
                                       localized(r, "Division", 0, 0)));
        members.push_back(divisions.done());
        MemberFile factions(dir, "factions.jsonl");
        // Index 9 gets the id 500010, the faction that every generated dungeon names.
        for (int i = 0; i < 30; ++i)
            factions.line(fmt::format(R"({{"_key":{},"corporationID":1000001,"description":{},"name":{}}})", 500001 + i,
                                      localized(r, "Faction", 60, 40), localized(r, i == 9 ? "Guristas" : "Faction", 0, 0)));
        members.push_back(factions.done());
        MemberFile corps(dir, "npcCorporations.jsonl");
        for (int i = 0; i < 300; ++i)
            corps.line(fmt::format(R"({{"_key":{},"ceoID":3000001,"description":{},"factionID":{},"name":{},"taxRate":0.1}})",
                                   1000001 + i, localized(r, "Corporation", 60, 40), 500001 + i % 30,
                                   localized(r, fmt::format("Corp {}", i), 0, 0)));
        members.push_back(corps.done());
        MemberFile chars(dir, "npcCharacters.jsonl");
        for (int i = 0; i < 11000; ++i) {
            // Every tenth character is no agent and lacks the whole object, which leaves 9,900
            // agents. Agent types 1 to 12 and divisions 1 to 30 match the two members written
            // above.
            std::string agent = i % 10 ? fmt::format(R"(,"agent":{{"agentTypeID":{},"divisionID":{},"isLocator":{},"level":{}}})",
                                                     r.range(1, 12), r.range(1, 30), r.chance(10), r.range(1, 5))
                                       : "";
            chars.line(fmt::format(R"({{"_key":{},"bloodlineID":1,"ceo":false,"corporationID":{},"gender":true,"locationID":{},"name":{}{}}})",
                                   3000001 + i, 1000001 + r.range(0, 299), 60000001 + r.range(0, 5199),
                                   localized(r, fmt::format("Agent {}", i), 0, 0), agent));
        }
        members.push_back(chars.done());
    }
    {
        MemberFile f(dir, "planetSchematics.jsonl");
        // Each schematic turns type 2000 + i into type 2100 + i. With 70 of them the inputs end at
        // 2069, so inputs and outputs do not overlap, and all of them are generated types.
        for (int i = 0; i < 70; ++i)
            f.line(fmt::format(R"({{"_key":{},"cycleTime":1800,"name":{},"pins":[2469,2470,2471],"types":[{{"_key":{},"isInput":true,"quantity":40}},{{"_key":{},"isInput":false,"quantity":5}}]}})",
                               65 + i, localized(r, "Schematic", 0, 0), 2000 + i, 2100 + i));
        members.push_back(f.done());
    }
    {
        MemberFile f(dir, "blueprints.jsonl");
        for (int i = 0; i < 5000; ++i) {
            // Blueprint ids are drawn with repeats, so the same key can occur on several lines.
            // The numbered placeholders let one drawn product serve both invention and
            // manufacturing, and the blueprint id appear twice.
            int bp = 1000 + r.range(0, kTypes - 1);
            f.line(fmt::format(
                R"({{"_key":{0},"activities":{{"copying":{{"time":4800}},"invention":{{"materials":[{{"quantity":2,"typeID":20172}},{{"quantity":2,"typeID":25887}}],"products":[{{"probability":0.3,"quantity":1,"typeID":{1}}}],"skills":[{{"level":1,"typeID":3402}}],"time":63900}},)"
                R"("manufacturing":{{"materials":[{{"quantity":32000,"typeID":34}},{{"quantity":6000,"typeID":35}},{{"quantity":2500,"typeID":36}},{{"quantity":500,"typeID":37}}],"products":[{{"quantity":1,"typeID":{1}}}],"skills":[{{"level":1,"typeID":3380}}],"time":6000}},)"
                R"("research_material":{{"time":2100}},"research_time":{{"time":2100}}}},"blueprintTypeID":{0},"maxProductionLimit":300}})",
                bp, 1000 + r.range(0, kTypes - 1)));
        }
        members.push_back(f.done());
    }
    {
        MemberFile f(dir, "dogmaAttributes.jsonl");
        for (int i = 1; i <= 2800; ++i)
            f.line(fmt::format(R"({{"_key":{},"attributeCategoryID":7,"dataType":4,"defaultValue":0.0,"description":"{}","displayName":{},"highIsGood":true,"name":"attr{}","published":true,"stackable":false}})",
                               i, words(r, 8), localized(r, "Attribute", 1, 1), i));
        members.push_back(f.done());
    }
    {
        MemberFile f(dir, "dogmaEffects.jsonl");
        // Two special names are mixed in. Multiples of 50 are tested first, so effect 2550, which
        // also divides by 51, becomes "targetAttack".
        for (int i = 1; i <= 7000; ++i)
            f.line(fmt::format(R"({{"_key":{},"effectCategoryID":{},"modifierInfo":[{{"domain":"shipID","func":"ItemModifier","modifiedAttributeID":{},"modifyingAttributeID":{},"operation":6}}],"name":"{}"}})",
                               i, r.range(0, 7), r.range(1, 2800), r.range(1, 2800),
                               i % 50 == 0 ? "targetAttack" : i % 51 == 0 ? "entityWebifyingEffect" : fmt::format("effect{}", i)));
        members.push_back(f.done());
    }
    {
        MemberFile dungeons(dir, "dungeons.jsonl");
        // Ship lists are drawn from 1 to 300, the ids written to typeLists below, and missions
        // draw their dungeon from the 3,000 ids made here.
        for (int i = 1; i <= 3000; ++i)
            dungeons.line(fmt::format(R"({{"_key":{},"allowedShipsList":[{}],"archetypeID":{},"description":{},"factionID":500010,"name":{}}})",
                                      i, r.range(1, 300), r.range(1, 40), localized(r, "Dungeon", 30, 20),
                                      localized(r, fmt::format("Dungeon {}", i), 0, 0)));
        members.push_back(dungeons.done());
        MemberFile lists(dir, "typeLists.jsonl");
        for (int i = 1; i <= 300; ++i)
            lists.line(fmt::format(R"({{"_key":{},"includedGroupIDs":[25,26,27,{}],"includedTypeIDs":[]}})", i, r.range(1, 1500)));
        members.push_back(lists.done());
        MemberFile missions(dir, "missions.jsonl");
        for (int i = 1; i <= 4000; ++i)
            missions.line(fmt::format(R"({{"_key":{},"killMission":{{"dungeonID":{}}},"name":{}}})", i, r.range(1, 3000),
                                      localized(r, fmt::format("Mission {}", i), 0, 0)));
        members.push_back(missions.done());
    }
    {
        MemberFile f(dir, "dbuffCollections.jsonl");
        for (int i = 1; i <= 150; ++i)
            f.line(fmt::format(R"({{"_key":{},"aggregateMode":"Maximum","developerDescription":"buff {}","displayName":{},"itemModifiers":[{{"dogmaAttributeID":{}}}],"locationGroupModifiers":[{{"dogmaAttributeID":37,"groupID":25}}],"operationName":"PostPercent","showOutputValueInUI":"ShowNormal"}})",
                               i, i, localized(r, "Buff", 1, 1), r.range(1, 2800)));
        members.push_back(f.done());
    }
    {
        MemberFile f(dir, "typeMaterials.jsonl");
        for (int i = 0; i < 4000; ++i)
            f.line(fmt::format(R"({{"_key":{},"materials":[{{"materialTypeID":34,"quantity":{}}},{{"materialTypeID":35,"quantity":{}}}]}})",
                               1000 + r.range(0, kTypes - 1), r.range(1, 1000), r.range(1, 1000)));
        members.push_back(f.done());
    }
    {
        MemberFile f(dir, "_sde.jsonl");
        // The same build number is passed to build_universe_db in the build case.
        f.line(R"({"_key":"sde","buildNumber":3044337,"releaseDate":"2025-06-12T11:00:00Z"})");
        members.push_back(f.done());
    }

    Generated g{dir, dir / "sde.zip", 0};
    // Sizes are added up before the loop below deletes the member files, which must wait until the
    // archive is written. Afterwards only the zip remains in the directory.
    for (const auto& [name, path] : members) g.bytes += fs::file_size(path);
    auto written = test::write_zip_from_files(g.zip, members, 6);
    if (!written) {
        std::fprintf(stderr, "could not write the synthetic SDE: %s\n", written.error().text.c_str());
        std::exit(1);
    }
    for (const auto& [name, path] : members) fs::remove(path);
    return g;
}

const Generated& sde() {
    // Generated on first use and kept for all cases. The process id in the directory name keeps
    // two runs at the same time from overwriting each other's files. The figures go to stderr,
    // apart from the results on stdout.
    static const Generated g = [] {
        auto start = std::chrono::steady_clock::now();
        Generated made = generate(fs::temp_directory_path() / fmt::format("vantrel-sde-bench-{}", getpid()));
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::fprintf(stderr, "synthetic SDE: %.0f MB in %d members, %.0f MB zipped, made in %.1f s\n", made.bytes / 1e6,
                     static_cast<int>(test::sde_member_names().size()), fs::file_size(made.zip) / 1e6, s);
        return made;
    }();
    return g;
}

// Peak memory of one case: the high-water mark is reset first (Linux
// clear_refs), so earlier cases do not count.
void reset_peak() {
    std::ofstream f("/proc/self/clear_refs");
    // The mark drops to the memory resident now, not to zero, so data kept from before, such as
    // the imported rows, still counts towards the next peak.
    f << "5";
}
double peak_mib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux reports ru_maxrss in KiB, hence the division by 1,024.
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Seconds per case. A slot stays empty until its case has run, which is how the summary notices a
// case left out by a filter.
struct Figures {
    std::optional<double> import_floor, import, build_floor, build;
} figures;

// Keeps the fastest iteration of a case for the summary: on a shared machine
// the minimum is the figure least disturbed by other work.
template <class F>
void timed(benchmark::State& state, std::optional<double>& slot, F&& body) {
    // Reset once before the loop, so the reported peak covers all iterations together. Whatever a
    // case prepares before calling timed is outside the clock.
    reset_peak();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Objects local to the body are destroyed before it returns, so the time to free them is
        // part of the measurement, in the floors as well as in the real cases.
        body(state);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        slot = slot ? std::min(*slot, s) : s;
    }
    state.counters["peak_MiB"] = peak_mib();
}

// The floor: inflate each member the import reads through the same 8 KiB
// reads and parse every line into a JSON tree, keeping nothing.
void BM_UnzipAndParseFloor(benchmark::State& state) {
    const Generated& g = sde();
    timed(state, figures.import_floor, [&](benchmark::State& st) {
        int err = 0;
        zip_t* za = zip_open(g.zip.c_str(), ZIP_RDONLY, &err);
        if (!za) st.SkipWithError("zip_open");
        // One parser serves all lines, and reset prepares it for the next document.
        boost::json::parser parser;
        std::vector<char> buf(8192);
        std::string line;
        size_t values = 0;
        for (const std::string& member : test::sde_member_names()) {
            zip_file_t* zf = zip_fopen(za, member.c_str(), 0);
            if (!zf) st.SkipWithError("zip_fopen");
            // Handles one finished line. Its tree is released to a temporary and freed at once,
            // and clearing the line keeps its memory for the next one.
            auto parse = [&] {
                if (line.empty()) return;
                parser.reset();
                boost::system::error_code ec;
                parser.write(line.data(), line.size(), ec);
                if (ec) st.SkipWithError("parse");
                benchmark::DoNotOptimize(parser.release());
                ++values;
                line.clear();
            };
            for (zip_int64_t n; (n = zip_fread(zf, buf.data(), buf.size())) > 0;) {
                const char* p = buf.data();
                const char* end = p + n;
                while (p < end) {
                    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
                    // No newline in the rest of this block: the line goes on in the next read, so
                    // its start is kept and nothing is parsed yet. A line longer than 8 KiB is
                    // pieced together over several reads this way.
                    if (!lf) {
                        line.append(p, end);
                        break;
                    }
                    line.append(p, lf);
                    parse();
                    p = lf + 1;
                }
            }
            // Catches a last line without a newline at its end. Generated members all end in one,
            // so the line is empty here and parse returns at once.
            parse();
            zip_fclose(zf);
        }
        // Closes the archive without writing anything back, as it was only read.
        zip_discard(za);
        st.counters["lines"] = static_cast<double>(values);
    });
    // Throughput is based on the uncompressed size, multiplied by the number of iterations, and
    // BM_Importers uses the same basis, so the two rates can be compared.
    state.SetBytesProcessed(static_cast<int64_t>(g.bytes) * state.iterations());
}

// Once imported, the rows are kept for the two build cases.
SdeData& imported() {
    // The import runs on the first call, which the build cases make before timed, so it is in
    // neither their times nor their reset. A failure aborts, as there would be no rows to insert.
    static SdeData data = [] {
        auto zip = ZipArchive::open(sde().zip);
        if (!zip) std::abort();
        auto d = import_sde_types_and_map(*zip);
        if (!d) {
            std::fprintf(stderr, "import failed: %s\n", d.error().text.c_str());
            std::abort();
        }
        return std::move(*d);
    }();
    return data;
}

void BM_Importers(benchmark::State& state) {
    const Generated& g = sde();
    size_t type_attrs = 0, planets = 0;
    timed(state, figures.import, [&](benchmark::State& st) {
        auto zip = ZipArchive::open(g.zip);
        if (!zip) st.SkipWithError(zip.error().text.c_str());
        auto data = import_sde_types_and_map(*zip);
        if (!data) st.SkipWithError(data.error().text.c_str());
        // Copied out because the imported data is gone when the body returns. Each iteration
        // overwrites the counts, so the last one is reported.
        type_attrs = data->items.type_attrs.size();
        planets = data->planets.size();
    });
    state.counters["type_attrs"] = static_cast<double>(type_attrs);
    state.counters["planets"] = static_cast<double>(planets);
    state.SetBytesProcessed(static_cast<int64_t>(g.bytes) * state.iterations());
}

// Adds up the same 32 tables that the bare insert loop fills, so a table added there belongs here
// too. These are rows handed to SQLite; where a statement replaces on a repeated key, fewer can
// remain in the database.
size_t row_count(const SdeData& d) {
    const SdeItems& i = d.items;
    return d.regions.size() + d.systems.size() + d.gates.size() + d.wh_types.size() + d.market_types.size() +
           d.agents.size() + d.planets.size() + d.lib_types.size() + d.lib_npcs.size() + d.lib_dungeons.size() +
           d.lib_missions.size() + i.type_info.size() + i.inv_groups.size() + i.type_variants.size() +
           i.bp_activity.size() + i.bp_materials.size() + i.bp_skills.size() + i.inv_activity.size() +
           i.inv_materials.size() + i.inv_skills.size() + i.dogma_attrs.size() + i.dogma_effects.size() +
           i.type_attrs.size() + i.type_effects.size() + i.dbuffs.size() + i.dungeons.size() + i.space_types.size() +
           i.reprocess.size() + i.npc_stations.size() + i.pi_schematics.size() + i.pi_inputs.size() + i.pi_pins.size();
}

// Raw SQLite: one connection, one transaction, each statement prepared once,
// values bound without copies. The schema comes from the real opener so both
// sides maintain the same indexes.
struct BareInserter {
    // Borrowed from the caller, who opens and closes it.
    sqlite3* db;
    template <class Row>
    void table(const char* sql, const std::vector<Row>& rows) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
            std::abort();
        }
        for (const Row& row : rows) {
            // Spreads the row's fields into one bind call each. The comma fold runs left to right,
            // so the first field goes to ?1, the second to ?2 and so on; SQLite counts parameters
            // from 1, hence the increment before use.
            std::apply([&](const auto&... v) {
                int i = 0;
                (bind(st, ++i, v), ...);
            }, row.fields());
            if (sqlite3_step(st) != SQLITE_DONE) {
                std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
                std::abort();
            }
            // A statement must be reset before its parameters can be bound again. The old values
            // stay bound, but the next row overwrites them.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
    }
    static void bind(sqlite3_stmt* st, int i, int64_t v) { sqlite3_bind_int64(st, i, v); }
    static void bind(sqlite3_stmt* st, int i, bool v) { sqlite3_bind_int64(st, i, v); }
    static void bind(sqlite3_stmt* st, int i, double v) { sqlite3_bind_double(st, i, v); }
    // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text, so the string has
    // to live until sqlite3_step. The tuple from fields() is already gone by then, so it must
    // refer to the strings in the row and not hold copies.
    static void bind(sqlite3_stmt* st, int i, const std::string& v) {
        sqlite3_bind_text(st, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
    }
    template <class T>
    static void bind(sqlite3_stmt* st, int i, const std::optional<T>& v) {
        // An empty optional is stored as NULL; a filled one goes to the overload for its value.
        if (v) bind(st, i, *v);
        else sqlite3_bind_null(st, i);
    }
    template <class T>
    static void bind(sqlite3_stmt* st, int i, const T& v) {  // the library rows' lists, as text
        // Joins the elements with commas, so 25, 26, 27 is stored as "25,26,27" and an empty list
        // as empty text, not NULL. Any field type without an overload of its own ends up here, a
        // plain int included, which fmt::join would refuse at compile time.
        std::string text = fmt::format("{}", fmt::join(v, ","));
        // The text is local to this function, so SQLite has to take its own copy before it goes
        // away.
        sqlite3_bind_text(st, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
};

void BM_BareInsertFloor(benchmark::State& state) {
    const SdeData& d = imported();
    fs::path path = sde().dir / "floor.db";
    timed(state, figures.build_floor, [&](benchmark::State&) {
        // Each iteration starts without the file, as the plain INSERT statements expect empty
        // tables.
        fs::remove(path);
        // Opening creates the tables. The connection lives only as long as this if statement, so
        // it is closed before the raw one is opened.
        if (auto schema = open_universe_db(path); !schema) {
            std::fprintf(stderr, "floor schema: %s\n", schema.error().text.c_str());
            std::abort();
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // Without one enclosing transaction SQLite would commit every insert by itself, and the
        // floor would measure those commits.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        BareInserter in{db};
        const SdeItems& i = d.items;
        // The statements name no columns, so the fields of a row must come in the order of the
        // table's columns, and as many as there are placeholders.
        in.table("INSERT INTO type_info VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", i.type_info);
        in.table("INSERT INTO inv_groups VALUES (?1, ?2, ?3, ?4, ?5)", i.inv_groups);
        // OR REPLACE lets a later row with the same key take the place of an earlier one, where a
        // plain INSERT would fail with a constraint error and abort the run.
        in.table("INSERT OR REPLACE INTO type_variants VALUES (?1, ?2, ?3)", i.type_variants);
        in.table("INSERT OR REPLACE INTO bp_activity VALUES (?1, ?2, ?3, ?4, ?5)", i.bp_activity);
        in.table("INSERT INTO bp_materials VALUES (?1, ?2, ?3)", i.bp_materials);
        in.table("INSERT INTO bp_skills VALUES (?1, ?2, ?3)", i.bp_skills);
        in.table("INSERT OR REPLACE INTO inv_activity VALUES (?1, ?2, ?3, ?4, ?5)", i.inv_activity);
        in.table("INSERT INTO inv_materials VALUES (?1, ?2, ?3)", i.inv_materials);
        in.table("INSERT INTO inv_skills VALUES (?1, ?2, ?3)", i.inv_skills);
        in.table("INSERT INTO dogma_attrs VALUES (?1, ?2, ?3, ?4, ?5)", i.dogma_attrs);
        in.table("INSERT INTO dogma_effects VALUES (?1, ?2, ?3, ?4)", i.dogma_effects);
        in.table("INSERT OR REPLACE INTO type_attrs VALUES (?1, ?2, ?3)", i.type_attrs);
        in.table("INSERT INTO dbuffs VALUES (?1, ?2, ?3, ?4)", i.dbuffs);
        in.table("INSERT INTO dungeons VALUES (?1, ?2, ?3)", i.dungeons);
        in.table("INSERT INTO space_types VALUES (?1, ?2, ?3, ?4)", i.space_types);
        in.table("INSERT OR REPLACE INTO type_effects VALUES (?1, ?2, ?3)", i.type_effects);
        in.table("INSERT INTO reprocess VALUES (?1, ?2, ?3)", i.reprocess);
        in.table("INSERT INTO npc_stations VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", i.npc_stations);
        in.table("INSERT INTO pi_schematics VALUES (?1, ?2, ?3, ?4, ?5)", i.pi_schematics);
        in.table("INSERT INTO pi_inputs VALUES (?1, ?2, ?3)", i.pi_inputs);
        in.table("INSERT INTO pi_pins VALUES (?1, ?2, ?3)", i.pi_pins);
        in.table("INSERT INTO planets VALUES (?1, ?2, ?3, ?4)", d.planets);
        in.table("INSERT OR REPLACE INTO lib_types VALUES (?1, ?2, ?3, ?4)", d.lib_types);
        in.table("INSERT OR REPLACE INTO lib_npcs VALUES (?1, ?2, ?3, ?4)", d.lib_npcs);
        in.table("INSERT INTO lib_dungeons VALUES (?1, ?2, ?3, ?4, ?5)", d.lib_dungeons);
        in.table("INSERT INTO lib_missions VALUES (?1, ?2)", d.lib_missions);
        in.table("INSERT INTO regions VALUES (?1, ?2)", d.regions);
        in.table("INSERT INTO systems VALUES (?1, ?2, ?3, ?4, ?5, ?6)", d.systems);
        in.table("INSERT INTO gates VALUES (?1, ?2)", d.gates);
        in.table("INSERT OR REPLACE INTO wh_types VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)", d.wh_types);
        in.table("INSERT INTO market_types VALUES (?1, ?2, ?3, ?4)", d.market_types);
        in.table("INSERT INTO agents VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)", d.agents);
        // The commit and the close happen inside the body, so writing the pages out counts towards
        // the floor.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    state.counters["rows"] = static_cast<double>(row_count(d));
}

void BM_BuildUniverseDb(benchmark::State& state) {
    const SdeData& d = imported();
    // A separate file from the floor's, in the same directory and so on the same file system. All
    // iterations build to this one path.
    fs::path path = sde().dir / "universe.db";
    timed(state, figures.build, [&](benchmark::State& st) {
        if (auto built = build_universe_db(path, 3044337, d); !built) st.SkipWithError(built.error().text.c_str());
    });
    state.counters["rows"] = static_cast<double>(row_count(d));
}

// The count is fixed at five, so the library does not choose its own and both sides of a ratio
// take the minimum of equally many runs. Cases run in the order registered here, each floor before
// the case it belongs to.
BENCHMARK(BM_UnzipAndParseFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Importers)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareInsertFloor)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildUniverseDb)->Unit(benchmark::kMillisecond)->Iterations(5);

void summary() {
    auto ratio = [](const char* what, const std::optional<double>& got, const std::optional<double>& floor, double target) {
        // With a filter on the command line one side may be missing, and then there is no ratio to
        // print.
        if (!got || !floor) return;
        double r = *got / *floor;
        // Times are held in seconds and printed in milliseconds. A ratio equal to the target still
        // passes: 300 ms against a floor of 200 ms is 1.50x and "ok" for a target of 1.5.
        std::printf("%-44s fastest %6.0f ms vs floor %6.0f ms: %.2fx (target %.1fx) %s\n", what, *got * 1e3, *floor * 1e3, r,
                    target, r <= target ? "ok" : "OVER");
    };
    ratio("importers vs unzip + JSON parse", figures.import, figures.import_floor, 2.0);
    ratio("build_universe_db vs bare prepared inserts", figures.build, figures.build_floor, 1.5);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // An unknown option ends the program here, before the synthetic data is made.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    std::error_code ec;
    // Removes the zip and both databases. With an error code passed in, a failed removal does not
    // throw and leaves the exit status at 0.
    fs::remove_all(sde().dir, ec);
    return 0;
}
