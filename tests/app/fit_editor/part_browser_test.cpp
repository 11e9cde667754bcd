/*
 * Checks the part browser, which turns a query into a reply with an HTML fragment and the type ids
 * listed in it. A small set of fitting data built in memory feeds the views, so the expected ids
 * follow from the types declared at the top. The second fixture builds on the first: it adds
 * pilots with assets on a fake ESI and a fake price server, and tests the counts behind the own
 * filter and the info reply. Those counts and prices outlive a call, so they are reset around each
 * test that uses them, and expiry is driven by advancing the fixture's clock.
 */
#include "app/fit_editor/part_browser.hpp"

#include "app/fit_editor/owned_counts.hpp"
#include "app/fit_editor/part_search.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "app/readmodel/prices.hpp"
#include "tests/app/fit_editor/fit_editor_fixture.hpp"
#include "tests/support/market_replies.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using Ids = std::vector<int64_t>;
using test::FakeReply;

constexpr int64_t kHull = 587;              // "Rifter", rig size 1
constexpr int64_t kCannonI = 3100;          // "200mm AutoCannon I", group 55, no meta group
constexpr int64_t kCannonII = 3101;         // Tech II version of it
constexpr int64_t kScout = 3104;            // a meta-4 version that needs Gunnery V
constexpr int64_t kLoader = 3110;           // "Autoloader Launcher I": a high module whose name starts "auto"
constexpr int64_t kBlaster = 3120;          // group 56, named like group 55
constexpr int64_t kCruiserGun = 3130;       // "Auto Cruiser Gun": fits cruisers only
constexpr int64_t kTargeter = 3300;         // "Auto Targeting System I", mid
constexpr int64_t kSmallRig = 3400;         // rig size 1
constexpr int64_t kMediumRig = 3401;        // rig size 2: not for this hull
constexpr int64_t kOddModule = 3500;        // a low module of a group without a name
constexpr int64_t kWide = 3600;             // "日本 Booster Unit", high: two characters of three bytes each
constexpr int64_t kEmpS = 4101;             // the autocannons' charge
constexpr int64_t kAutoDrone = 2486;        // "Auto Drone I"
constexpr int64_t kGunnery = 33000;         // the skill
constexpr int64_t kAna = 90000001, kBea = 90000002, kCid = 90000003;

