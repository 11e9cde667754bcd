/*
 * Builds zip archives with libzip, either from named strings kept in memory or from files on disk,
 * and supplies one ready set of linked sample records. SdeZip gathers content in a map sorted by
 * name, and nothing reaches the disk until write() runs. Both writers take the same path:
 * create_zip opens the archive, add_source registers each member, and close_zip does the
 * compressing and writing. A failed add_source or close_zip has already discarded the archive, so
 * callers just return the error and must not touch the handle again.
 */
#include "tests/support/sde_fixture.hpp"

#include <zip.h>

namespace vantrel::test {

namespace {

// Copies the text into a string, because libzip's message belongs to the archive and is lost once
// that is discarded. Call it before zip_discard.
std::string zip_message(zip_t* za) { return zip_error_strerror(zip_get_error(za)); }

// Adds one source under `name`; on failure the source is freed and the archive
// discarded, and the error is returned.
Status add_source(zip_t* za, const std::string& name, zip_source_t* src, int level) {
    // A null source means libzip could not create it, with the reason left in the archive. There
    // is no source to free here, unlike in the failure below.
    if (!src) {
        std::string msg = zip_message(za);
        zip_discard(za);
        return fail(msg);
    }
    // With the overwrite flag a repeated name replaces the earlier member, so the last entry wins
    // when a list given to write_zip_from_files names a member twice.
    zip_int64_t index = zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // libzip takes ownership of the source only when the add succeeds. After a failure it is
        // still ours to free; after a success, freeing it here would be a double free.
        zip_source_free(src);
        std::string msg = zip_message(za);
        zip_discard(za);
        return fail(msg);
    }
    zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level));
    return ok();
}

Result<zip_t*> create_zip(const fs::path& file) {
    int code = 0;
    // Truncating makes libzip ignore what an existing file holds, so no member of an earlier
    // archive survives in the new one.
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) {
        // Without an archive handle there is nothing to ask for a message, so the bare code is
        // wrapped in a temporary error object. Its text must be copied before zip_error_fini
        // releases it.
        zip_error_t err;
        zip_error_init_with_code(&err, code);
        std::string msg = zip_error_strerror(&err);
        zip_error_fini(&err);
        return fail(msg);
    }
    return za;
}

Status close_zip(zip_t* za) {
    // The sources are read and compressed here, so a source that cannot be read may only show up
    // now. A failed close leaves the handle open, which is why it still has to be discarded.
    if (zip_close(za) != 0) {
        std::string msg = zip_message(za);
        zip_discard(za);
        return fail(msg);
    }
    return ok();
}

}  // namespace

const std::vector<std::string>& sde_member_names() {
    // Built on the first call and shared afterwards, so the returned reference stays valid for
    // later callers. The order here does not carry over to the archive, since SdeZip keeps its
    // members sorted by name.
    static const std::vector<std::string> names = {
        "types.jsonl", "mapRegions.jsonl", "mapConstellations.jsonl", "mapSolarSystems.jsonl",
        "mapStargates.jsonl", "npcStations.jsonl", "agentTypes.jsonl", "npcCorporationDivisions.jsonl",
        "factions.jsonl", "npcCorporations.jsonl", "npcCharacters.jsonl", "categories.jsonl", "groups.jsonl",
        "planetSchematics.jsonl", "blueprints.jsonl", "dogmaAttributes.jsonl", "dogmaEffects.jsonl",
        "dungeons.jsonl", "dbuffCollections.jsonl", "typeMaterials.jsonl", "stationOperations.jsonl",
        "_sde.jsonl", "typeLists.jsonl", "missions.jsonl", "typeDogma.jsonl", "mapPlanets.jsonl",
    };
    return names;
}

SdeZip::SdeZip() {
    // Indexing the map is enough to create the entry with an empty string as its content.
    for (const std::string& name : sde_member_names()) members_[name];
}

SdeZip& SdeZip::lines(std::string_view member, std::initializer_list<std::string_view> lines) {
    // An unknown name creates a new member, so a misspelt one is added beside the real one, which
    // keeps its old content. An empty list leaves the member present with no bytes.
    std::string& content = members_[std::string(member)];
    content.clear();
    for (std::string_view l : lines) {
        content += l;
        content += '\n';
    }
    return *this;
}

SdeZip& SdeZip::lines(std::string_view member, const std::vector<std::string>& lines) {
    std::string& content = members_[std::string(member)];
    content.clear();
    for (const std::string& l : lines) {
        content += l;
        content += '\n';
    }
    return *this;
}

