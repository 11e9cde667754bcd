/*
 * Checks the HTML of the system panel and of two small pieces of it, the facts line and the count
 * of unscanned signatures. The pieces are compared with text written here; the whole panel is
 * compared with golden files. For the panel, the fixture fills the sources it draws on: star map,
 * links and their masses, a pilot's position, scanner readings, a pasted D-scan and fake ESI and
 * zKillboard servers. The tests then take some of these away and also count the requests that one
 * rendering causes.
 */
#include "app/wormhole/system_panel.hpp"

#include "app/wormhole/dscan_store.hpp"
#include "core/db/db.hpp"
#include "core/db/db_pool.hpp"
#include "core/sde/universe_db.hpp"
#include "domain/scan/dscan_text.hpp"
#include "tests/app/wormhole/panel_home.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/raw_settings.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;
using test::FakeReply;

// The signal is fixed at 50 and the note left empty; the tests here vary only the other fields.
wh::Sig sig(std::string id, std::string group, std::string name = "", std::string code = "", bool missing = false) {
    return {std::move(id), std::move(group), std::move(name), 50, std::move(code), "", missing};
}

TEST(SystemFacts, AWormholeSystemsLabelEffectStaticsAndLibraryPage) {
    // The library links are shared by the whole program. Empty ones make the codes come out as
    // plain text, and the previous ones are put back at the end so that later tests don't inherit
    // these.
    const LibraryLinks previous = set_library_links({});
    constexpr int64_t kPulsar = 31000356, kWolfRayet = 31000006, kUnlisted = 31009999, kKspace = 30000142;
    // The fixture gets no effects or statics, only class and name, so those parts of the line come
    // from a separate local table. This map knows B274 but not O477, which is why O477 stands
    // without a destination.
    const wh::UniverseMap map = test::MapFixture()
                                    .wormhole(kPulsar, 2, "J125227")
                                    .wormhole(kWolfRayet, 18, "J174618")
                                    .wormhole(kUnlisted, 3, "J&9999")
                                    .high_sec(kKspace, "Jita")
                                    .wh_type({"B274", 30583, 7, 960.0, 2e9, 3e8})
                                    .build();
    // The other way round: B274 has no destination here and stands alone, while O477 leads to
    // class 3 and gets "C3".
    const wh::UniverseMap exit_side = test::MapFixture()
                                          .wormhole(kPulsar, 2, "J125227")
                                          .wh_type({"B274", 30583, std::nullopt, 960.0, 2e9, 3e8})
                                          .wh_type({"O477", 30584, 3, 960.0, 2e9, 3e8})
                                          .build();
    struct Case {
        const char* what;
        int64_t system;
        const wh::UniverseMap* map;
        std::string want;
    };
    const Case cases[] = {
        {"statics whose types the map knows lead somewhere", kPulsar, &map,
         R"(<p class="facts">C2 · Pulsar · statics B274 high-sec, O477</p>)"},
        {"the exit side adds nothing", kPulsar, &exit_side, R"(<p class="facts">C2 · Pulsar · statics B274, O477 C3</p>)"},
        {"Wolf-Rayet shortened, no statics", kWolfRayet, &map, R"(<p class="facts">Drifter · Wolf-Rayet · no statics</p>)"},
        {"not in the table", kUnlisted, &map, R"(<p class="facts">C3 · statics aren't in the local list</p>)"},
        {"k-space", kKspace, &map, ""},
        {"unknown to the map", 31000005, &map, ""},
        {"no map", kPulsar, nullptr, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(render_system_facts(c.system, c.map), c.want) << c.what;

    // The address from `lookup` has a bare "&", which must come out as "&amp;" inside the href.
    // The result of `link_or_text` is already markup and goes in unchanged.
    set_library_links({.lookup = [](std::string_view section, std::string_view name) -> std::optional<std::string> {
                           if (section == "systems") return fmt::format("/library/systems/{}?a&b", name);
                           return std::nullopt;
                       },
                       .link_or_text = [](std::string_view section, std::string_view label) {
                           return fmt::format(R"(<a href="/library/{}/{}">{}</a>)", section, label, label);
                       }});
    EXPECT_EQ(render_system_facts(kPulsar, &map),
              R"(<p class="facts">C2 · Pulsar · statics <a href="/library/wh/B274">B274</a> high-sec, <a href="/library/wh/O477">O477</a> · <a href="/library/systems/J125227?a&amp;b">J125227 in the Library</a></p>)");
    set_library_links(previous);
}

TEST(SystemFacts, UnscannedCountsRowsWithoutAGroupThatAreNotMissing) {
    // B-2 has no group, but it is missing from the last paste and so doesn't count; with nothing
    // to count there is no paragraph at all.
    EXPECT_EQ(render_unscanned_count(std::vector<wh::Sig>{sig("A-1", "Wormhole"), sig("B-2", "", "", "", true)}), "");
    EXPECT_EQ(render_unscanned_count(std::vector<wh::Sig>{sig("A-1", ""), sig("B-2", "", "", "", true)}),
              R"(<p class="muted small">1 signature still unscanned</p>)");
    EXPECT_EQ(render_unscanned_count(std::vector<wh::Sig>{sig("A-1", ""), sig("C-3", ""), sig("D-4", "Gas Site")}),
              R"(<p class="muted small">2 signatures still unscanned</p>)");
}

class SystemPanelTest : public test::PanelHome {
protected:
    // One row of each kind: a wormhole with a code, a missing data site and a row without a group,
    // which is the one still unscanned.
    std::vector<wh::Sig> sigs{sig("ABC-100", "Wormhole", "", "B274"),
                              sig("DEF-200", "Data Site", "Unsecured Perimeter Amplifier", "", true),
                              sig("GHI-300", "")};
    std::vector<wh::Link> links;
    wh::LinkMasses masses;

    // Here, a C2, holds the chain between high-sec Perimeter (a gate from Jita)
    // and Deep. Ann sits here in a Rifter reading her Probe Scanner and D-scan;
    // a D-scan was pasted ten minutes ago, zKillboard knows one kill here.
    void SetUp() override {
        // The base class goes first, since the steps below write into the home and the fake
        // servers it provides.
        PanelHome::SetUp();
        // The extra rows give the map the ship type of Ann's Rifter and the Moon type that appears
        // in the D-scan text.
        install_map(
            "INSERT INTO type_info (id, name, group_id, group_name, category_id, category_name, portion, volume, market)"
            " VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', 1, 1, 1);"
            "INSERT INTO space_types VALUES (14, 'Moon', 'Moon', 'Celestial');");
        // 57600 seconds are 16 hours, and this hole was seen six hours before kT, so about ten
        // hours remain. The link to kDeep has neither code nor life.
        wh::Link out = test::hole(kPerimeter, kHere, kT - 6 * 3600);
        out.sig_b = "ABC-100";
        out.code = "B274";
        out.life = 57600;
        links = {out, test::hole(kHere, kDeep, kT - 600)};
        // The keys must be the same ordered pairs as in `links`. One Rifter's mass, 1,067,000 kg,
        // has gone through the first hole; the second has no code, so its two limits are empty.
        masses = {{{kPerimeter, kHere}, {1, 1'067'000, 2e9, 3e8}}, {{kHere, kDeep}, {0, 0, {}, {}}}};

        esi.reply("GET", "/universe/types/587", FakeReply::json(200, R"({"name":"Rifter","mass":1067000})"));
        pilot(90000001, "Ann", kHere, kRifter);
        scan_watch_publish(90000001, {"Ann", "", kHere, kT - 30, 3, true});
        // Doubled braces are fmt's way of writing single ones. The sites are stored under the
        // system's id, and XYZ-900 is not among the pasted signatures.
        test::put_raw_setting("scanner_sites", fmt::format(R"({{"{}": {{"at": {}, "sites": [
            {{"id": "XYZ-900", "group": "Combat Site", "name": "Perimeter Ambush Point", "signal": 100}}]}}}})",
                                                           kHere, kT - 89));
        auto db = core::pooled_db(core::db_path());
        ASSERT_TRUE(db);
        // D-scan lines are name, type and distance separated by tabs, as copied from the game.
        ASSERT_TRUE(dscan_insert(**db, kHere, "Bob\tRifter\t5,000 km\nMoon 1\tMoon\t1 AU", kT - 600));
        esi_names = {{99000001, "Hole Dwellers"}};
        zkill.reply("GET", kills_path(kHere),
                    FakeReply::json(200, R"([{"killmail_time": "2025-06-15T12:06:40Z", "attackers": [{"alliance_id": 99000001}],
                                              "victim": {"corporation_id": 1000125}}])"));
    }

    std::string panel(int64_t system, std::string_view name, std::span<const wh::Sig> s, bool with_map) {
        // The panel is appended to text that is already there, so the golden files also show that
        // "<main>" in front survives.
        std::string out = "<main>";
        // This variable keeps the map alive while the renderer works with the bare pointer taken
        // from it.
        const auto map = load_universe_map();
        render_system_panel(out, system, name, s, with_map ? map.get() : nullptr, links, kT, masses);
        // The fake's port changes from run to run.
        for (size_t at; (at = out.find(zkill.base_url())) != std::string::npos;)
            out.replace(at, zkill.base_url().size(), "http://zkillboard.test");
        return out;
    }
};

