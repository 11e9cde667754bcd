/*
 * Compares the HTML returned by render_industry_settings_tab with literal text. Settings, an
 * optional scan and a trade hub name go in and one string comes out, so the tests need no server
 * or database. The first test passes a null scan and pins the default form and help; the second
 * builds a scan by hand and follows how its places, names and structure factors reach the build
 * station list and the help. Markup is matched byte for byte, so a changed attribute order or
 * wording fails here.
 */
#include "app/industry/industry_settings_tab.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vantrel::app {
namespace {

bool holds(const std::string& html, const std::string& part) { return html.find(part) != std::string::npos; }

TEST(IndustrySettingsTab, DefaultsWithoutAScan) {
    // The null scan leaves Automatic as the only build station. The default materials hub is the
    // second option, so the selected mark can't simply sit on the first one.
    const std::string html = render_industry_settings_tab(IndustrySettings{}, ProjectSettings{}, nullptr, "Jita");
    EXPECT_TRUE(html.starts_with("<section class=\"panel\"><header><h2>Industry settings</h2></header><div class=\"body\">"
                                 "<form method=\"post\" action=\"/industry/settings\" class=\"settings-form\">"
                                 "<label title=\"Stations and structures where your pilots keep things\">Build station "
                                 "<select name=\"home\"><option value=\"0\">Automatic</option></select></label>"
                                 "<label>Materials hub <select name=\"buy_hub\">"
                                 "<option value=\"60003760\">Jita IV - Moon 4 - Caldari Navy Assembly Plant</option>"
                                 "<option value=\"60008494\" selected>Amarr VIII (Oris) - Emperor Family Academy</option>"))
        << html;
    // These fields are only searched for, so their order on the page is free, and a failure prints
    // the missing markup. The share is a fraction in the settings and a percentage in the form:
    // 0.1 becomes 10.
    for (const char* part : {
             "<label>Courier ISK per jump <input type=\"number\" name=\"per_jump\" step=\"50000\" value=\"1100000\"></label>",
             "<label>Collateral cap per contract <input type=\"number\" name=\"collateral_cap\" style=\"width:130px\" "
             "step=\"100000000\" value=\"1500000000\"></label>",
             "<label>Own hauler ISK per m³ <input type=\"number\" name=\"own_per_m3\" step=\"10\" value=\"0\"></label>",
             "<label>Share of Jita volume (%) <input type=\"number\" name=\"share_pct\" min=\"1\" max=\"100\" value=\"10\"></label>",
             "<select name=\"facility\"><option value=\"npc\" selected>None (NPC station)</option><option "
             "value=\"raitaru\">Raitaru</option><option value=\"azbel\">Azbel</option><option "
             "value=\"sotiyo\">Sotiyo</option></select>",
             "<select name=\"make_rule\"><option value=\"owned\" selected>What you have blueprints for</option>",
             "<input type=\"number\" name=\"job_hours\" min=\"1\" max=\"720\" value=\"24\">",
             "<input type=\"number\" name=\"me_unowned\" min=\"0\" max=\"10\" value=\"10\">",
         })
        EXPECT_TRUE(holds(html, part)) << part;
    // Without a scan the help has to stop after the wormholes sentence, with nothing about what
    // the last scan used.
    EXPECT_TRUE(html.ends_with(
        "<button>Save and rescan</button></form><p class=\"muted small\">Build station: Automatic uses the NPC station "
        "of your newest manufacturing job, or the Jita trade hub station when you have none. The courier rate is what "
        "you pay per high-sec jump from the materials hub to Jita; your contracts on the Ledger show what you've "
        "actually paid. Own hauler 0 means you fly that leg yourself. Structure and rigs apply when the build station "
        "is a player structure: an engineering complex saves 1% materials and 15/20/30% time (Raitaru/Azbel/Sotiyo) "
        "and 3/4/5% of the job fee; material rigs save 2% (T1) or 2.4% (T2), time rigs 20%/24%, both x1.9 in low-sec "
        "and x2.1 in null-sec or wormholes.</p></div></section>"))
        << html;
}

TEST(IndustrySettingsTab, HomeOptionsAndHelpFollowTheLastScan) {
    IndustryScan scan;
    scan.build_station = 60003760;
    // The angle brackets prove that names are escaped in the option list and in the help. A place
    // with no entry here is shown as "station" and its id.
    scan.names = {{60003760, "Jita <IV>"}, {60000002, "Place B"}};
    // 30 places of one kind, two of three, one system and the configured home.
    for (int64_t i = 0; i < 30; ++i) scan.assets[60000100 + i] = {{34, 1}};
    scan.assets[60000003] = {{34, 1}, {35, 1}, {36, 1}};
    scan.assets[60000002] = {{34, 1}, {35, 1}, {36, 1}};
    // Its four kinds would put this id near the top, yet neither expected list has it: a system is
    // left out however much it holds.
    scan.assets[30000142] = {{34, 1}, {35, 1}, {36, 1}, {37, 1}};
    scan.assets[1022734985679] = {{34, 1}, {35, 1}, {36, 1}, {37, 1}};
    scan.structure = {0.97, 0.8, 0.965};

    // Places holding more kinds come first, and equal counts run from the lower id, so 60000002
    // leads although it was added second.
    std::string places = "<option value=\"60000002\">Place B</option><option value=\"60000003\">station 60000003</option>";
    // 23 single-kind places and the two above make 25 options, the most the list takes besides a
    // configured home.
    for (int64_t i = 0; i < 23; ++i) places += "<option value=\"" + std::to_string(60000100 + i) + "\">station " +
                                              std::to_string(60000100 + i) + "</option>";
    const std::string automatic = render_industry_settings_tab({}, {}, &scan, "Amarr");
    // With no home chosen, the structure uses up one of the 25 slots, so the last option is cut
    // from the expected text: 1 + 2 + 22 = 25.
    EXPECT_TRUE(holds(automatic, "<select name=\"home\"><option value=\"0\">Automatic (Jita &lt;IV&gt;)</option>"
                                 "<option value=\"1022734985679\">station 1022734985679</option>" +
                                     places.substr(0, places.size() - std::string("<option value=\"60000122\">station "
                                                                                  "60000122</option>").size()) +
                                     "</select>"))
        << automatic;

    IndustrySettings chosen;
    chosen.home = 1022734985679;
    const std::string configured = render_industry_settings_tab(chosen, {}, &scan, "Amarr");
    // A chosen home leads the list without counting towards the limit, so the 25 other places all
    // stay. Automatic then drops the scanned station's name, which the help still gives.
    EXPECT_TRUE(holds(configured, "<select name=\"home\"><option value=\"0\">Automatic</option><option "
                                  "value=\"1022734985679\" selected>station 1022734985679</option>" +
                                      places + "</select>"))
        << configured;
    EXPECT_TRUE(holds(configured, "your newest manufacturing job (now Jita &lt;IV&gt;), or the Amarr trade hub"));
    // The job fee has two decimals, and 0.965 prints as 0.96 because its nearest binary value lies
    // just below the halfway point.
    EXPECT_TRUE(configured.ends_with(
        "wormholes. The last scan used: materials x0.9700, job time x0.800, job fee x0.96.</p></div></section>"))
        << configured;

    // Default factors mean no structure bonus, which swaps the list of factors for the NPC
    // sentence.
    scan.structure = {};
    EXPECT_TRUE(render_industry_settings_tab({}, {}, &scan, "Amarr")
                    .ends_with("wormholes. The last scan built at NPC-station rates.</p></div></section>"));
}

}  // namespace
}  // namespace vantrel::app