SdeZip& SdeZip::raw(std::string_view member, std::string content) {
    members_[std::string(member)] = std::move(content);
    return *this;
}

SdeZip& SdeZip::add(std::string_view member, std::string_view line) {
    std::string& content = members_[std::string(member)];
    // The line goes straight after the existing bytes. If raw() left content without a final line
    // feed, the two join: raw "a" and then add "b" give the single line "ab".
    content += line;
    content += '\n';
    return *this;
}

SdeZip& SdeZip::without(std::string_view member) {
    // Removes the member itself, which is a different case from an empty one. A name that is not
    // there is ignored, and a later lines(), raw() or add() brings a removed member back.
    if (auto it = members_.find(member); it != members_.end()) members_.erase(it);
    return *this;
}

Status SdeZip::write(const fs::path& file) const {
    zip_t* za = TRY(create_zip(file));
    for (const auto& [name, content] : members_) {
        // The archive keeps a pointer to the content until zip_close, and the
        // members outlive the call.
        zip_source_t* src = zip_source_buffer(za, content.data(), content.size(), 0);
        // Level 6 is fixed here; only write_zip_from_files lets the caller choose.
        TRY_VOID(add_source(za, name, src, 6));
    }
    return close_zip(za);
}

// The records refer to one another by id across members, so changing a key here means changing the
// lines that name it. Some ids lead outside the set, such as material 34 and invention product
// 11197, which have no line in types.jsonl.
SdeZip small_sde() {
    SdeZip z;
    // Each category is used by at least one group below. Category 6 also carries a German name, so
    // a reader has to pick the language.
    z.lines("categories.jsonl", {
        R"j({"_key":2,"name":{"en":"Celestial"}})j", R"j({"_key":6,"name":{"en":"Ship","de":"Schiff"}})j",
        R"j({"_key":7,"name":{"en":"Module"}})j", R"j({"_key":8,"name":{"en":"Charge"}})j",
        R"j({"_key":9,"name":{"en":"Blueprint"}})j", R"j({"_key":11,"name":{"en":"Entity"}})j",
        R"j({"_key":25,"name":{"en":"Asteroid"}})j", R"j({"_key":43,"name":{"en":"Planetary Commodities"}})j",
    });
    z.lines("groups.jsonl", {
        R"j({"_key":7,"categoryID":2,"name":{"en":"Planet"},"published":false})j",
        R"j({"_key":25,"categoryID":6,"name":{"en":"Frigate"},"published":true})j",
        R"j({"_key":53,"categoryID":7,"name":{"en":"Energy Weapon"},"published":true})j",
        R"j({"_key":105,"categoryID":9,"name":{"en":"Frigate Blueprint"},"published":true})j",
        R"j({"_key":385,"categoryID":8,"name":{"en":"Heavy Missile"},"published":true})j",
        R"j({"_key":450,"categoryID":25,"name":{"en":"Arkonor"},"published":true})j",
        R"j({"_key":562,"categoryID":11,"name":{"en":"Asteroid Guristas Frigate"},"published":false})j",
        R"j({"_key":988,"categoryID":2,"name":{"en":"Wormhole"},"published":false})j",
        R"j({"_key":1042,"categoryID":43,"name":{"en":"Basic Commodities - Tier 1"},"published":true})j",
    });
    // The name of type 23707 ends in a space, and the dungeon and mission names further down have
    // one at both ends, so stored names show whether the reader trims them.
    z.lines("types.jsonl", {
        R"j({"_key":11,"groupID":7,"name":{"en":"Planet (Temperate)"},"published":false,"radius":6000000.0})j",
        R"j({"_key":22,"groupID":450,"name":{"en":"Arkonor"},"portionSize":100,"published":true,"volume":16.0,"marketGroupID":512})j",
        R"j({"_key":209,"groupID":385,"name":{"en":"Scourge Heavy Missile"},"published":true,"marketGroupID":640,"volume":0.03})j",
        R"j({"_key":587,"capacity":140.0,"groupID":25,"marketGroupID":61,"mass":1067000.0,"metaGroupID":1,"name":{"en":"Rifter"},"portionSize":1,"published":true,"radius":31.0,"volume":27289.0})j",
        R"j({"_key":691,"groupID":105,"name":{"en":"Rifter Blueprint"},"published":true,"marketGroupID":261,"volume":0.01})j",
        R"j({"_key":2073,"groupID":1042,"name":{"en":"Bacteria"},"published":true,"marketGroupID":1334,"volume":0.38})j",
        R"j({"_key":2268,"groupID":1042,"name":{"en":"Aqueous Liquids"},"published":true,"marketGroupID":1335,"volume":0.01})j",
        R"j({"_key":2469,"groupID":1028,"name":{"en":"Basic Industry Facility"},"published":true})j",
        R"j({"_key":3001,"groupID":53,"metaGroupID":2,"metaLevel":1,"name":{"en":"Small Focused Beam Laser II"},"published":true,"variationParentTypeID":3000,"volume":5.0,"marketGroupID":570})j",
        R"j({"_key":23707,"groupID":562,"name":{"en":"Pithi Despoiler "},"published":false,"mass":1000000.0})j",
        R"j({"_key":30583,"groupID":988,"name":{"en":"Wormhole K162"},"published":false})j",
    });
    // One region of ordinary space and one with a wormhole class; each has a constellation below,
    // and each constellation at least one system.
    z.lines("mapRegions.jsonl", {
        R"j({"_key":10000002,"name":{"en":"The Forge"}})j",
        R"j({"_key":11000001,"name":{"en":"A-R00001"},"wormholeClassID":1})j",
    });
    z.lines("mapConstellations.jsonl", {R"j({"_key":20000020,"regionID":10000002})j", R"j({"_key":21000001,"regionID":11000001})j"});
    // Jita's status has many decimals, while the others are round and one is negative. System
    // 31000001 appears in no stargate line, so it has no neighbours.
    z.lines("mapSolarSystems.jsonl", {
        R"j({"_key":30000142,"constellationID":20000020,"name":{"en":"Jita"},"regionID":10000002,"securityStatus":0.9459131166648389})j",
        R"j({"_key":30000144,"constellationID":20000020,"name":{"en":"Perimeter"},"regionID":10000002,"securityStatus":0.9})j",
        R"j({"_key":31000001,"constellationID":21000001,"name":{"en":"J100001"},"regionID":11000001,"securityStatus":-1.0})j",
    });
    // The two gates name each other, which gives the link between Jita and Perimeter once in each
    // direction.
    z.lines("mapStargates.jsonl", {
        R"j({"_key":50001248,"solarSystemID":30000144,"destination":{"solarSystemID":30000142,"stargateID":50001249}})j",
        R"j({"_key":50001249,"solarSystemID":30000142,"destination":{"solarSystemID":30000144,"stargateID":50001248}})j",
    });
    z.lines("npcStations.jsonl", {
        R"j({"_key":60003760,"operationID":26,"ownerID":1000035,"reprocessingEfficiency":0.5,"reprocessingStationsTake":0.05,"solarSystemID":30000142})j",
    });
    z.lines("stationOperations.jsonl", {R"j({"_key":26,"operationName":{"en":"Assembly Plant"},"services":[5,14,15]})j"});
    z.lines("agentTypes.jsonl", {R"j({"_key":2,"name":"BasicAgent"})j"});
    z.lines("npcCorporationDivisions.jsonl", {R"j({"_key":24,"internalName":"Security","name":{"en":"Security"}})j"});
    z.lines("factions.jsonl", {R"j({"_key":500010,"name":{"en":"Guristas"}})j"});
    z.lines("npcCorporations.jsonl", {R"j({"_key":1000127,"factionID":500010,"name":{"en":"Guristas"}})j"});
    // Only the first character has an agent object. It ties together agent type 2, division 24,
    // corporation 1000127 and the station in Jita; the second shares the corporation and station
    // but is no agent.
    z.lines("npcCharacters.jsonl", {
        R"j({"_key":3018920,"agent":{"agentTypeID":2,"divisionID":24,"isLocator":false,"level":4},"corporationID":1000127,"locationID":60003760,"name":{"en":"Agent One"}})j",
        R"j({"_key":3018921,"corporationID":1000127,"locationID":60003760,"name":{"en":"Not An Agent"}})j",
    });
    // One cycle turns 3000 of type 2268 into 20 of type 2073. The isInput flag alone tells the two
    // apart, and the pin is the facility, type 2469.
    z.lines("planetSchematics.jsonl", {
        R"j({"_key":121,"cycleTime":1800,"name":{"en":"Bacteria"},"pins":[2469],"types":[{"_key":2268,"isInput":true,"quantity":3000},{"_key":2073,"isInput":false,"quantity":20}]})j",
    });
    // Blueprint 691 has the same id as its own type and makes one of type 587. Its copying
    // activity has just a time, so materials, products and skills can be absent from an activity.
    z.lines("blueprints.jsonl", {
        R"j({"_key":691,"activities":{"copying":{"time":4800},"invention":{"materials":[{"quantity":2,"typeID":20172}],"products":[{"probability":0.3,"quantity":1,"typeID":11197}],"skills":[{"level":1,"typeID":3402}],"time":63900},"manufacturing":{"materials":[{"quantity":32000,"typeID":34}],"products":[{"quantity":1,"typeID":587}],"skills":[{"level":1,"typeID":3380}],"time":6000}},"blueprintTypeID":691,"maxProductionLimit":300})j",
    });
    z.lines("dogmaAttributes.jsonl", {
        R"j({"_key":4,"defaultValue":0.0,"highIsGood":true,"name":"mass","stackable":true})j",
        R"j({"_key":114,"defaultValue":0,"highIsGood":false,"name":"emDamage","stackable":false})j",
    });
    // Effect 10 has modifiers and effect 6743 has no modifierInfo key. Type 23707 in
    // typeDogma.jsonl uses both.
    z.lines("dogmaEffects.jsonl", {
        R"j({"_key":10,"effectCategoryID":2,"name":"targetAttack","modifierInfo":[{"func":"ItemModifier","domain":"shipID","modifiedAttributeID":51,"operation":6}]})j",
        R"j({"_key":6743,"effectCategoryID":1,"name":"entityWebifyingEffect"})j",
    });
    z.lines("dungeons.jsonl", {
        R"j({"_key":1,"allowedShipsList":[1],"archetypeID":5,"description":{"en":"Pirates hide here."},"factionID":500010,"name":{"en":" Guristas Hideaway "}})j",
    });
    z.lines("dbuffCollections.jsonl", {
        R"j({"_key":10,"aggregateMode":"Maximum","developerDescription":"Shield HP","displayName":{"en":"Shield HP bonus"},"itemModifiers":[{"dogmaAttributeID":263}],"operationName":"PostPercent"})j",
    });
    z.lines("typeMaterials.jsonl", {R"j({"_key":22,"materials":[{"materialTypeID":34,"quantity":22000}]})j"});
    // The build number equals kSmallSdeBuild and the date equals the one sde_pointer_text writes.
    // Change them together, or the pointer and the archive will describe different releases.
    z.lines("_sde.jsonl", {R"j({"_key":"sde","buildNumber":3044337,"releaseDate":"2025-06-12T11:00:00Z"})j"});
    z.lines("typeLists.jsonl", {R"j({"_key":1,"includedGroupIDs":[25,26]})j"});
    z.lines("missions.jsonl", {R"j({"_key":1,"killMission":{"dungeonID":1},"name":{"en":" The Blockade "}})j"});
    // Having no effects is written in two ways: type 209 has an empty list, and type 30583 lacks
    // the key.
    z.lines("typeDogma.jsonl", {
        R"j({"_key":209,"dogmaAttributes":[{"attributeID":114,"value":100.0}],"dogmaEffects":[]})j",
        R"j({"_key":587,"dogmaAttributes":[{"attributeID":263,"value":450.0},{"attributeID":38,"value":135.0}],"dogmaEffects":[{"effectID":11,"isDefault":false}]})j",
        R"j({"_key":3001,"dogmaAttributes":[{"attributeID":50,"value":1.0}],"dogmaEffects":[{"effectID":10,"isDefault":true}]})j",
        R"j({"_key":23707,"dogmaAttributes":[{"attributeID":51,"value":4000.0},{"attributeID":114,"value":10.0},{"attributeID":118,"value":5.0},{"attributeID":64,"value":2.0},{"attributeID":263,"value":1000.0},{"attributeID":271,"value":0.5}],"dogmaEffects":[{"effectID":10,"isDefault":true},{"effectID":6743,"isDefault":false}]})j",
        R"j({"_key":30583,"dogmaAttributes":[{"attributeID":1381,"value":6.0},{"attributeID":1382,"value":960.0},{"attributeID":1383,"value":2000000000.0},{"attributeID":1385,"value":500000000.0},{"attributeID":1384,"value":0.0}]})j",
    });
    z.lines("mapPlanets.jsonl", {R"j({"_key":40009077,"celestialIndex":4,"solarSystemID":30000142,"typeID":11})j"});
    return z;
}

Status write_zip_from_files(const fs::path& file, const std::vector<std::pair<std::string, fs::path>>& members,
                            int level) {
    zip_t* za = TRY(create_zip(file));
    for (const auto& [name, path] : members) {
        // Offset 0 with length -1 takes the file to its end. The files must stay in place and
        // unchanged until close_zip returns.
        zip_source_t* src = zip_source_file(za, path.c_str(), 0, -1);
        TRY_VOID(add_source(za, name, src, level));
    }
    return close_zip(za);
}

}  // namespace vantrel::test
