/*
 * Renders the lab's comparison columns from fixture data and scripted prices, then checks the
 * HTML, the price requests and the fit documents embedded in it. A test builds a Doc, hands it to
 * render_lab_variants with a FakeHub lookup, and compares the fragment with a golden file or with
 * an expected text. The round-trip test pulls the embedded documents out of the fragment and holds
 * them against columns it calculates itself. The states test skips the rendering and calls
 * lab_use_doc directly.
 */
#include "app/lab/lab_panel.hpp"

#include "domain/fitting/engine_input.hpp"
#include "domain/fitting/fit_rules.hpp"
#include "tests/support/golden_text.hpp"
#include "tests/support/item_lab_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using namespace vantrel::test::lab;
using domain::Doc;

// The hub of these tests: the fixture's prices, the Synchronizers' at CCP's average.
struct FakeHub {
    // One entry for each lookup call, with the types in the order they were asked for, so a test
    // can check both the number of calls and their order.
    std::vector<std::vector<int64_t>> asked;
    LabPriceLookup lookup() {
        // The lambda holds a pointer to this hub, so the hub must outlive every use of the lookup.
        return [this](std::span<const int64_t> types) {
            asked.emplace_back(types.begin(), types.end());
            std::unordered_map<int64_t, ItemPrice> out;
            // A requested type that has no fixture price is left out of the map rather than given
            // a price of 0.
            for (const auto& [type, price] : lab_prices())
                if (std::ranges::find(types, type) != types.end())
                    out[type] = {price, type == kSyncImperial || type == kSyncCaldari};
            return out;
        };
    }
};

// Each list entry becomes its own rack entry in the given order, so three equal types make three
// modules. The fixed pilot gives the round-trip test a value to find again.
Doc doc_of(const std::vector<int64_t>& lows, const std::vector<int64_t>& rigs) {
    Doc doc = domain::new_fit_doc(kHull);
    doc.pilot = "90000001";
    for (int64_t t : lows) doc.racks[*domain::rack_of_slot_kind(domain::kLowSlot)].push_back(domain::Fitted{t, 1});
    for (int64_t t : rigs) doc.racks[*domain::rack_of_slot_kind(domain::kRigSlot)].push_back(domain::Fitted{t, 1});
    return doc;
}