// The effect tells the slot: 12 for the high modules, 13 for the mid one, 11 for the low one and
// 2663 for the rigs. A type added here can change the expected ids and group counts of several
// tests below, since they list whole results.
std::shared_ptr<const domain::FittingData> browser_data() {
    using test::kModuleCategory;
    test::FittingDataBuilder b;
    b.effect(11, 0).effect(12, 0).effect(13, 0).effect(2663, 0);
    b.type(kHull, {.name = "Rifter", .group = 25, .category = test::kShipCategory, .group_name = "Frigate",
                   .attrs = {{1547, 1}}});
    // Takes the name and attributes by value, so it can add the attribute the high modules share
    // and move both into the builder. Without a meta group or parent the type stands as a base
    // version.
    auto high = [&](int64_t id, std::string name, int64_t group, std::vector<std::pair<int64_t, double>> attrs,
                    std::optional<int64_t> meta = std::nullopt, std::optional<int64_t> parent = std::nullopt) {
        attrs.emplace_back(50, 10);
        b.type(id, {.name = std::move(name), .group = group, .category = kModuleCategory,
                    .group_name = "Projectile Weapon", .meta_group = meta, .attrs = std::move(attrs),
                    .effects = {12}, .variant_of = parent});
    };
    // The three autocannons tie to EMP S through their attributes: 604 holds 83, the charge's
    // group, and 128 is 1 on both sides. The launcher below has neither, nor any versions, which
    // makes it the module with nothing to list when selected.
    high(kCannonI, "200mm AutoCannon I", 55, {{604, 83}, {128, 1}});
    high(kCannonII, "200mm AutoCannon II", 55, {{604, 83}, {128, 1}}, 2, kCannonI);
    high(kScout, "'Scout' 200mm AutoCannon I", 55, {{604, 83}, {128, 1}, {182, kGunnery}, {277, 5}}, 4, kCannonI);
    high(kLoader, "Autoloader Launcher I", 55, {});
    high(kBlaster, "Light Neutron Blaster I", 56, {});
    high(kCruiserGun, "Auto Cruiser Gun", 55, {{1298, 26}});
    high(kWide, "日本 Booster Unit", 55, {});
    b.type(kTargeter, {.name = "Auto Targeting System I", .group = 96, .category = kModuleCategory,
                       .group_name = "Automated Targeting System", .attrs = {{50, 5}}, .effects = {13}});
    b.type(kSmallRig, {.name = "Small Projectile Burst Aerator I", .group = 779, .category = kModuleCategory,
                       .group_name = "Rig Projectile Weapon", .attrs = {{1547, 1}}, .effects = {2663}});
    b.type(kMediumRig, {.name = "Medium Projectile Burst Aerator I", .group = 779, .category = kModuleCategory,
                        .attrs = {{1547, 2}}, .effects = {2663}});
    // No group name is given here, so the low group list has to cope with a group it can't name.
    b.type(kOddModule, {.name = "Odd Module", .group = 777, .category = kModuleCategory, .attrs = {{50, 1}},
                        .effects = {11}});
    b.type(kEmpS, {.name = "EMP S", .group = 83, .category = test::kChargeCategory, .group_name = "Projectile Ammo",
                   .attrs = {{128, 1}}});
    b.type(kAutoDrone, {.name = "Auto Drone I", .group = 100, .category = test::kDroneCategory,
                        .group_name = "Combat Drone"});
    b.type(kGunnery, {.name = "Gunnery", .group = 255, .category = test::kSkillCategory, .attrs = {{275, 1}}});
    // Group 56 shares group 55's name.
    b.data().group_names[56] = "Projectile Weapon";
    return b.build();
}

QueryMap query(std::initializer_list<std::pair<const std::string, std::string>> pairs) { return QueryMap(pairs); }

// The accessors throw when a key is absent or a value has another kind, so a reply of the wrong
// shape fails the test instead of passing as an empty list.
Ids ids_of(const json::object& reply) {
    Ids out;
    for (const json::value& v : reply.at("ids").as_array()) out.push_back(v.as_int64());
    return out;
}

std::string html_of(const json::object& reply) { return std::string(reply.at("html").as_string()); }

TEST(PartQuery, NumbersAreStrictDecimals) {
    const QueryMap q = query({{"plain", "12"},
                              {"plus", "+7"},
                              {"minus", "-3"},
                              {"lead", " 1"},
                              {"trail", "1 "},
                              {"empty", ""},
                              {"largest", "9223372036854775807"},
                              {"over", "9223372036854775808"},
                              {"letters", "1x"},
                              {"hex", "0x10"},
                              {"signs", "--1"}});
    // Text that is refused reads as 0, the same as a missing key, so callers can't tell the two
    // apart. One past the largest int64_t is refused too, not clamped, and spaces are not trimmed
    // here.
    const std::pair<std::string_view, int64_t> cases[] = {
        {"plain", 12}, {"plus", 7},  {"minus", -3}, {"lead", 0},
        {"trail", 0},  {"empty", 0}, {"largest", std::numeric_limits<int64_t>::max()},
        {"over", 0},   {"letters", 0}, {"hex", 0},  {"signs", 0}, {"missing", 0},
    };
    for (const auto& [key, want] : cases) EXPECT_EQ(query_i64(q, key), want) << key;
}

// The data is handed to the renderer directly, so these views need no installed universe.
// GoogleTest makes a new fixture object for each test, so a test gets its own copy of the data.
class PartBrowserTest : public FitEditorFixture {
protected:
    std::shared_ptr<const domain::FittingData> parts = browser_data();

