/*
 * Builds one long-time trader's world for tests out of the fixed tables at the top, in three
 * parts. serve_world registers canned answers on the ESI and Fuzzwork fakes: replies starts from
 * full_pilot and overwrites the routes that matter with the JSON arrays made by the builders above
 * it. save_pilots writes the pilots' records to the characters file, and write_archive fills the
 * universe database and thirty days of history. The parts call nothing of each other but agree
 * through shared ids: an item is named everywhere by its index in kGoods, turned into a type id by
 * good_id, so orders, assets, prices and past trades all speak of the same things.
 */
#include "tests/support/veteran_pilot.hpp"

#include "app/readmodel/finance_reads.hpp"
#include "core/db/db.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/finance/finance_summary.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace vantrel::test::veteran {
namespace {

namespace json = boost::json;

// Takes a body that is already JSON text and sends it as typed, so a wallet balance keeps its
// exact digits instead of going through a double and the serializer.
FakeReply ok_text(std::string_view body) { return FakeReply::json(200, std::string(body)); }
FakeReply ok(const json::value& body) { return FakeReply::json(200, json::serialize(body)); }

// What she trades, hauls and keeps: modules, ammunition, minerals, salvage,
// planetary goods and a few ships, each with a Jita price.
struct Good {
    // Goes unescaped into a quoted SQL literal in write_archive, so a name with an apostrophe
    // would break that statement.
    std::string_view name;
    // The base for every other figure: orders, the rival's book, hub prices and past trades are
    // multiples of it, and assets() picks the stack size by it.
    double price;
    double volume;
};
// The order matters, because the position is the item's identity. Other code picks goods by
// number: 36 to 39 are the Drake Navy Issue, Tengu, Orca and Noctis, 0 to 6 are the modules put in
// fittings, and 18, 19, 23 and 63 are cargo. Add new goods at the end and raise the array size
// with them.
constexpr std::array<Good, 64> kGoods = {{
    {"Caldari Navy Ballistic Control System", 21'400'000, 5},
    {"Republic Fleet Large Cap Battery", 38'900'000, 15},
    {"Imperial Navy Heat Sink", 9'750'000, 5},
    {"Federation Navy Magnetic Field Stabilizer", 12'300'000, 5},
    {"Large Shield Extender II", 2'180'000, 15},
    {"Medium Core Defense Field Extender II", 2'560'000, 10},
    {"Capital Core Defense Field Extender II", 96'000'000, 40},
    {"Scourge Fury Heavy Missile", 1'140, 0.03},
    {"Nanite Repair Paste", 21'600, 0.01},
    {"Tritanium", 4.21, 0.01},
    {"Pyerite", 9.84, 0.01},
    {"Mexallon", 71.2, 0.01},
    {"Isogen", 122.5, 0.01},
    {"Nocxium", 731.0, 0.01},
    {"Zydrine", 1'244.0, 0.01},
    {"Megacyte", 2'610.0, 0.01},
    {"Morphite", 9'880.0, 0.01},
    {"Compressed Bistot", 34'100, 0.87},
    {"Compressed Crokite", 29'800, 0.78},
    {"Hydrogen Isotopes", 612, 0.03},
    {"Helium Isotopes", 598, 0.03},
    {"Liquid Ozone", 185, 0.4},
    {"Heavy Water", 110, 0.4},
    {"Strontium Clathrates", 2'940, 3},
    {"Robotics", 89'000, 6},
    {"Construction Blocks", 1'420, 1.5},
    {"Guidance Systems", 11'900, 6},
    {"Synthetic Synapses", 94'500, 6},
    {"Wetware Mainframe", 1'310'000, 100},
    {"Broadcast Node", 1'540'000, 100},
    {"Integrity Response Drones", 1'620'000, 100},
    {"Nano-Factory", 1'180'000, 100},
    {"Organic Mortar Applicators", 1'020'000, 100},
    {"Sterile Conduits", 1'390'000, 100},
    {"Self-Harmonizing Power Core", 1'470'000, 100},
    {"Recursive Computing Module", 1'900'000, 100},
    {"Drake Navy Issue", 312'000'000, 15'000},
    {"Tengu", 640'000'000, 10'000},
    {"Orca", 1'080'000'000, 250'000},
    {"Noctis", 78'000'000, 50'000},
    {"Mobile Tractor Unit", 11'600'000, 100},
    {"Mobile Depot", 1'150'000, 50},
    {"Sisters Core Scanner Probe", 62'000, 1},
    {"Hobgoblin II", 410'000, 5},
    {"Warrior II", 398'000, 5},
    {"Hammerhead II", 1'260'000, 10},
    {"Ogre II", 2'940'000, 25},
    {"Salvage Drone I", 144'000, 5},
    {"Alloyed Tritanium Bar", 62'000, 0.01},
    {"Tripped Power Circuit", 480'000, 0.01},
    {"Burned Logic Circuit", 118'000, 0.01},
    {"Fried Interface Circuit", 96'000, 0.01},
    {"Smashed Trigger Unit", 54'000, 0.01},
    {"Melted Capacitor Console", 141'000, 0.01},
    {"Thruster Console", 205'000, 0.01},
    {"Charred Micro Circuit", 33'000, 0.01},
    {"Contaminated Nanite Compound", 71'000, 0.01},
    {"Malfunctioning Shield Emitter", 66'000, 0.01},
    {"Ward Console", 158'000, 0.01},
    {"Conductive Polymer", 19'500, 0.01},
    {"Intact Armor Plates", 2'700'000, 0.01},
    {"Domination Large Armor Repairer", 48'000'000, 50},
    {"Dread Guristas Ballistic Control System", 71'000'000, 5},
    {"Caldari Navy Scourge Heavy Assault Missile", 2'300, 0.015},
}};
// The goods take 41001 to 41064, below the skills from 42001 and the implants from 42101. All
// three go into the one map of world_names, so overlapping ranges would overwrite each other's
// names.
constexpr std::int64_t kFirstGood = 41'001;
// The Tengu at index 37 becomes type 41038. The index is not checked against the table.
std::int64_t good_id(size_t index) { return kFirstGood + static_cast<std::int64_t>(index); }

// The NPC stations she keeps things in: the trade hubs and the systems around them.
constexpr std::array<std::pair<std::int64_t, std::string_view>, 17> kStations = {{
    {kJitaStation, "Jita IV - Moon 4 - Caldari Navy Assembly Plant"},
    {60008494, "Amarr VIII (Oris) - Emperor Family Academy"},
    {60011866, "Dodixie IX - Moon 20 - Federation Navy Assembly Plant"},
    {60004588, "Rens VI - Moon 8 - Brutor Tribe Treasury"},
    {60005686, "Hek VIII - Moon 12 - Boundless Creation Factory"},
    {60003466, "Perimeter II - Moon 1 - Caldari Business Tribunal Accounting"},
    {60003055, "Maurasi VI - Moon 2 - Science and Trade Institute School"},
    {60002959, "Sobaseki VIII - Moon 12 - Ishukone Corporation Factory"},
    {60000361, "Ikuchi VIII - Moon 21 - Deep Core Mining Inc. Mining Outpost"},
    {60001954, "Urlen I - Sukuuvestaa Corporation Warehouse"},
    {60010207, "Oursulaert III - Federation Navy Testing Facilities"},
    {60008170, "Tash-Murkon Prime II - Moon 1 - Kaalakiota Corporation Factory"},
    {60012157, "Botane IX - Moon 1 - Roden Shipyards Factory"},
    {60009658, "Egghelende VI - Moon 2 - Core Complexion Inc. Storage"},
    {60015068, "Tama VII - Moon 9 - Republic Security Services Testing Facilities"},
    {60005203, "Amamake V - Moon 8 - Minmatar Mining Corporation Refinery"},
    {60000004, "Ashab VIII - Moon 3 - Zoar and Sons Warehouse"},
}};
// Above 1'000'000'000'000, the limit by which assets() tells a player structure from an NPC
// station.
constexpr std::int64_t kFirstStructure = 1'035'000'000'101;

// The skills her summary and queue name, and the implants in her heads.
constexpr std::array<std::pair<std::int64_t, std::string_view>, 24> kSkills = {{
    {42001, "Advanced Spaceship Command"}, {42002, "Capital Industrial Ships"}, {42003, "Caldari Strategic Cruiser"},
    {42004, "Defensive Subsystem Technology"}, {42005, "Electromagnetic Physics"}, {42006, "Advanced Industrial Ship Construction"},
    {42007, "Outpost Construction"}, {42008, "Reprocessing Efficiency"}, {42009, "Advanced Mass Reactions"},
    {42010, "Sleeper Encryption Methods"}, {42011, "Capital Shield Emission Systems"}, {42012, "Remote Armor Repair Systems"},
    {42013, "Heavy Assault Missile Specialization"}, {42014, "Planetology"}, {42015, "Interplanetary Consolidation"},
    {42016, "Command Center Upgrades"}, {42017, "Margin Trading"}, {42018, "Advanced Broker Relations"},
    {42019, "Daytrading"}, {42020, "Wholesale"}, {42021, "Tycoon"}, {42022, "Visibility"}, {42023, "Procurement"},
    {42024, "Marketing"},
}};
// Picked by position: the first six are the set in her head and in some of her jump clones, and
// the seventh is only in the clone kept at a station.
constexpr std::array<std::pair<std::int64_t, std::string_view>, 7> kImplants = {{
    {42101, "High-grade Crystal Alpha"}, {42102, "High-grade Crystal Beta"}, {42103, "High-grade Crystal Gamma"},
    {42104, "Eifyr and Co. 'Alchemist' Reprocessing RX-804"}, {42105, "Zainou 'Beancounter' Industry BX-804"},
    {42106, "Inherent Implants 'Highwall' Mining MX-1005"}, {42107, "Memory Augmentation - Improved"},
}};
// The corporations she holds loyalty points with.
constexpr std::array<std::pair<std::int64_t, std::string_view>, 12> kLoyaltyCorps = {{
    {1000035, "Caldari Navy"}, {1000120, "Federation Navy"}, {1000130, "Sisters of EVE"},
    {1000049, "Republic Security Services"}, {1000019, "Ishukone Corporation"}, {1000020, "Lai Dai Corporation"},
    {1000066, "Imperial Chancellor"}, {1000125, "CONCORD"}, {1000137, "Sansha's Nation"},
    {1000162, "True Power"}, {1000179, "24th Imperial Crusade"}, {1000180, "State Protectorate"},
}};

// Every id that POST /universe/names can resolve, built once on the first call and shared after
// that. The known ESI names go in first, so hers replace them where an id is in both. Structures
// are not in it; serve_world names those through their own route.
const std::map<std::int64_t, std::string>& world_names() {
    static const std::map<std::int64_t, std::string> names = [] {
        std::map<std::int64_t, std::string> out(esi_known_names().begin(), esi_known_names().end());
        out[kPilotId] = std::string(kPilot);
        for (const Alt& alt : kAlts) out[alt.id] = std::string(alt.name);
        out[kCorporationId] = std::string(kCorporation);
        out[kAllianceId] = std::string(kAlliance);
        for (size_t i = 0; i < kGoods.size(); ++i) out[good_id(i)] = std::string(kGoods[i].name);
        for (const auto& [id, name] : kStations) out[id] = std::string(name);
        for (const auto& [id, name] : kSkills) out[id] = std::string(name);
        for (const auto& [id, name] : kImplants) out[id] = std::string(name);
        for (const auto& [id, name] : kLoyaltyCorps) out[id] = std::string(name);
        return out;
    }();
    return names;
}

// Her 41 places: the structures first, then the stations.
std::int64_t place_id(int index) {
    // With 24 structures, index 23 is the last structure, 24 is Jita and 40 is the last station.
    // Nothing checks the upper end, so callers reduce their number modulo kPlaces first.
    // std::ssize keeps the comparison and the subtraction signed.
    return index < std::ssize(kStructures) ? structure_id(index) : kStations[static_cast<size_t>(index - std::ssize(kStructures))].first;
}

// Gives kAssets rows in total: two ships with their cargo, then loose stacks spread over all the
// places. The assert ties kPlaces to the two tables, since place_id would read past the stations
// if kPlaces were larger.
json::array assets() {
    static_assert(kPlaces == std::size(kStructures) + std::tuple_size_v<decltype(kStations)>);
    json::array out;
    std::int64_t item = 1'100'000'000'000;
    // A loaded Orca in her home structure and a fitted Tengu at Jita: what is in
    // them counts where the ship is.
    const auto ship = [&](size_t good, std::int64_t where, std::vector<std::pair<size_t, std::int64_t>> inside) {
        // Kept in its own constant because item moves on with each piece of cargo, while all the
        // cargo must name this hull as its location.
        const std::int64_t hull = ++item;
        out.push_back({{"item_id", hull}, {"type_id", good_id(good)}, {"location_id", where}, {"location_flag", "Hangar"},
                       {"location_type", where >= 1'000'000'000'000 ? "item" : "station"}, {"quantity", 1},
                       {"is_singleton", true}});
        for (const auto& [g, quantity] : inside)
            out.push_back({{"item_id", ++item}, {"type_id", good_id(g)}, {"location_id", hull}, {"location_flag", "Cargo"},
                           {"location_type", "item"}, {"quantity", quantity}, {"is_singleton", false}});
    };
    // This call has to come first: its hull gets 1'100'000'000'001, the ship_item_id that the
    // /ship route reports, and structure 1 is where /location puts her.
    ship(38, structure_id(1), {{18, 48'000}, {19, 36'500}, {23, 12'000}});
    ship(37, kJitaStation, {{0, 1}, {4, 2}, {63, 24'000}});
    // The ships and their cargo already take eight rows, so the loop adds kAssets minus eight.
    const int rest = kAssets - static_cast<int>(out.size());
    for (int k = 0; k < rest; ++k) {
        // Consecutive k go round the places, so each of the 41 gets one stack before any gets a
        // second. For k = 100 the place is 18 and the row 2, the good is (90 + 2) % 64 = 28, a
        // Wetware Mainframe, and as it costs over a million the quantity is 1 + 100 % 40 = 21.
        const int place = k % kPlaces, row = k / kPlaces;
        // Within a place the row steps through neighbouring goods, so an item comes up a second
        // time there only after 64 rows.
        const size_t good = static_cast<size_t>(place * 5 + row) % kGoods.size();
        // Minerals by the billion, ships one at a time, the rest in between.
        const std::int64_t quantity = kGoods[good].price < 100   ? 1'250'000'000 + 7'919 * k
                                      : kGoods[good].price > 5e7 ? 1 + k % 3
                                      : kGoods[good].price > 1e6 ? 1 + k % 40
                                                                 : 10 + (k * 37) % 24'000;
        const std::int64_t where = place_id(place);
        out.push_back({{"item_id", ++item}, {"type_id", good_id(good)}, {"location_id", where}, {"location_flag", "Hangar"},
                       {"location_type", where >= 1'000'000'000'000 ? "item" : "station"}, {"quantity", quantity},
                       {"is_singleton", false}});
    }
    return out;
}

// The volumes come from the id, so they vary but are the same on every run. The remainder lies
// between 40 and 939 and the total between 1,000 and 9,999, so an order never has more left than
// it started with. Id 7'200'000'007 gives 47 of 1,007.
json::object order(std::int64_t id, size_t good, bool buy, std::int64_t where, double price) {
    return {{"order_id", id}, {"type_id", good_id(good)}, {"price", price}, {"volume_remain", 40 + id % 900},
            {"volume_total", 1'000 + id % 9'000}, {"is_buy_order", buy}, {"location_id", where}, {"region_id", 10000002},
            {"issued", "2026-12-28T08:00:00Z"}, {"duration", 90}, {"range", buy ? "region" : "station"},
            {"min_volume", 1}, {"escrow", buy ? price * 40 : 0.0}};
}

// Her 120 orders (15 of them away from Jita, which My orders leaves out) or the alt's 30.
json::array orders(bool alt) {
    json::array out;
    const int count = alt ? 30 : 120;
    for (int i = 0; i < count; ++i) {
        // Her 120 orders run past the 64 goods, so the first 56 goods carry two orders each.
        const size_t good = static_cast<size_t>(alt ? i * 3 + 1 : i) % kGoods.size();
        const bool buy = i % 3 == 0;
        // Takes i = 7, 15 and so on up to 119. None of these falls on place 24, which is Jita
        // itself, so all fifteen really are elsewhere.
        const std::int64_t where = !alt && i % 8 == 7 ? place_id(i % kPlaces) : kJitaStation;
        // The rival in region_book asks 0.99 and bids 0.95 of the base price, which beats her 1.04
        // and 0.92. Changing any of these four factors can change which of her orders count as
        // outbid. The last term adds up to six hundredths so that prices are not all round.
        const double price = kGoods[good].price * (buy ? 0.92 : 1.04) + (i % 7) * 0.01;
        // Her ids, the alt's and the rival's start at 7.2, 7.3 and 7.9 billion, so no order id is
        // shared between them.
        out.push_back(order((alt ? 7'300'000'000 : 7'200'000'000) + i, good, buy, where, price));
    }
    return out;
}

// The Forge's book at Jita: another trader ahead of every other item of hers.
json::array region_book() {
    // Holds only the rival's orders, a sell and a buy for each good with an even index: 64 in all.
    // Goods with an odd index have no competitor.
    json::array out;
    std::int64_t id = 7'900'000'000;
    for (size_t good = 0; good < kGoods.size(); good += 2) {
        out.push_back(order(++id, good, false, kJitaStation, kGoods[good].price * 0.99));
        out.push_back(order(++id, good, true, kJitaStation, kGoods[good].price * 0.95));
    }
    return out;
}

json::array contracts() {
    constexpr std::string_view kStatus[] = {"outstanding", "in_progress", "finished", "expired", "outstanding"};
    // Couriers sit at index 1, and the fields below test i % 4 == 1 for them to set a reward,
    // collateral and days instead of a price. Reordering this list or changing its length means
    // changing those tests too.
    constexpr std::string_view kType[] = {"item_exchange", "courier", "auction", "item_exchange"};
    constexpr std::string_view kTitles[] = {
        "WTS Tengu fitted for C3 wormhole sites, T2 rigs, drones and a month of ammunition",
        "Courier: Perimeter to the Tesserine Salvage Yard, 340,000 m3, collateral 2.4 B, 3 days",
        "Salvage and loot from forty Level 4 missions, sorted by kind and stacked",
        "",
        "Reclamation Group doctrine Drake Navy Issue x5, fitted and insured",
        "Planetary goods for the Frontier Combine's Keepstar fuel run, see description",
    };
    json::array out;
    // The price grows by 17 percent a step, from 1.5 million at i = 0 to about 34.7 million at i =
    // 20, so the column shows widths of many sizes. The status, type and title lists have
    // different lengths, which keeps their combinations from repeating quickly.
    for (int i = 0; i < kContracts; ++i)
        out.push_back({{"contract_id", 190'000'000 + i}, {"issuer_id", i % 4 ? kPilotId : kAltId},
                       {"issuer_corporation_id", kCorporationId}, {"assignee_id", i % 5 ? 0 : kCorporationId},
                       {"acceptor_id", 0}, {"availability", i % 5 ? "public" : "corporation"},
                       {"status", kStatus[i % std::size(kStatus)]}, {"type", kType[i % std::size(kType)]},
                       {"title", kTitles[i % std::size(kTitles)]},
                       {"price", i % 4 == 1 ? 0.0 : 1.5e6 * std::pow(1.17, i)},
                       {"reward", i % 4 == 1 ? 12'500'000.0 : 0.0}, {"collateral", i % 4 == 1 ? 2.4e9 : 0.0},
                       {"volume", 1'000.0 * (i + 1)}, {"start_location_id", place_id(i % kPlaces)},
                       {"end_location_id", place_id((i + 5) % kPlaces)}, {"for_corporation", false},
                       {"date_issued", "2026-12-20T10:00:00Z"}, {"date_expired", "2027-01-17T10:00:00Z"},
                       {"days_to_complete", i % 4 == 1 ? 3 : 0}});
    return out;
}

json::array contacts() {
    json::array out;
    constexpr double kStandings[] = {10, 5, 0, -5, -10};
    // A corporation comes at each tenth contact, which is also a multiple of five, so the
    // corporations all have standing 10 while the characters run through all five standings.
    for (int i = 0; i < kContacts; ++i)
        out.push_back({{"contact_id", 2'113'000'000 + i}, {"contact_type", i % 10 ? "character" : "corporation"},
                       {"standing", kStandings[i % std::size(kStandings)]}, {"is_watched", i % 7 == 0},
                       {"label_ids", json::array{}}});
    return out;
}

json::array notifications(double now) {
    constexpr std::string_view kTypes[] = {"StructureUnderAttack", "StructureFuelAlert", "SkillTrainingComplete",
                                           "InsurancePayoutMsg", "CorpTaxChangeMsg", "ContactAdd", "KillReportVictim",
                                           "MoonminingExtractionFinished", "BountyClaimMsg", "WarDeclared"};
    json::array out;
    // The newest comes first and each next one is an hour and a half older, so the last is 118.5
    // hours back. Ids rise while the times fall. Each third one, starting with the newest, is
    // unread.
    for (int i = 0; i < 80; ++i)
        out.push_back({{"notification_id", 3'300'000'000 + i}, {"sender_id", kCorporationId},
                       {"sender_type", "corporation"}, {"timestamp", esi_time(now - 5'400.0 * i)},
                       {"type", kTypes[i % std::size(kTypes)]}, {"text", ""}, {"is_read", i % 3 != 0}});
    return out;
}

json::array fittings() {
    constexpr std::string_view kNames[] = {"Reclamation Group C3 Tengu, cloaky nullified, v4",
                                           "Frontier Combine Orca boosts and compression",
                                           "Drake Navy Issue doctrine (armor alliance fleet)", "Noctis salvager"};
    // Runs parallel to kNames and is indexed by the same i, so the two lists need the same length
    // and order: Tengu, Orca, Drake Navy Issue, Noctis.
    constexpr size_t kHulls[] = {37, 38, 36, 39};
    json::array out;
    for (int i = 0; i < 25; ++i) {
        json::array items;
        // Only goods 0 to 6 are modules, so the eighth slot wraps round to good 0 again.
        for (int m = 0; m < 8; ++m)
            items.push_back({{"type_id", good_id(static_cast<size_t>(m % 7))}, {"flag", fmt::format("HiSlot{}", m)},
                             {"quantity", 1}});
        out.push_back({{"fitting_id", 80'000 + i}, {"name", kNames[i % std::size(kNames)]},
                       {"description", "Reclamation Group doctrine"}, {"ship_type_id", good_id(kHulls[i % std::size(kHulls)])},
                       {"items", std::move(items)}});
    }
    return out;
}

json::array skills_list() {
    json::array out;
    int i = 0;
    // The increment stands in the last field on purpose: a braced list is evaluated left to right,
    // so both levels read i before it moves. The first skill gets level 1 and 256,000 points, the
    // fifth level 5 and 1,280,000.
    for (const auto& [id, name] : kSkills)
        out.push_back({{"skill_id", id}, {"active_skill_level", 1 + i % 5}, {"trained_skill_level", 1 + i % 5},
                       {"skillpoints_in_skill", 256'000 * (1 + i++ % 5)}});
    return out;
}

json::array skill_queue(double now) {
    json::array out;
    // An hour ago, so the first entry is in training now and ends in 23 hours. The entries last
    // one to four days in turn, 33 days for all fourteen.
    double start = now - 3'600;
    for (int i = 0; i < 14; ++i) {
        const double finish = start + 86'400.0 * (1 + i % 4);
        out.push_back({{"skill_id", kSkills[static_cast<size_t>(i) % kSkills.size()].first}, {"finished_level", 1 + i % 5},
                       {"queue_position", i}, {"level_start_sp", 45'255}, {"level_end_sp", 256'000},
                       {"training_start_sp", 45'255}, {"start_date", esi_time(start)}, {"finish_date", esi_time(finish)}});
        // Each skill starts when the one before ends, which leaves no gap in the queue.
        start = finish;
    }
    return out;
}

json::object clones() {
    json::array jump;
    // The picks are positions in kImplants, not type ids.
    const auto implants = [](std::initializer_list<size_t> picks) {
        json::array out;
        for (size_t p : picks) out.push_back(kImplants[p].first);
        return out;
    };
    const int places[] = {0, 3, 6, 9, 12, 15, 18};   // 3, 9 and 15 she may no longer dock at
    // Gives the clone list its different cases: those with an odd i have an empty name, and the
    // third and sixth hold no implants.
    for (size_t i = 0; i < std::size(places); ++i)
        jump.push_back({{"jump_clone_id", 12'400 + static_cast<std::int64_t>(i)}, {"location_id", structure_id(places[i])},
                        {"location_type", "structure"},
                        {"name", i % 2 ? "" : "Research and invention clone for the Hageken labs"},
                        {"implants", i % 3 == 2 ? json::array{} : implants({0, 1, 2, 3, 4, 5})}});
    // The one clone at an NPC station. It has no name key at all, unlike the others, where the
    // name may be empty but is there.
    jump.push_back({{"jump_clone_id", 12'499}, {"location_id", 60011866}, {"location_type", "station"},
                    {"implants", implants({6})}});
    return {{"home_location", {{"location_id", structure_id(1)}, {"location_type", "structure"}}},
            {"jump_clones", std::move(jump)},
            {"last_clone_jump_date", "2026-12-30T18:00:00Z"}};
}

// The summary's routes and her tabs', as `who` with her corporation and alliance.
PilotReplies replies(std::int64_t id, std::string_view who, double now, bool alt) {
    // Drops the fraction first, so every time stamp built below counts from the same whole second.
    now = std::floor(now);
    // A full set of replies to start from. The assignments below replace single routes, and
    // whatever they don't touch stays as full_pilot made it.
    PilotReplies p = full_pilot(id, now);
    p.routes[""] = ok(json::object{{"alliance_id", kAllianceId}, {"birthday", "2009-06-11T19:04:00Z"},
                                   {"bloodline_id", 4}, {"corporation_id", kCorporationId}, {"description", ""},
                                   {"gender", "female"}, {"name", who}, {"race_id", 1}, {"security_status", 4.87}});
    p.routes["/wallet"] = ok_text(alt ? "412930115.27" : "48217356004.61");
    p.routes["/location"] =
        ok(json::object{{"solar_system_id", kJitaSystem}, {"structure_id", structure_id(alt ? 4 : 1)}});
    // For her this must match the first hull in assets(), the Orca: same item id, same type and
    // the same structure as /location. The alts fly a Noctis and have no assets listed.
    p.routes["/ship"] = ok(json::object{{"ship_item_id", 1'100'000'000'001}, {"ship_name", "Tesserine Reclamation Flagship"},
                                        {"ship_type_id", good_id(alt ? 39 : 38)}});
    p.routes["/skills"] = ok(json::object{{"skills", skills_list()}, {"total_sp", 212'480'115}, {"unallocated_sp", 3'480'000}});
    p.routes["/skillqueue"] = ok(skill_queue(now));
    p.routes["/clones"] = ok(clones());
    p.routes["/implants"] = ok(json::array{kImplants[0].first, kImplants[1].first, kImplants[2].first,
                                           kImplants[3].first, kImplants[4].first, kImplants[5].first});
    p.routes["/assets"] = alt ? ok_text("[]") : FakeReply::json(200, json::serialize(assets())).with_header("X-Pages", "1");
    // orders(true) gives the same order ids whoever asks, so only one alt may return them;
    // otherwise several pilots would own the same orders.
    p.routes["/orders"] = alt && id != kAltId ? ok_text("[]") : ok(orders(alt));
    p.routes["/contracts"] = FakeReply::json(200, json::serialize(alt ? json::array{} : contracts())).with_header("X-Pages", "1");
    p.routes["/contacts"] = FakeReply::json(200, json::serialize(alt ? json::array{} : contacts())).with_header("X-Pages", "1");
    json::array points;
    // Integer division makes the balances fall from 1,250,007 for the first corporation to 104,173
    // for the twelfth.
    for (size_t i = 0; i < kLoyaltyCorps.size(); ++i)
        points.push_back({{"corporation_id", kLoyaltyCorps[i].first}, {"loyalty_points", 1'250'000 / (i + 1) + 7}});
    p.routes["/loyalty/points"] = ok(points);
    p.routes["/notifications"] = ok(notifications(now));
    p.routes["/fittings"] = ok(alt ? json::array{} : fittings());
    p.routes["/mining"] = ok_text("[]");
    p.routes["/industry/jobs"] = ok_text("[]");
    p.routes["/standings"] = ok_text("[]");
    return p;
}

}  // namespace

// Structures are numbered without gaps from index 0, so her home, index 1, is 1'035'000'000'102.
std::int64_t structure_id(int index) { return kFirstStructure + index; }
bool structure_refused(int index) { return index % 6 == 3; }   // 6 of the 24

PilotReplies pilot_replies(double now) { return replies(kPilotId, kPilot, now, false); }
PilotReplies alt_replies(const Alt& alt, double now) { return replies(alt.id, alt.name, now, true); }

// Sets up both fakes and writes nothing to disk; the characters file and the archive come from
// save_pilots and write_archive. Pass the same clock the test runs on, since the notifications and
// the skill queue are dated from it.
void serve_world(HttpFake& esi, HttpFake& fuzzwork, double now) {
    serve_universe(esi);
    serve_pilot(esi, pilot_replies(now));
    esi.reply("POST", fmt::format("/characters/{}/assets/names", kPilotId), ok_text("[]"));
    for (const Alt& alt : kAlts) {
        serve_pilot(esi, alt_replies(alt, now));
        esi.reply("POST", fmt::format("/characters/{}/assets/names", alt.id), ok_text("[]"));
    }
    // Answers from the ids in the request instead of with a fixed body, because the caller decides
    // which ids to ask for together. It captures nothing, so it can outlive this call.
    esi.on("POST", "/universe/names", [](const FakeRequest& req) {
        boost::system::error_code ec;
        json::value ids = json::parse(req.body, ec);
        if (ec || !ids.is_array()) return esi_error(400, "Invalid body");
        json::array out;
        for (const auto& v : ids.as_array()) {
            const std::int64_t id = v.to_number<std::int64_t>();
            auto it = world_names().find(id);
            // One unknown id fails the whole batch. An id added to the world but not to
            // world_names therefore costs the names of all the others asked for with it.
            if (it == world_names().end()) return esi_error(404, "Ensure all IDs are valid before resolving.");
            out.push_back(json::object{{"category", "inventory_type"}, {"id", id}, {"name", it->second}});
        }
        return ok(out);
    });
    // Structures she may not dock at answer 403, so their names can't be learnt from here. Her
    // clones at 3, 9 and 15 are among them.
    for (int i = 0; i < std::ssize(kStructures); ++i)
        esi.reply("GET", fmt::format("/universe/structures/{}", structure_id(i)),
                  structure_refused(i) ? esi_error(403, "Forbidden")
                                       : ok(json::object{{"name", kStructures[i]}, {"owner_id", kCorporationId},
                                                         {"solar_system_id", kJitaSystem}, {"type_id", 35834}}));
    esi.reply("GET", "/markets/10000002/orders", ok(region_book()));
    esi.reply("GET", "/markets/prices", ok_text("[]"));
    // Every hub prices every item of hers.
    json::object prices;
    // Keyed by type id as text: "41038", the Tengu, sells from 640,000,000 and is bought at up to
    // 582,400,000. The one reply serves whichever hub is asked about.
    for (size_t i = 0; i < kGoods.size(); ++i)
        prices[std::to_string(good_id(i))] = json::object{{"sell", {{"min", kGoods[i].price}, {"orderCount", 12}}},
                                                          {"buy", {{"max", kGoods[i].price * 0.91}, {"orderCount", 8}}}};
    fuzzwork.reply("GET", "/aggregates/", ok(prices));
}

// Writes to the path in core::config(), so the test's own configuration must be in place before.
// The asserts here and in write_archive end only the function they are in; a test that must not go
// on after a failure has to check for it itself.
void save_pilots() {
    core::CharacterMap pilots;
    std::vector<Alt> all = {{kPilotId, kPilot}};
    all.insert(all.end(), std::begin(kAlts), std::end(kAlts));
    for (const auto& [id, name] : all) {
        core::Character c = pilot_record(id, std::string(name), id == kPilotId ? "Main" : "Alts", id == kPilotId ? "trader" : "");
        // Only she is the main; the file gets one main pilot and the alts beside her.
        c.main = id == kPilotId;
        for (std::string_view scope :
             {"esi-assets.read_assets.v1", "esi-characters.read_contacts.v1", "esi-characters.read_loyalty.v1",
              "esi-characters.read_notifications.v1", "esi-characters.read_standings.v1", "esi-clones.read_clones.v1",
              "esi-clones.read_implants.v1", "esi-contracts.read_character_contracts.v1", "esi-fittings.read_fittings.v1",
              "esi-industry.read_character_jobs.v1", "esi-industry.read_character_mining.v1",
              "esi-location.read_location.v1", "esi-location.read_online.v1", "esi-location.read_ship_type.v1",
              "esi-markets.read_character_orders.v1", "esi-skills.read_skillqueue.v1", "esi-skills.read_skills.v1",
              "esi-universe.read_structures.v1", "esi-wallet.read_character_wallet.v1"})
            c.scopes.emplace_back(scope);
        pilots[id] = std::move(c);
    }
    const auto file = core::config()->characters_file;
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(core::write_character_records(file, pilots));
}

// Call it once per archive: the transaction and journal ids start from the same numbers each time,
// and those rows go in by plain INSERT. The item rows use INSERT OR REPLACE and can be written
// again.
void write_archive() {
    {
        // The inner block ends this handle's life before the second database is opened.
        auto universe = core::open_universe_db(core::universe_db_path());
        ASSERT_TRUE(universe) << universe.error().text;
        std::string types, market;
        for (size_t i = 0; i < kGoods.size(); ++i) {
            const std::string name = fmt::format("'{}'", kGoods[i].name);   // none of the names holds a quote
            const std::string_view sep = i ? "," : "";
            // The values go in by position, so they must follow the column order of type_info, and
            // those below that of market_types.
            types += fmt::format("{}({}, {}, 300, 'Goods', 7, 'Module', NULL, 1, {}, 1)", sep, good_id(i), name,
                                 kGoods[i].volume);
            market += fmt::format("{}({}, {}, 300, {})", sep, good_id(i), name, kGoods[i].volume);
        }
        ASSERT_TRUE(universe->exec(fmt::format("INSERT OR REPLACE INTO type_info VALUES {};"
                                               " INSERT OR REPLACE INTO market_types VALUES {};",
                                               types, market)));
    }
    auto db = core::open_db(core::db_path());
    ASSERT_TRUE(db) << db.error().text;
    const std::string today = app::today_utc_date_f64();
    std::string snapshots, trades, journal;
    std::int64_t tx = 6'100'000'000, entry = 2'100'000'000;
    // Thirty days with today as the last, so charts that reach up to the present have a point for
    // it.
    for (int day = -29; day <= 0; ++day) {
        const std::string date = domain::shift_date(today, day);
        for (std::int64_t id : {kPilotId, kAltId}) {
            const bool her = id == kPilotId;
            // Her first figure climbs by 90 million a day, from 45.59 billion to 48.2 billion,
            // close to the balance the /wallet route gives. The alt's stays at 410 million, near
            // its own balance.
            fmt::format_to(std::back_inserter(snapshots), "{}('{}', {}, {}, {}, {}, {})", snapshots.empty() ? "" : ",",
                           date, id, her ? 4.82e10 + day * 9e7 : 4.1e8, her ? 3.1e10 : 2.2e9, her ? 6.4e9 : 0.0,
                           her ? 1.1e9 : 0.0);
            // Each division rounds down, so the total may fall short of kTransactions. With 1,000
            // it would be 33 a day, split into 23 for her and 9 for the alt, 960 in all. Below 60
            // both shares are zero, and the INSERT for trades would have no rows and fail.
            const int per_day = kTransactions / 30 * (her ? 7 : 3) / 10;
            for (int t = 0; t < per_day; ++t) {
                // Adding 30 keeps the sum positive for day = -29, before the cast to an unsigned
                // type. The same t names the next item on the following day.
                const size_t good = static_cast<size_t>(t * 3 + day + 30) % kGoods.size();
                const bool buy = t % 2 == 0;
                fmt::format_to(std::back_inserter(trades), "{}({}, {}, '{}T{:02}:{:02}:00Z', {}, {}, {}, {}, {})",
                               trades.empty() ? "" : ",", ++tx, id, date, t % 24, t % 60, good_id(good),
                               kGoods[good].price > 5e7 ? 1 : 100 + t * 11, kGoods[good].price * (buy ? 0.93 : 1.02),
                               buy ? 1 : 0, kJitaStation);
            }
            fmt::format_to(std::back_inserter(journal),
                           "{}({}, {}, '{}T23:00:00Z', 'market_transaction', {}), ({}, {}, '{}T23:10:00Z', "
                           "'brokers_fee', {})",
                           journal.empty() ? "" : ",", entry + 1, id, date, her ? 3.4e8 : 2.1e7, entry + 2, id, date,
                           her ? -1.2e7 : -8e5);
            // Moved on only after the call, because the order in which function arguments are
            // evaluated is not fixed; two increments inside it could swap the ids.
            entry += 2;
        }
    }
    for (const std::string& sql :
         {"INSERT INTO networth VALUES " + snapshots,
          "INSERT INTO transactions (transaction_id, character_id, date, type_id, quantity, unit_price, is_buy, "
          "location_id) VALUES " + trades,
          "INSERT INTO journal (id, character_id, date, ref_type, amount) VALUES " + journal}) {
        // Each statement holds a month of rows, so a failure prints only its first 300 characters.
        auto done = db->exec(sql);
        ASSERT_TRUE(done) << done.error().text << "\n" << sql.substr(0, 300);
    }
}

}  // namespace vantrel::test::veteran