std::string unescape(std::string text) {
    const std::pair<std::string_view, std::string_view> entities[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&#39;", "'"}, {"&amp;", "&"}};
    // The ampersand entity has to come last: decoded first, "&amp;lt;" would turn into "&lt;" and
    // then wrongly into "<". Searching on from behind the replacement keeps "&amp;amp;" at
    // "&amp;", one level decoded.
    for (const auto& [from, to] : entities)
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    return text;
}

// Collects the data-doc values in page order. A value ends at the next raw quote, which works
// because quotes inside the document are written as entities.
std::vector<std::string> use_docs(std::string_view fragment) {
    std::vector<std::string> out;
    constexpr std::string_view kOpen = "data-doc=\"";
    for (size_t at = fragment.find(kOpen); at != std::string_view::npos; at = fragment.find(kOpen, at)) {
        at += kOpen.size();
        out.push_back(unescape(std::string(fragment.substr(at, fragment.find('"', at) - at))));
    }
    return out;
}

const std::map<int64_t, int32_t> kNoSkills;

TEST(LabPanel, EveryFactionOnePerColumnBestFirst) {
    // The Caldari extenders need 78 of the hull's 75 CPU: CA-1 and EE-602 make them fly.
    const auto data = lab_data({.hull_cpu = 75, .caldari_cpu = 26});
    FakeHub hub;
    const Doc doc = doc_of({kExtII, kExtII, kExtII}, {kRigShieldI});
    const auto got = render_lab_variants(data, doc, kNoSkills, "Ann <Corp>", "pvp", "all", hub.lookup());
    ASSERT_TRUE(got) << got.error().text;
    test::check_golden(*got, "app/lab/golden/lab_all.html");
    // The candidates in one call, in their lists' order; then the columns' modules.
    ASSERT_EQ(hub.asked.size(), 2u);
    EXPECT_EQ(hub.asked[0], (std::vector<int64_t>{kEG603, kEE602, kEE605, kCA1, kReactorControl, kCoProcessor}));
    EXPECT_EQ(hub.asked[1], (std::vector<int64_t>{kExtII, kExtImperial, kExtCaldari, kRigShieldII, kSyncImperial,
                                                  kSyncCaldari}));
    // Rendering must leave the caller's document alone, so it is compared with a freshly built
    // one.
    EXPECT_EQ(doc, doc_of({kExtII, kExtII, kExtII}, {kRigShieldI}));
}

TEST(LabPanel, OneFactionShowsItsVariantsInOrder) {
    // Maxed is over by 8 CPU: a co-processor makes it fly, one swap fits without it.
    const auto data = lab_data({.hull_cpu = 52});
    FakeHub hub;
    // A faction's name in place of "all" selects that one faction's variants instead of a column
    // per faction.
    const auto got = render_lab_variants(data, doc_of({kExtII, kExtII, kExtII}, {}), kNoSkills, "Ann", "pvp",
                                         "Imperial Navy", hub.lookup());
    ASSERT_TRUE(got) << got.error().text;
    test::check_golden(*got, "app/lab/golden/lab_imperial.html");
}

TEST(LabPanel, UseDocumentReadsBackAsTheColumnsFit) {
    const auto data = lab_data({.hull_cpu = 52});
    const std::vector<int64_t> lows = {kExtII, kExtII, kExtII};
    Doc doc = doc_of(lows, {kRigShieldI});
    // An implant and a drone stack make the round trip cover more than the racks.
    doc.implants = {kEG603};
    doc.drones = {{.t = 2488, .n = 2, .on = true}};
    FakeHub hub;
    const auto fragment = render_lab_variants(data, doc, kNoSkills, "Ann", "pvp", "Imperial Navy", hub.lookup());
    ASSERT_TRUE(fragment);
    const auto prices = lab_prices();
    std::vector<domain::PricedType> implants, modules;
    // The same candidates in the same order as the panel asks the hub for, so that both
    // calculations start from equal input.
    for (int64_t t : {kEG603, kEE602, kEE605, kCA1}) implants.push_back({prices.at(t), t});
    for (int64_t t : {kReactorControl, kCoProcessor}) modules.push_back({prices.at(t), t});
    const auto run = domain::run_item_lab(data, domain::fit_engine_input(doc, *data, kNoSkills), "pvp",
                                          "Imperial Navy", implants, modules);
    ASSERT_TRUE(run);
    const std::vector<domain::LabColumn> columns = build_lab_columns(data, *run, "Imperial Navy");
    const std::vector<std::string> docs = use_docs(*fragment);
    // Documents and columns are paired by position, so unequal counts must stop the test before
    // the loop indexes both.
    ASSERT_EQ(docs.size(), columns.size());
    for (size_t i = 0; i < docs.size(); ++i) {
        const auto read = domain::read_fit_doc(docs[i]);
        ASSERT_TRUE(read) << docs[i];
        EXPECT_EQ(read->pilot, "90000001");
        // Compares the engine input derived from the document, not its text, so the name and the
        // pilot play no part here.
        EXPECT_EQ(domain::fit_engine_input(*read, *data, kNoSkills), columns[i].variant.fit) << i;
    }
    EXPECT_EQ(domain::read_fit_doc(docs[0])->name, "Plain (Tech II) set");
    EXPECT_EQ(domain::read_fit_doc(docs[1])->name, "Imperial Navy set");
}

// Both modules ask to run and come out online, as does the rig, whose state is left as the fixture
// made it. The three land in racks 0, 2 and 3, and the name of 60 characters is cut to 50.
TEST(LabPanel, UseDocumentRacksStatesAndName) {
    const auto data = lab_data();
    domain::EngineFit fit = lab_fit({kCloak, kExtII, kRigShieldII});
    fit.modules[0].state = domain::kRunning;   // a cloak is only ever put online
    fit.modules[1].state = domain::kRunning;   // a passive module can't run
    const Doc doc = lab_use_doc(*data, fit, std::string(60, 'x'), "all5");
    EXPECT_EQ(doc.name, std::string(50, 'x'));
    EXPECT_EQ(doc.racks[0], (domain::Rack{domain::Fitted{kCloak, domain::kOnline}}));
    EXPECT_EQ(doc.racks[2], (domain::Rack{domain::Fitted{kExtII, domain::kOnline}}));
    EXPECT_EQ(doc.racks[3], (domain::Rack{domain::Fitted{kRigShieldII, domain::kOnline}}));
    EXPECT_EQ(doc.pilot, "all5");
}

TEST(LabPanel, NoticeAndErrors) {
    FakeHub hub;
    const Doc doc = doc_of({kExtII}, {});
    // A rig size without Synchronizers is a success whose text is the notice; only an unknown
    // faction is an error.
    EXPECT_EQ(render_lab_variants(lab_data({.rig_size = 2}), doc, kNoSkills, "Ann", "pvp", "all", hub.lookup()),
              std::string(kLabNoSynchronizerNotice));
    // Faction names match by exact case: "Imperial Navy" renders in the tests above, the
    // lower-case form does not.
    const auto wrong = render_lab_variants(lab_data(), doc, kNoSkills, "Ann", "pvp", "imperial navy", hub.lookup());
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text, "No imperial navy Synchronizer for this hull's rig size.");
}

}  // namespace
}  // namespace vantrel::app