    json::object browse(QueryMap q) { return render_fit_part_browser(*parts, q); }

    // Owned counts are kept between calls for up to ten minutes. Without the reset, a test could
    // be answered with the counts of the one before it.
    void SetUp() override {
        FitEditorFixture::SetUp();
        reset_owned_counts_for_tests();
    }
    void TearDown() override {
        reset_owned_counts_for_tests();
        FitEditorFixture::TearDown();
    }
};

// A search text of at least two characters wins over a selected module and a group; shorter text
// is ignored and the rest of the query decides. Length is counted after trimming and in
// characters, not bytes.
TEST_F(PartBrowserTest, TheSearchTextChoosesTheView) {
    struct Case {
        std::string name;
        QueryMap q;
        std::string starts;   // the fragment's first bytes
        Ids ids;
    };
    // In the first row " a " trims to one letter, so group 56 is shown. The second row carries a
    // group and a selected module as well, yet gives search results. The single three-byte
    // character falls through to the group list, which has no ids. The "EMP s" row also shows that
    // case is ignored, and that a search without a kind still finds parts.
    const Case cases[] = {
        {"one letter is no search", query({{"q", " a "}, {"group", "56"}, {"kind", "high"}}),
         "<p><button class=\"btn sm\" data-all>Back to groups</button></p><h3>Projectile Weapon", {kBlaster}},
        {"two letters are", query({{"q", "BL"}, {"group", "56"}, {"sel", "3100"}, {"kind", "high"}}),
         "<h3>Found<span>price</span></h3>", {kBlaster}},
        {"two characters, six bytes", query({{"q", "日本"}, {"kind", "high"}}), "<h3>Found", {kWide}},
        {"one character of three bytes", query({{"q", "日"}, {"kind", "high"}}),
         "<button class=\"fe-group\"", {}},
        {"white space around is trimmed", query({{"q", "\u3000\tEMP s\u00a0"}}), "<h3>Found", {kEmpS}},
        {"nothing by that name", query({{"q", "zz"}, {"kind", "high"}}),
         "<p class=\"muted\">Nothing by that name. Check the filters above.</p>", {}},
        {"a type without a kind word is never found", query({{"q", "gunnery"}}),
         "<p class=\"muted\">Nothing by that name.", {}},
    };
    for (const Case& c : cases) {
        const json::object got = browse(c.q);
        // Only the start is compared, as that tells which view was chosen; the rows after it are
        // checked through the ids.
        EXPECT_TRUE(html_of(got).starts_with(c.starts)) << c.name << "\n" << html_of(got);
        EXPECT_EQ(ids_of(got), c.ids) << c.name;
    }
}

TEST_F(PartBrowserTest, FoundPartsOfTheKindOnShowComeFirstAndPrefixesFirstAmongThem) {
    // High modules: the prefix first, then by meta group (none counts 1) and name;
    // then the mid module and the drone, each a prefix.
    EXPECT_EQ(ids_of(browse(query({{"q", "auto"}, {"kind", "high"}}))),
              (Ids{kCruiserGun, kLoader, kCannonI, kCannonII, kScout, kAutoDrone, kTargeter}));
    // Parts of other kinds are not grouped by kind but share one order, prefixes first. A space
    // sorts before a letter, so "Auto Cruiser Gun" and "Auto Targeting System I" precede
    // "Autoloader Launcher I", and the three autocannons, with "auto" inside the name, close the
    // list.
    EXPECT_EQ(ids_of(browse(query({{"q", "auto"}, {"kind", "drone"}}))),
              (Ids{kAutoDrone, kCruiserGun, kTargeter, kLoader, kCannonI, kCannonII, kScout}));
}

