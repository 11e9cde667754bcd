/*
 * Checks the HTML and text that the chain map is drawn with, from single durations up to nested
 * branches and the way out. The render functions append to a string, and each result is compared
 * whole, so spaces, attribute order and escaping all count. Time comes in as an argument or
 * through the ChainView, so no clock has to be set. The view also carries pointers to the map and
 * the pilots, which must outlive it.
 */
#include "app/wormhole/chain_blocks.hpp"

#include "tests/support/wormhole_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace wh = domain::wormhole;
using test::hole;

// A hole with the fixture's default times is 50,000 seconds old at this moment and has 36,400
// left.
constexpr double kNow = 1'050'000;
constexpr int64_t kHigh = 30000001, kLow = 30000002, kNull = 30000003, kEdge = 30000004, kPochven = 30000005;
constexpr int64_t kC3 = 31000001, kC5 = 31000002, kThera = 31000005;
constexpr int64_t kUnknown = 32000001;

// kUnknown is left out on purpose, to show how a system the map doesn't know is drawn. The
// null-sec name is full of characters that need escaping.
wh::UniverseMap small_map() {
    return test::MapFixture()
        .high_sec(kHigh, "Jita")
        .low_sec(kLow, "Tama")
        .null_sec(kNull, "<Null & \"Co\">")
        .system(kEdge, 0.05, std::nullopt, "Edge")
        .system(kPochven, -1.0, 25, "Niarja")
        .wormhole(kC3, 3, "J100001")
        .wormhole(kC5, 5, "J100002")
        .wormhole(kThera, 12, "Thera")
        .build();
}

TEST(ChainBlocks, DurationsTakeTheDecimalOnTheUnroundedHours) {
    struct Case {
        double seconds;
        std::string want;
    };
    // Minutes are rounded with halves going up: 89 seconds is 1m, 90 is 2m. The unit is chosen
    // before rounding, so 3599 gives 60m, not 1.0h. Likewise 9.96 hours is still under ten and
    // keeps its decimal as 10.0h, while exactly 36000 seconds gives 10h.
    const Case cases[] = {
        {0, "0m"},       {29.9, "0m"},      {30, "1m"},         {89, "1m"},      {90, "2m"},
        {2700, "45m"},   {3599, "60m"},     {3600, "1.0h"},     {12600, "3.5h"}, {9.96 * 3600, "10.0h"},
        {36000, "10h"},  {16 * 3600, "16h"}, {100 * 3600, "100h"},
    };
    for (const Case& c : cases) EXPECT_EQ(chain_duration_text(c.seconds), c.want) << c.seconds;
}

TEST(ChainBlocks, TheLifeLineTellsAgeAndTimeLeftInTheColourOfTheSoonestEnd) {
    // test::hole links are first seen at 1,000,000 and live a day.
    auto seen_ago = [](double age, double left) {
        wh::Link l = hole(kHigh, kC3, kNow - age);
        // Life counts from the first sighting, so age plus left leaves exactly the wanted time at
        // kNow.
        l.life = age + left;
        return l;
    };
    // At end of life but not the soonest to go: its four hours run out in six.
    wh::Link eol = seen_ago(3600, 20 * 3600);
    eol.eol_at = kNow + 7200;
    struct Case {
        const char* what;
        std::vector<wh::Link> links;
        std::string css_class, text;
    };
    // Age comes from the oldest link and time left from the soonest to end, which may be different
    // links: in the third case 1.0h is the age of the hole at end of life and 5.0h belongs to the
    // other. That hole also turns the line to warnc, though five hours alone stays plain. An age
    // of 30 seconds reads "just now", and time left never goes below 0m.
    const Case cases[] = {
        {"59 minutes left", {seen_ago(30, 59 * 60)}, "muted bad", "just now, 59m left"},
        {"3 hours left", {seen_ago(89, 3 * 3600)}, "muted warnc", "1m old, 3.0h left"},
        {"5 hours left, another hole at end of life", {seen_ago(90, 5 * 3600), eol}, "muted warnc", "1.0h old, 5.0h left"},
        {"5 hours left", {seen_ago(9.96 * 3600, 5 * 3600)}, "muted", "10.0h old, 5.0h left"},
        {"the oldest and the soonest of several", {seen_ago(36000, 20 * 3600), seen_ago(60, 5 * 3600)}, "muted",
         "10h old, 5.0h left"},
        {"an expired hole shows no time left", {seen_ago(7200, -10)}, "muted bad", "2.0h old, 0m left"},
    };
    for (const Case& c : cases) {
        const ChainLife life = chain_life(c.links, kNow);
        EXPECT_EQ(life.css_class, c.css_class) << c.what;
        EXPECT_EQ(life.text, c.text) << c.what;
    }
}