TEST_F(SystemPanelTest, AnEmptyKspaceSystem) {
    // Together with the empty signature list this leaves a system without any connection. Ann's
    // scanner report is also published again, now five minutes old instead of 30 seconds.
    links.clear();
    masses.clear();
    scan_watch_publish(90000001, {"Ann", "", kHere, kT - 300, 3, true});
    test::check_golden(panel(kPerimeter, "Perimeter", {}, true), "app/wormhole/golden/panel_kspace.html");
}

TEST_F(SystemPanelTest, AWormholeSystemOnItsWayOut) {
    test::check_golden(panel(kHere, "J125227", sigs, true), "app/wormhole/golden/panel_chain.html");
    // Rendering one panel asks for the ship type and for the kills once each.
    EXPECT_EQ(esi.count("GET", "/universe/types/587"), 1u);
    EXPECT_EQ(kill_requests(kHere), 1u);
}

TEST_F(SystemPanelTest, TheSameWithoutTheStarMap) {
    // Both have to go: the map held in memory and the file it would be loaded from again. The name
    // carries "&" and "<" because it is put into HTML.
    app::reset_universe_map_for_tests();
    std::filesystem::remove(core::universe_db_path());
    test::check_golden(panel(kHere, "J125227 & <co>", sigs, false), "app/wormhole/golden/panel_no_map.html");
    EXPECT_TRUE(esi.requests().empty()) << "no ship to look for without the map";
    EXPECT_EQ(kill_requests(kHere), 0u);
}

}  // namespace
}  // namespace vantrel::app
