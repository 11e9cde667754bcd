// The names of a player who has played for years, at the game's longest: a
// 37-character pilot, a 50-character corporation and alliance, and structures
// and projects named with 60 to 80 characters. The layout tests fill each
// screen's data with these beside their everyday names, so a page is drawn
// as full as such a player sees it.
#pragma once
#include <cstdint>
#include <string_view>

namespace vantrel::test::veteran {

// The pilot; her id is an ordinary character id the tests' ESI fakes answer for.
inline constexpr std::int64_t kPilotId = 90000001;
inline constexpr std::string_view kPilot = "Ilsa Varkonen-Tesserine Aldermoor Vex";   // 37 characters
inline constexpr std::string_view kCorporation = "Tesserine Deep Space Salvage and Reclamation Group";   // 50
inline constexpr std::string_view kAlliance = "Aldermoor Consolidated Frontier Mining Combine Ltd";   // 50

// Structures of her corporation and its friends, as the game names them
// ("{system} - {name}"): 60 to 70 characters.
inline constexpr std::string_view kStructures[] = {
    "Perimeter - Tesserine Salvage Yard and Research Annex Number Two",
    "Jita IV - Moon 4 - Aldermoor Consolidated Refinery and Reactor",
    "Amarr VIII (Oris) - Frontier Combine Manufacturing Hub Alpha",
    "Dodixie IX - Moon 20 - Deep Space Reclamation Logistics Depot",
    "Rens VI - Moon 8 - Tesserine Reclamation Group Capital Shipyard",
    "Hek VIII - Moon 12 - Aldermoor Frontier Combine Market Exchange",
    "Sobaseki - Deep Space Salvage Staging Citadel and Jump Clone Bay",
    "Ikuchi - Tesserine Reclamation Group Moon Drill and Athanor Three",
    "Niarja - Aldermoor Consolidated Frontier Forward Operating Keep",
    "Urlen - Frontier Mining Combine Ore Compression and Reprocessing",
    "Maurasi - Deep Space Salvage and Reclamation Tatara Refinery One",
    "Uedama - Tesserine Convoy Rest Stop and Emergency Repair Station",
    "Oursulaert - Aldermoor Combine Federation Trade Post and Archive",
    "Tash-Murkon Prime - Frontier Mining Combine Blueprint Library",
    "Hageken - Tesserine Salvage Group Invention and Copying Complex",
    "Botane - Aldermoor Consolidated Research Laboratory and Archives",
    "Egghelende - Deep Space Reclamation Capital Component Assembly",
    "Tama - Frontier Combine Lowsec Staging Fortizar and Fuel Depot",
    "Amamake - Aldermoor Consolidated Faction Warfare Staging Azbel",
    "Ashab - Tesserine Deep Space Salvage Freight Hub and Courier Desk",
    "Kisogo - Frontier Mining Combine Ice Harvesting Support Raitaru",
    "Osmon - Aldermoor Consolidated Ore Buyback and Compression Array",
    "Sivala - Deep Space Salvage Group Orca Staging and Boosting Post",
    "Old Man Star - Tesserine Reclamation Group Lowsec Market Keepstar Two",
};

}  // namespace vantrel::test::veteran