TEST(ChainBlocks, ASystemLineNamesItsSpaceSecurityAndPilots) {
    const wh::UniverseMap map = small_map();
    const PilotsBySystem pilots{{kHigh, {"Ann", "Bob"}}, {kC3, {"<Zed>"}}, {kUnknown, {}}};
    // kC3 is the open system, so it is the one whose line gets the "on" class.
    ChainView view{&map, &pilots, {}, kC3, kNow};
    struct Case {
        int64_t system;
        const wh::UniverseMap* map;
        std::string want;
    };
    // Security 0.05 is shown as 0.1 and counts as low-sec, not null-sec. An unknown system, or any
    // system without a map, falls back to its id as the name, an empty title and a dash. An empty
    // pilot list adds no tag, the same as no entry.
    const Case cases[] = {
        {kHigh, &map,
         R"(<a class="node hs" href="/map?sys=30000001" title="High-sec"><b>Jita</b><span>0.9</span><i>Ann Bob</i></a>)"},
        {kLow, &map, R"(<a class="node ls" href="/map?sys=30000002" title="Low-sec"><b>Tama</b><span>0.3</span></a>)"},
        {kNull, &map,
         R"(<a class="node ns" href="/map?sys=30000003" title="Null-sec"><b>&lt;Null &amp; &quot;Co&quot;&gt;</b><span>-0.3</span></a>)"},
        {kEdge, &map, R"(<a class="node ls" href="/map?sys=30000004" title="Low-sec"><b>Edge</b><span>0.1</span></a>)"},
        {kPochven, &map,
         R"(<a class="node wh" href="/map?sys=30000005" title="Pochven"><b>Niarja</b><span>Pochven</span></a>)"},
        {kC3, &map,
         R"(<a class="node wh on" href="/map?sys=31000001" title="C3"><b>J100001</b><span>C3</span><i>&lt;Zed&gt;</i></a>)"},
        {kThera, &map, R"(<a class="node wh" href="/map?sys=31000005" title="Thera"><b>Thera</b><span>Thera</span></a>)"},
        {kUnknown, &map, R"(<a class="node wh" href="/map?sys=32000001" title=""><b>32000001</b><span>—</span></a>)"},
        {kHigh, nullptr,
         R"(<a class="node wh" href="/map?sys=30000001" title=""><b>30000001</b><span>—</span><i>Ann Bob</i></a>)"},
    };
    for (const Case& c : cases) {
        view.map = c.map;
        std::string out;
        render_chain_system(out, c.system, view);
        EXPECT_EQ(out, c.want) << c.system;
    }
}

TEST(ChainBlocks, ABranchTakesTheColourOfTheHoleItIsReachedBy) {
    const wh::UniverseMap map = small_map();
    const PilotsBySystem pilots;
    const ChainView view{&map, &pilots, {}, std::nullopt, kNow};
    auto via = [](auto change) {
        wh::Link l = hole(kC3, kC5);
        change(l);
        return l;
    };
    struct Case {
        const char* what;
        wh::Link link;
        std::string want;
    };
    // Critical and probably collapsed give bad, which wins over end of life; end of life and
    // reduced give warn. Other notes don't colour the branch. An eol_at of 1 lies far in the past
    // and still counts as marked.
    const Case cases[] = {
        {"clean", via([](wh::Link&) {}), ""},
        {"critical", via([](wh::Link& l) { l.critical = true; }), " bad"},
        {"probably collapsed", via([](wh::Link& l) { l.note = "probably-collapsed"; }), " bad"},
        {"critical over end of life", via([](wh::Link& l) { l.critical = true;
             l.eol_at = 1; }), " bad"},
        {"end of life", via([](wh::Link& l) { l.eol_at = 1; }), " warn"},
        {"reduced", via([](wh::Link& l) { l.reduced = true; }), " warn"},
        {"another note", via([](wh::Link& l) { l.note = "wh-gone"; }), ""},
    };
    const std::string c3 = R"(<a class="node wh" href="/map?sys=31000001" title="C3"><b>J100001</b><span>C3</span></a>)";
    const std::string c5 = R"(<a class="node wh" href="/map?sys=31000002" title="C5"><b>J100002</b><span>C5</span></a>)";
    for (const Case& c : cases) {
        // The root was reached through no hole, so its own branch stays plain and only the child
        // takes a colour.
        wh::ChainNode node{{std::nullopt, {}, kC3, 0}, {wh::ChainNode{{c.link, {}, kC5, 1}, {}}}};
        std::string out;
        render_chain_node(out, node, view);
        EXPECT_EQ(out, R"(<div class="branch">)" + c3 + R"( <div class="kids"><div class="branch)" + c.want + "\">" + c5 +
                           " </div></div></div>")
            << c.what;
    }
}

TEST(ChainBlocks, TheWayOutLineOffersEachBookmarkAndTheWholePath) {
    std::string none;
    render_way_out(none, std::nullopt);
    EXPECT_EQ(none, R"(<p class="way muted">No exit mapped yet. Jump out to k-space and the way back is listed here.</p>)");

    // The three hops cover each fallback: a bookmark name, then only the name of the next system,
    // then neither.
    const wh::WayOut way{{{"*2 LS", "J100002", kC3, kC5}, {"", "<Tama>", kC5, kLow}, {"", "", kLow, kHigh}}, kC3, kHigh};
    // The plain path is unescaped. Escaping happens when it goes into the data-copy attribute
    // below, so what gets copied is the plain text.
    EXPECT_EQ(way_path_text(way), "*2 LS → to <Tama> → next hole");
    std::string out;
    render_way_out(out, way);
    // Only the hop with a bookmark gets its own copy button; the others show a hint to paste the
    // scanner.
    EXPECT_EQ(out,
              R"(<p class="way"><span class="muted">Way out</span> <button type="button" class="mini" data-copy="*2 LS" )"
              R"(title="Copy this bookmark name">*2 LS</button> <span class="muted">→</span> <span class="muted" )"
              R"(title="Paste this system's scanner and copy the bookmark">to &lt;Tama&gt;</span> <span class="muted">→</span> )"
              R"(<span class="muted" title="Paste this system's scanner and copy the bookmark">next hole</span> <button )"
              R"(type="button" class="mini ghost" data-copy="*2 LS → to &lt;Tama&gt; → next hole" title="Copy the whole )"
              R"(path">Copy path</button></p>)");
}

}  // namespace
}  // namespace vantrel::app
