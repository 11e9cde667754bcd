/*
 * Checks the path from a probe scanner window to a list of signatures. The first tests cover the
 * two small steps, cleaning an id and joining it with a table row. The later ones draw a window,
 * turn its drawn words into a table, and then let the built-in id net read the ids from the
 * picture's pixels. The table supplies group, name, signal and row position, so picture and table
 * must belong to the same window and scale.
 */
#include "domain/scanwatch/probe_reading.hpp"

#include "synth/scanner_windows.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain::scanwatch {
namespace {

// An id is three capitals, alone or followed by a hyphen and one to three digits. A hyphen with
// nothing after it is dropped, so "ABC-" gives "ABC", but a second hyphen refuses the whole text.
// Partial ids are kept because a later reading can complete them.
TEST(SignatureIdClean, KeepsWhatAnIdCanBe) {
    const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
        {"ABC-123", "ABC-123"}, {"ABC", "ABC"},           {"ABC-", "ABC"},           {"ABC-1", "ABC-1"},
        {"ABC-12", "ABC-12"},   {"ABC-1234", std::nullopt}, {"AB", std::nullopt},      {"AB1-123", std::nullopt},
        {"abc-123", std::nullopt}, {"ABC123", std::nullopt}, {"ABC-12A", std::nullopt}, {"ABC--", std::nullopt},
        {"ABC–12", std::nullopt},  // an en dash: the id reader only ever gives a hyphen
    };
    for (auto [text, want] : cases) EXPECT_EQ(signature_id_clean(text), want) << text;
}

TEST(ProbeSignatureFromRow, GroupNameAndSignal) {
    struct Case {
        ProbeRow row;
        std::string_view text;
        float confidence;
        std::optional<Site> want;
        const char* what;
    };
    // "Cosmic Signature" says nothing about the kind of site, so the group comes out empty.
    // Without a signal the group decides: a real one such as Wormhole means fully scanned and
    // gives 100, a generic or empty one gives 0. A signal that was read is used as it is. The
    // confidence limit of 0.6 is inclusive.
    const Case cases[] = {
        {{"", "Cosmic Signature", std::nullopt, 50}, "ABC-123", 0.9f, Site{"ABC-123", "", "", 0}, "not scanned down"},
        {{"", "Cosmic Signature", 12.5, 50}, "ABC-123", 0.9f, Site{"ABC-123", "", "", 12.5}, "its signal"},
        {{"Unstable Wormhole", "Wormhole", std::nullopt, 50}, "ABC-123", 0.9f,
         Site{"ABC-123", "Wormhole", "Unstable Wormhole", 100}, "a wormhole without a signal: scanned"},
        {{"Ruined Temple", "Relic Site", 87.5, 50}, "ABC-123", 0.9f, Site{"ABC-123", "Relic Site", "Ruined Temple", 87.5},
         "a site with its signal"},
        {{"", "", std::nullopt, 50}, "ABC-123", 0.9f, Site{"ABC-123", "", "", 0}, "no group read"},
        {{"", "Wormhole", std::nullopt, 50}, "ABC-1", 0.9f, Site{"ABC-1", "Wormhole", "", 100}, "a partial id"},
        {{"", "Wormhole", std::nullopt, 50}, "ABC-1234", 0.9f, std::nullopt, "too long"},
        {{"", "Wormhole", std::nullopt, 50}, "ABC-123", 0.59f, std::nullopt, "not sure enough"},
        {{"", "Wormhole", std::nullopt, 50}, "ABC-123", 0.6f, Site{"ABC-123", "Wormhole", "", 100}, "sure enough"},
        {{"", "Wormhole", std::nullopt, 50}, "", 0, std::nullopt, "nothing read"},
    };
    for (const Case& c : cases) EXPECT_EQ(probe_signature_from_row(c.row, c.text, c.confidence), c.want) << c.what;
}

// Parsed on first use and then shared by the tests, as the net is only read. The dereference
// relies on the built-in model parsing.
const localnet::IdNet& id_reader() {
    static const localnet::IdNet net = *localnet::parse_id_model(localnet::builtin_model_bytes(localnet::kBuiltinIdModel));
    return net;
}

// Takes the words straight from the drawing instead of running text recognition, so a failure
// points to the table or the id net.
std::vector<OcrWord> words_of(const synth::DrawnScanner& drawn) {
    std::vector<OcrWord> out;
    for (const auto& w : drawn.words) out.push_back({w.text, w.x, w.y, w.w, w.h});
    return out;
}