TEST_F(PartBrowserTest, FiltersHoldInEveryView) {
    struct Case {
        std::string name;
        QueryMap q;
        Ids ids;
    };
    // The hull test needs both fits equal to "1" and a ship; with ship 0 or fits "yes" the medium
    // rig stays in. In the group row, parts without a meta group come first by name, with the
    // Japanese name after the Latin ones, then meta groups 2 and 4. No pilot is saved in this
    // test, so nothing is owned and the own filter empties its lists.
    const Case cases[] = {
        {"no hull tests nothing", query({{"q", "aerator"}, {"fits", "1"}, {"ship", "0"}}), {kMediumRig, kSmallRig}},
        {"the hull refuses a rig", query({{"q", "aerator"}, {"fits", "1"}, {"ship", "587"}}), {kSmallRig}},
        {"and a cruiser's gun in a search", query({{"q", "auto"}, {"kind", "high"}, {"fits", "1"}, {"ship", "587"}}),
         {kLoader, kCannonI, kCannonII, kScout, kAutoDrone, kTargeter}},
        {"and in its group", query({{"group", "55"}, {"kind", "high"}, {"fits", "1"}, {"ship", "587"}}),
         {kCannonI, kLoader, kWide, kCannonII, kScout}},
        {"fits only with exactly 1", query({{"q", "aerator"}, {"fits", "yes"}, {"ship", "587"}}), {kMediumRig, kSmallRig}},
        {"owning nothing empties a search", query({{"q", "auto"}, {"own", "1"}}), {}},
        {"and the module's lists", query({{"sel", "3101"}, {"own", "1"}}), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ids_of(browse(c.q)), c.ids) << c.name;

    // The group list obeys the own filter too, and answers with a message when no group is left.
    EXPECT_EQ(html_of(browse(query({{"kind", "high"}, {"own", "1"}}))),
              "<p class=\"muted\">Nothing here for this ship. Check the filters above.</p>");
}

TEST_F(PartBrowserTest, APilotWhoCantUseAPartDoesntSeeIt) {
    add_pilot(kAna, "Ana Pilot");
    add_pilot(kBea, "Bea Pilot");
    save_pilots();
    // Ana's level 4 is one short of the 5 that the Scout version needs, and Bea's 5 just meets it.
    // The other two parts need no skill and stay for both pilots.
    esi.reply("GET", skills_path(kAna),
              FakeReply::json(200, R"({"skills":[{"skill_id":33000,"trained_skill_level":4}]})"));
    esi.reply("GET", skills_path(kBea),
              FakeReply::json(200, R"({"skills":[{"skill_id":33000,"trained_skill_level":5}]})"));
    EXPECT_EQ(ids_of(browse(query({{"sel", "3101"}, {"use", "1"}, {"pilot", "90000001"}}))), (Ids{kEmpS, kCannonI}));
    EXPECT_EQ(ids_of(browse(query({{"sel", "3101"}, {"use", "1"}, {"pilot", "90000002"}}))),
              (Ids{kEmpS, kCannonI, kScout}));
    // The search view applies the same skill test: the one part with this name is the one Ana
    // can't use.
    EXPECT_EQ(ids_of(browse(query({{"q", "scout"}, {"use", "1"}, {"pilot", "90000001"}}))), Ids{});

    // A pilot that can't be read answers in place of the list.
    const json::object failed = browse(query({{"kind", "high"}, {"use", "1"}, {"pilot", "<nobody>"}}));
    // Compared as JSON values, so the order of the two keys doesn't matter.
    EXPECT_EQ(json::value(failed), json::parse(R"({"html":"<p class=\"bad\">Pick a pilot.</p>","ids":[]})"));
    // The pilot is read only when the filter asks for it.
    EXPECT_FALSE(ids_of(browse(query({{"group", "55"}, {"kind", "high"}, {"pilot", "<nobody>"}}))).empty());
}

TEST_F(PartBrowserTest, GroupsAreListedByNameOncePerName) {
    // The count goes by name: six high modules of group 55 and the one of group 56 make 7 under a
    // single button.
    EXPECT_EQ(html_of(browse(query({{"kind", "high"}}))),
              "<button class=\"fe-group\" data-group=\"55\"><span>Projectile Weapon</span><span "
              "class=\"muted\">7</span></button>");
    // A group without a name still gets its button, with an empty label.
    EXPECT_EQ(html_of(browse(query({{"kind", "low"}}))),
              "<button class=\"fe-group\" data-group=\"777\"><span></span><span class=\"muted\">1</span></button>");
    // The count is taken after the filters: group 779 holds two rigs, but the hull takes only the
    // small one.
    EXPECT_EQ(html_of(browse(query({{"kind", "rig"}, {"fits", "1"}, {"ship", "587"}}))),
              "<button class=\"fe-group\" data-group=\"779\"><span>Rig Projectile Weapon</span><span "
              "class=\"muted\">1</span></button>");
    EXPECT_EQ(ids_of(browse(query({{"kind", "high"}}))), Ids{});
    // No kind keeps nothing; a group's own view needs its kind too.
    EXPECT_EQ(html_of(browse(query({}))), "<p class=\"muted\">Nothing here for this ship. Check the filters above.</p>");
    // The way back is shown even when the group has no part of this kind; the heading is left out
    // with the empty list.
    EXPECT_EQ(html_of(browse(query({{"group", "56"}, {"kind", "mid"}}))),
              "<p><button class=\"btn sm\" data-all>Back to groups</button></p>");
    EXPECT_EQ(ids_of(browse(query({{"group", "-1"}, {"kind", "high"}}))), Ids{}) << "below 1 is the group list";
}

TEST_F(PartBrowserTest, ASelectedModuleShowsItsChargesAndOtherVersions) {
    // The selected module wins over the kind and group sent along. Each row leaves its owned count
    // and price empty and marks the places with the type id, the key under which part_info_for_ids
    // gives both values. The quotes in the Scout name are escaped in the title as well as in the
    // text.
    EXPECT_EQ(html_of(browse(query({{"sel", "3100"}, {"kind", "mid"}, {"group", "96"}}))),
              "<p class=\"small\">For <b>200mm AutoCannon I</b> <button class=\"btn sm\" data-all>Show all parts</button>"
              "</p><h3>Charges<span>price</span></h3>"
              "<div class=\"fe-part\" draggable=\"true\" tabindex=\"0\" data-t=\"4101\" title=\"EMP S\"><img "
              "src=\"https://images.evetech.net/types/4101/icon?size=64\" width=\"26\" height=\"26\" alt=\"\" "
              "loading=\"lazy\"><span class=\"n\">EMP S<small data-own=\"4101\"></small></span><span class=\"muted "
              "small\" data-price=\"4101\"></span></div>"
              "<h3>Other versions<span>price</span></h3>"
              "<div class=\"fe-part\" draggable=\"true\" tabindex=\"0\" data-t=\"3101\" title=\"200mm AutoCannon II\">"
              "<img src=\"https://images.evetech.net/types/3101/icon?size=64\" width=\"26\" height=\"26\" alt=\"\" "
              "loading=\"lazy\"><span class=\"n\">200mm AutoCannon II<small data-own=\"3101\"></small></span><span "
              "class=\"muted small\" data-price=\"3101\"></span></div>"
              "<div class=\"fe-part\" draggable=\"true\" tabindex=\"0\" data-t=\"3104\" title=\"&#39;Scout&#39; 200mm "
              "AutoCannon I\"><img src=\"https://images.evetech.net/types/3104/icon?size=64\" width=\"26\" "
              "height=\"26\" alt=\"\" loading=\"lazy\"><span class=\"n\">&#39;Scout&#39; 200mm AutoCannon I<small "
              "data-own=\"3104\"></small></span><span class=\"muted small\" data-price=\"3104\"></span></div>");
    // The ids run in the order of the sections, charges before versions, and leave out the
    // selected module itself.
    EXPECT_EQ(ids_of(browse(query({{"sel", "3100"}}))), (Ids{kEmpS, kCannonII, kScout}));

    const std::string none = "<p class=\"muted\">No charges or other versions. Check the filters above.</p>";
    // With neither charges nor versions both headings disappear and one message stands for the two
    // lists.
    EXPECT_EQ(html_of(browse(query({{"sel", "3110"}}))),
              "<p class=\"small\">For <b>Autoloader Launcher I</b> <button class=\"btn sm\" data-all>Show all "
              "parts</button></p>" + none);
    // An id the data doesn't know is no error: the number takes the place of the name.
    EXPECT_TRUE(html_of(browse(query({{"sel", "123456"}}))).starts_with("<p class=\"small\">For <b>123456</b> "));
}

TEST_F(PartBrowserTest, AListShowsAtMost150Rows) {
    struct Case {
        size_t count;
        size_t rows;
        std::string tail;
    };
    // The cut is at 150 rows and the tail tells how many were left out: 151 gives 1 more, 400
    // gives 250 more. Exactly 150 has no tail.
    const Case cases[] = {
        {0, 0, ""},
        {150, 150, "</div>"},
        {151, 150, "<p class=\"muted small\">1 more. Type part of a name to find them.</p>"},
        {400, 150, "<p class=\"muted small\">250 more. Type part of a name to find them.</p>"},
    };
    for (const Case& c : cases) {
        Ids types;
        for (size_t i = 0; i < c.count; ++i) types.push_back(static_cast<int64_t>(800000 + i));
        // Both outputs start with something in them to show that the list is appended and earlier
        // content stays, as a view with two lists needs.
        Ids shown = {1};
        std::string html = "x";
        render_part_list(*parts, "A & B", types, shown, html);
        // Stops here on a wrong size, because the ranges below step past the first id and would be
        // invalid on an empty vector.
        ASSERT_EQ(shown.size(), c.rows + 1) << c.count;
        EXPECT_EQ(Ids(shown.begin() + 1, shown.end()), Ids(types.begin(), types.begin() + c.rows)) << c.count;
        EXPECT_TRUE(html.ends_with(c.tail)) << c.count;
        if (c.count > 0) {
            EXPECT_TRUE(html.starts_with("x<h3>A &amp; B<span>price</span></h3><div class=\"fe-part\"")) << c.count;
            EXPECT_NE(html.find("title=\"800000\">"), std::string::npos) << "an unnamed type shows its id";
        } else {
            // An empty list adds nothing, not even its heading. The check of the tail can't show
            // this, since any text ends with an empty string.
            EXPECT_EQ(html, "x");
        }
    }
}

TEST_F(PartBrowserTest, UnloadableFittingDataAnswersInPlaceOfTheList) {
    // No universe is installed in this test, so loading must fail first. The expected text is
    // taken from that failure, and the overload without data then has to meet the same one.
    auto loaded = load_fitting_data();
    ASSERT_FALSE(loaded);
    const json::object got = render_fit_part_browser(query({{"kind", "high"}}));
    EXPECT_EQ(html_of(got), "<p class=\"bad\">" + loaded.error().text + "</p>");
    EXPECT_EQ(ids_of(got), Ids{});
}

// ---- owned counts and the info route ----

std::string asset(int64_t item, int64_t type, std::string_view flag, int64_t quantity) {
    // Doubled braces come out as single ones, which leaves four placeholders: item, type, flag and
    // quantity. The flag is not escaped, so pass plain words.
    return fmt::format(R"({{"item_id":{},"type_id":{},"location_id":60003760,"location_type":"station",)"
                       R"("location_flag":"{}","quantity":{},"is_singleton":false}})",
                       item, type, flag, quantity);
}

// Adds assets and prices to the browser tests. Cid's read fails by default, so unless a test
// replaces that reply, the counts come from a partly failed build.
class OwnedCountsTest : public PartBrowserTest {
protected:
    test::HttpFake fuzzwork;

    void SetUp() override {
        PartBrowserTest::SetUp();
        // Points price reads at the local fake; this has to happen before a test asks for prices.
        env.home().set_env(std::string(kFuzzworkBaseVar), fuzzwork.base_url());
        reset_prices_for_tests();
        add_pilot(kBea, "Bea Pilot");
        add_pilot(kCid, "Cid Pilot");
        save_pilots();
        // Bea's assets come in two pages; Cid's can't be read.
        esi.on("GET", assets_path(kBea), [](const test::FakeRequest& req) {
            const bool second = test::query_value(req, "page") == "2";
            const std::string body =
                second ? "[" + asset(3, kEmpS, "Cargo", 1) + "," + asset(4, kEmpS, "Implant", 9) + "]"
                       : "[" + asset(1, kEmpS, "Hangar", 5) + "," + asset(2, kCannonII, "HiSlot0", 1) + "," +
                             asset(5, kCannonII, "Hangar", 0) + "]";
            // The header tells the reader that a second page exists. It is sent with both pages,
            // and the handler picks the body by the page asked for.
            return FakeReply::json(200, body).with_header("X-Pages", "2");
        });
        esi.reply("GET", assets_path(kCid), FakeReply::json(403, R"({"error":"Character not in corporation"})"));
    }
    // The base class resets the owned counts, so only the price server and the kept prices are
    // handled here.
    void TearDown() override {
        fuzzwork.stop();
        reset_prices_for_tests();
        PartBrowserTest::TearDown();
    }

    static std::string assets_path(int64_t pilot) { return fmt::format("/characters/{}/assets", pilot); }
    // Counts requests, not builds: one build reads Bea twice, once for each page, and Cid once.
    size_t asset_reads(int64_t pilot) const { return esi.count("GET", assets_path(pilot)); }
};

TEST_F(OwnedCountsTest, CountsEveryItemButFittedModulesAndImplants) {
    // EMP S comes to 5 from the hangar plus 1 from the cargo; the 9 flagged as implants are left
    // out, and so is the launcher-slot AutoCannon II. Cid's failed read doesn't spoil what was
    // read for Bea.
    const OwnedCounts got = owned_type_counts();
    // A stack of 5 and a single item; a quantity of 0 counts 1.
    EXPECT_EQ(got, (OwnedCounts{{kEmpS, 6}, {kCannonII, 1}}));
    EXPECT_EQ(asset_reads(kBea), 2u) << "both pages";

    OwnedCounts counts;
    // The counts are added to the map passed in. "Implants" is counted although "Implant" is not,
    // so that flag is matched whole and not as a prefix. An entry given without a quantity counts
    // 1.
    count_owned_assets(counts, {{.type_id = 1, .location_flag = "DroneBay", .quantity = 3},
                                {.type_id = 1, .location_flag = "RigSlot2"},
                                {.type_id = 2, .location_flag = "SubSystemSlot0"},
                                {.type_id = 2, .location_flag = "implant"},
                                {.type_id = 3, .location_flag = "Implants"}});
    EXPECT_EQ(counts, (OwnedCounts{{1, 3}, {2, 1}, {3, 1}}));
}

TEST_F(OwnedCountsTest, AssetsAreReadAgainAfterAMinuteWhenACharacterFailed) {
    owned_type_counts();
    EXPECT_EQ(asset_reads(kCid), 1u);
    clock.advance(59);
    owned_type_counts();
    EXPECT_EQ(asset_reads(kCid), 1u);
    EXPECT_EQ(asset_reads(kBea), 2u);
    // At 60 seconds the whole set is built again, not just the failed pilot: Bea's two pages are
    // read once more, which takes her from 2 reads to 4.
    clock.advance(1);
    owned_type_counts();
    EXPECT_EQ(asset_reads(kCid), 2u);
    EXPECT_EQ(asset_reads(kBea), 4u);

    // Once every read succeeds the counts hold for ten minutes.
    esi.reply("GET", assets_path(kCid), FakeReply::json(200, "[" + asset(9, kAutoDrone, "DroneBay", 2) + "]"));
    clock.advance(60);
    EXPECT_EQ(owned_type_counts().at(kAutoDrone), 2u);
    // The age runs from the last build, the first without a failure. It still holds at 599 seconds
    // and is built again at 600.
    clock.advance(599);
    owned_type_counts();
    EXPECT_EQ(asset_reads(kCid), 3u);
    clock.advance(1);
    owned_type_counts();
    EXPECT_EQ(asset_reads(kCid), 4u);
}

TEST_F(OwnedCountsTest, ANewCharacterRebuildsTheCountsAtOnce) {
    owned_type_counts();
    EXPECT_EQ(asset_reads(kBea), 2u);
    add_pilot(kAna, "Ana Pilot");
    save_pilots();
    esi.reply("GET", assets_path(kAna), FakeReply::json(200, "[" + asset(7, kTargeter, "Hangar", 1) + "]"));
    // The clock hasn't moved, so it is the changed list of pilots that makes the kept counts
    // stale. Everybody is read again, hence 4 reads for Bea, two pages in each of two builds.
    EXPECT_EQ(owned_type_counts().at(kTargeter), 1u);
    EXPECT_EQ(asset_reads(kBea), 4u);
    EXPECT_EQ(asset_reads(kAna), 1u);
}

TEST_F(OwnedCountsTest, TheOwnFilterKeepsOnlyOwnedParts) {
    // Of the charge and the two versions, nobody owns the Scout one. The fitted AutoCannon II
    // doesn't count, but the one in the hangar does.
    EXPECT_EQ(ids_of(browse(query({{"sel", "3100"}, {"own", "1"}}))), (Ids{kEmpS, kCannonII}));
    EXPECT_EQ(ids_of(browse(query({{"q", "auto"}, {"own", "1"}, {"kind", "high"}}))), (Ids{kCannonII}));
}

TEST_F(OwnedCountsTest, InfoGivesPricesAndOwnedCountsOfTheReadableIds) {
    // Type 4101 has sell orders, so its lowest sell price is used. Type 3101 has none and falls
    // back to the average price from ESI, marked with "~". Type 2486 is in neither reply and gets
    // a null price.
    fuzzwork.on("GET", "/aggregates/", [](const test::FakeRequest&) {
        return FakeReply::json(200, R"({"4101":{"sell":{"min":"12345678","orderCount":"3"}},)"
                                    R"("3101":{"sell":{"min":0,"orderCount":0}}})");
    });
    esi.reply("GET", "/markets/prices", FakeReply::json(200, R"([{"type_id":3101,"average_price":12345678}])"));

    // A piece that isn't a strict number is dropped: " 3300" for its space, "x" and the empty one.
    // "+4101" reads as 4101 again and adds no second entry.
    const json::object got = part_info_for_ids("4101,3101, 3300,x,2486,,+4101");
    EXPECT_EQ(json::value(got), json::parse(R"({"4101":{"own":6,"price":"12.35M"},)"
                                            R"("3101":{"own":1,"price":"~12.35M"},)"
                                            R"("2486":{"own":0,"price":null}})"));

    std::string many;
    // 400 ids go in and the first 300 are answered, 500000 to 500299. The cut drops the rest
    // silently instead of refusing the request.
    for (int i = 0; i < 400; ++i) many += fmt::format("{}{}", i == 0 ? "" : ",", 500000 + i);
    const json::object cut = part_info_for_ids(many);
    EXPECT_EQ(cut.size(), 300u);
    EXPECT_TRUE(cut.contains("500299"));
    EXPECT_FALSE(cut.contains("500300"));
    EXPECT_TRUE(part_info_for_ids("").empty());
}

}  // namespace
}  // namespace vantrel::app