const std::vector<synth::ProbeResult> kThree = {
    {"KXR-204", "", "Cosmic Signature", "12.5%"},
    {"MQE-871", "Unstable Wormhole", "Wormhole", "100.0%"},
    {"TVB-536", "Ruined Sansha Temple Site", "Relic Site", "100.0%"},
};

TEST(ProbeReading, TheIdReaderReadsEveryRowOfADrawnWindow) {
    for (double scale : {1.0, 1.25}) {
        for (synth::Face face : {synth::Face::dejavu_sans, synth::Face::liberation_sans}) {
            const auto drawn = synth::draw_probe_scanner({.scale = scale, .results = kThree, .face = face});
            // The table's lower limit lies 120 scaled pixels above the bottom edge, which keeps
            // the button area out of the list. At scale 1.25 that is 150 pixels.
            const auto table = probe_table_read(words_of(drawn), drawn.picture.height - 120 * scale, scale, {});
            ASSERT_TRUE(table);
            const ProbeReading r = probe_reading(*table, id_reader(), drawn.picture, scale);
            // Stops the test here on a wrong count, because the lines below index into the
            // signatures.
            ASSERT_EQ(r.signatures.size(), 3u) << scale;
            EXPECT_EQ(r.signatures[0], (Site{"KXR-204", "", "", 12.5})) << scale;
            EXPECT_EQ(r.signatures[1], (Site{"MQE-871", "Wormhole", "Unstable Wormhole", 100})) << scale;
            EXPECT_EQ(r.signatures[2].id, "TVB-536") << scale;
            EXPECT_TRUE(r.complete) << scale;
        }
    }
}

TEST(ProbeReading, CompleteOnlyWhenEverythingHolds) {
    const auto drawn = synth::draw_probe_scanner({.results = kThree});
    const auto table = *probe_table_read(words_of(drawn), drawn.picture.height - 120.0, 1.0, {});
    struct Case {
        ProbeTable table;
        Picture picture;
        bool complete;
        const char* what;
    };
    // Works on a copy, so each case differs from the good table in one point and the others still
    // start from the table as drawn.
    auto changed = [&](auto change) {
        ProbeTable t = table;
        change(t);
        return t;
    };
    // The picture cut 120 rows under the last row: the list may go on under the buttons.
    ProbeTable edge = table;
    // Rounded down to a whole pixel so that the cut heights are exact. With the last row at 200.6,
    // y becomes 200: a picture 320 high leaves 120 rows below and isn't complete, one 321 high
    // leaves 121 and is.
    edge.rows.back().y = std::floor(edge.rows.back().y);
    const auto cut_at = [&](uint32_t height) {
        Picture cut = drawn.picture;
        cut.height = height;
        // Pixels are stored top row first with three bytes each, so shrinking the buffer cuts off
        // the bottom. Height and buffer must change together, and the cast makes the product be
        // computed in size_t.
        cut.pixels.resize(size_t{cut.width} * cut.height * 3);
        return cut;
    };
    const auto last = static_cast<uint32_t>(edge.rows.back().y);
    ProbeTable blank_row = table;
    blank_row.rows[1].y = 5;   // the title band: no id there
    const Case cases[] = {
        {table, drawn.picture, true, "as drawn"},
        {changed([](ProbeTable& t) { t.filtered_count = 3; }), drawn.picture, false, "3 filtered"},
        {changed([](ProbeTable& t) { t.filtered_seen = false; }), drawn.picture, false, "no count read"},
        {changed([](ProbeTable& t) { t.whole = false; }), drawn.picture, false, "the list didn't look whole"},
        {edge, cut_at(last + 120), false, "the last row 120 rows above the bottom"},
        {edge, cut_at(last + 121), true, "121 rows above it"},
        {blank_row, drawn.picture, false, "a row without an id"},
    };
    for (const Case& c : cases) {
        const ProbeReading r = probe_reading(c.table, id_reader(), c.picture, 1.0);
        EXPECT_EQ(r.complete, c.complete) << c.what;
    }
    // The row without an id is left out and the other two survive; one bad row costs completeness,
    // not the reading.
    EXPECT_EQ(probe_reading(blank_row, id_reader(), drawn.picture, 1.0).signatures.size(), 2u);
}

}  // namespace
}  // namespace vantrel::domain::scanwatch
