/*
 * Draws D-scan and probe scanner windows, feeds them to the window readers and compares the rows
 * that come back with the rows that were drawn. A scripted recogniser stands in for the text
 * engine: it answers with the drawn words, can drop some or fail, and records the size of each
 * picture it is handed, so a test can check which magnifications were tried and in what order. The
 * recogniser, the watch desk's clock, the static tables and the id reader are shared by the whole
 * process, which is why the fixture resets them around each test. The last test leaves the
 * scripted recogniser out and lets Tesseract read the picture.
 */
#include "app/scanwatch/window_readers.hpp"

#include "app/localwatch/watch_desk.hpp"
#include "app/scanwatch/scan_tables.hpp"
#include "app/scanwatch/window_words.hpp"
#include "domain/localnet/model_files.hpp"
#include "synth/scanner_windows.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/scanner_words.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using domain::scan::Site;
using test::PictureSize;

// The tests look rows up by position, so the order matters: row 0 has a thousands comma in its
// distance, row 2 is a structure instead of a ship.
const std::vector<synth::DscanResult> kScan = {
    {"Ann's Rifter", "Rifter", "1,234 km"},
    {"Bea's Loki", "Loki", "2.5 AU"},
    {"Home", "Astrahus", "12 km"},
};

// The first row has no site name and is expected back without a group. The third is misspelt on
// purpose: "Tenple" can only come back as "Temple" through the dungeon names in the static data.
const std::vector<synth::ProbeResult> kSignatures = {
    {"KXR-204", "", "Cosmic Signature", "12.5%"},
    {"MQE-871", "Unstable Wormhole", "Wormhole", "100.0%"},
    {"TVB-536", "Ruined Sansha Tenple Site", "Relic Site", "100.0%"},
};

// A test home whose static data knows a few space types and dungeons, the
// monotonic clock scripted, the recogniser put back at the end.
class ScannerReaders : public ::testing::Test {
protected:
    // The tables are dropped first, so a test doesn't inherit what an earlier one loaded. The
    // clock reads mono at each call, so a test moves time on by adding to it.
    void SetUp() override {
        reset_scan_tables_for_tests();
        previous_desk_ = set_watch_desk(WatchDesk{.mono_now = [this] { return mono; }});
    }
    // The clock set up above points into this fixture, so the earlier desk has to return before
    // the fixture is destroyed. The id reader is loaded again because one test replaces its model
    // with an empty one.
    void TearDown() override {
        set_text_recogniser({});
        set_watch_desk(std::move(previous_desk_));
        reset_scan_tables_for_tests();
        reload_id_reader_for_tests(domain::localnet::builtin_model_bytes(domain::localnet::kBuiltinIdModel));
    }

    // Call this before the first read in a test: a table found empty isn't looked up again for a
    // minute, and the scripted clock stands still unless the test moves it.
    static void install_static_data() {
        test::write_installed_universe(
            "INSERT INTO space_types VALUES (1, 'Rifter', 'Frigate', 'Ship'), (2, 'Loki', 'Strategic Cruiser', 'Ship'),"
            " (3, 'Astrahus', 'Citadel', 'Structure');"
            "INSERT INTO dungeons VALUES (1, 'Ruined Sansha Temple Site', 1);");
    }

    // The recogniser reads the window back from its drawing.
    test::DrawnWordsRecogniser recognise(const synth::DrawnScanner& drawn, test::RecogniserScript script = {}) {
        test::DrawnWordsRecogniser r(drawn, std::move(script));
        // Tests that don't count calls drop the returned object and go on reading through the
        // recogniser installed here.
        set_text_recogniser(r.recogniser());
        return r;
    }

    // Sizes round to the nearest pixel, not down: a side of 101 at 2.6 is 262.6 and becomes 263.
    // The tests compare sizes exactly, so the readers have to round the same way.
    static PictureSize magnified(const Picture& p, double factor) {
        return {static_cast<int>(std::lround(p.width * factor)), static_cast<int>(std::lround(p.height * factor))};
    }

    test::TempHome home;
    // Seconds on the scripted clock.
    double mono = 1000;

private:
    WatchDesk previous_desk_;
};

TEST_F(ScannerReaders, WindowWordsComeBackInThePicturesOwnPixels) {
    const auto drawn = synth::draw_dscan_window({.results = kScan});
    const auto r = recognise(drawn);
    const auto words = read_window_words(drawn.picture, 3.6);
    ASSERT_TRUE(words);
    // One call, at the magnified size: the picture is enlarged before it is read, and read once.
    EXPECT_EQ(r.calls(), std::vector<PictureSize>{magnified(drawn.picture, 3.6)});
    ASSERT_EQ(words->size(), drawn.words.size());
    for (size_t i = 0; i < words->size(); ++i) {
        EXPECT_EQ((*words)[i].text, drawn.words[i].text);
        // The recogniser sees a word drawn at x = 100 near x = 360, so its boxes must be divided
        // by 3.6 again. Half a pixel of tolerance leaves room for rounding in the enlarged
        // picture.
        EXPECT_NEAR((*words)[i].x, drawn.words[i].x, 0.5);
        EXPECT_NEAR((*words)[i].h, drawn.words[i].h, 0.5);
    }

    // A failing recogniser's own reason must survive, in brackets after the general message.
    set_text_recogniser(TextRecogniser{[](std::span<const uint8_t>, int, int) -> Result<std::vector<RecognisedWord>> {
        return std::unexpected(Error{"no language data"});
    }});
    EXPECT_EQ(read_window_words(drawn.picture, 3.6).error().text, "Windows couldn't read the text (no language data)");

    // Magnified past what the recogniser takes: refused before the picture is made.
    const auto counted = recognise(drawn);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message and leaves the sizes after it open.
    EXPECT_EQ(read_window_words(drawn.picture, 1e6).error().text.rfind("Windows couldn't read the text (the picture is ", 0),
              0u);
    EXPECT_TRUE(counted.calls().empty());
}

TEST_F(ScannerReaders, TheAngleStripIsTheBottomOfThePicture) {
    Picture p{std::vector<uint8_t>(10 * 100 * 3), 10, 100};
    // Each row's first byte holds the row's own number, so the first byte of a strip tells which
    // row it was cut from.
    for (uint32_t y = 0; y < 100; ++y) p.pixels[p.offset(0, y)] = static_cast<uint8_t>(y);
    struct Case {
        uint32_t height;
        double scale;
        uint32_t rows;
    };
    // The strip is 62 rows for each unit of scale, cut down to a whole number and to the picture's
    // height: 1.01 gives 62.62 and so 62 rows, a picture 50 high gives all 50, and scale 0 gives
    // an empty strip.
    const Case cases[] = {{100, 1.0, 62}, {100, 0.5, 31}, {100, 1.01, 62}, {50, 1.0, 50}, {100, 0, 0}};
    for (const Case& c : cases) {
        Picture picture = p;
        picture.height = c.height;
        // Shortening drops rows from the end, so the rows left are still numbered from 0.
        picture.pixels.resize(size_t{10} * c.height * 3);
        const Picture strip = angle_strip(picture, c.scale);
        EXPECT_EQ(strip.width, 10u);
        ASSERT_EQ(strip.height, c.rows) << c.height << " at " << c.scale;
        // An empty strip has no first byte to look at. For 62 rows out of 100 the first one is row
        // 38.
        if (c.rows > 0) EXPECT_EQ(strip.pixels[0], c.height - c.rows) << "its first row";
        EXPECT_EQ(strip.pixels.size(), size_t{10} * c.rows * 3);
    }
}

TEST_F(ScannerReaders, DscanRowsAndTheAngleLabel) {
    install_static_data();
    const auto drawn = synth::draw_dscan_window({.results = kScan});
    const double s = 1.0;
    const auto strip = angle_strip(drawn.picture, s);
    // Keeps every word except "Angle", which stays hidden until the recogniser call numbered
    // found_at. Call 0 is the whole window and calls 1 to 3 are the strips, so a value of 2 makes
    // the strip at 2.6 the first to show the label.
    const auto drop_angle_until = [](size_t found_at) {
        return [found_at](const synth::DrawnWord& w, size_t call) { return w.text != "Angle" || call >= found_at; };
    };
    struct Case {
        std::string angle;
        test::RecogniserScript script;
        // No value means the angle couldn't be read, which is different from a wide angle.
        std::optional<bool> narrow;
        std::vector<PictureSize> calls;
        const char* what;
    };
    const PictureSize whole = magnified(drawn.picture, 3.6), at5 = magnified(strip, 5.0), at26 = magnified(strip, 2.6),
                      at42 = magnified(strip, 4.2);
    // The sizes fix the order of the search: the window first, then the strip at 5.0, 2.6 and 4.2,
    // stopping at the first that shows the label. "18", without a degree sign, must not count as
    // narrow, while "60°" and "45°" do.
    const Case cases[] = {
        {"360°", {}, false, {whole}, "the label among the window's words: no strip read"},
        {"60°", {}, true, {whole}, "narrower than a half sphere"},
        {"360°", {drop_angle_until(1)}, false, {whole, at5}, "found in the strip at 5.0"},
        {"18", {drop_angle_until(2)}, false, {whole, at5, at26}, "found at 2.6"},
        {"45°", {drop_angle_until(3)}, true, {whole, at5, at26, at42}, "found at 4.2"},
        {"360°", {drop_angle_until(9)}, std::nullopt, {whole, at5, at26, at42}, "never found: not read"},
        {"360°", {drop_angle_until(1), true}, std::nullopt, {whole, at5, at26, at42}, "every strip fails"},
    };
    for (const Case& c : cases) {
        const auto window = synth::draw_dscan_window({.results = kScan, .angle = c.angle});
        const auto r = recognise(window, c.script);
        const auto reading = read_dscan_window(window.picture, s);
        // A missing angle, or strips that fail to read, must not cost the caller the rows of the
        // list.
        ASSERT_TRUE(reading) << c.what;
        EXPECT_EQ(reading->narrow, c.narrow) << c.what;
        EXPECT_EQ(r.calls(), c.calls) << c.what;
    }

    recognise(drawn);
    const auto reading = read_dscan_window(drawn.picture, s);
    ASSERT_TRUE(reading);
    ASSERT_EQ(reading->objects.size(), 3u);
    EXPECT_EQ(reading->objects[0].type_name, "Rifter");
    EXPECT_EQ(reading->objects[0].name, "Ann's Rifter");
    EXPECT_EQ(reading->objects[0].distance_km, 1234);
    EXPECT_EQ(reading->objects[2].type_name, "Astrahus");
    EXPECT_EQ(reading->filtered, 0u);
    EXPECT_FALSE(reading->more_below);

    // A window cut short in the middle of its list: more may lie below.
    const auto cut = synth::draw_dscan_window({.results = kScan, .height = 180});
    recognise(cut);
    ASSERT_TRUE(read_dscan_window(cut.picture, s));
    EXPECT_TRUE(read_dscan_window(cut.picture, s)->more_below);
}

TEST_F(ScannerReaders, DscanFailures) {
    install_static_data();
    const auto drawn = synth::draw_dscan_window({.results = kScan});
    // Without the "Distance" heading the picture isn't taken for a D-scan window, though its rows
    // are still there.
    recognise(drawn, {[](const synth::DrawnWord& w, size_t) { return w.text != "Distance"; }});
    EXPECT_EQ(read_dscan_window(drawn.picture, 1.0).error().text, kNoDscanText);

    set_text_recogniser(TextRecogniser{[](std::span<const uint8_t>, int, int) -> Result<std::vector<RecognisedWord>> {
        return std::unexpected(Error{"busy"});
    }});
    // A recogniser failure keeps its own message and isn't reported as a missing window.
    EXPECT_EQ(read_dscan_window(drawn.picture, 1.0).error().text, "Windows couldn't read the text (busy)");
}

TEST_F(ScannerReaders, ProbeScannerWithTheBuiltInIdReader) {
    install_static_data();
    // The second scale checks that the reader follows the interface scale it is given.
    for (double s : {1.0, 1.5}) {
        const auto drawn = synth::draw_probe_scanner({.scale = s, .results = kSignatures});
        recognise(drawn);
        const auto reading = read_probe_scanner(drawn.picture, s);
        ASSERT_TRUE(reading) << reading.error().text;
        ASSERT_EQ(reading->signatures.size(), 3u) << s;
        EXPECT_EQ(reading->signatures[0], (Site{"KXR-204", "", "", 12.5}));
        EXPECT_EQ(reading->signatures[1], (Site{"MQE-871", "Wormhole", "Unstable Wormhole", 100}));
        EXPECT_EQ(reading->signatures[2], (Site{"TVB-536", "Relic Site", "Ruined Sansha Temple Site", 100}))
            << "the site name corrected by the static data's dungeons";
        EXPECT_TRUE(reading->complete);
    }

    const auto drawn = synth::draw_probe_scanner({.results = kSignatures, .filtered = "3"});
    recognise(drawn);
    // Rows hidden by a filter make the reading incomplete.
    EXPECT_FALSE(read_probe_scanner(drawn.picture, 1.0)->complete);

    // Drops every word with a hyphen, the signature ids among them; without ids there are no
    // results to report.
    recognise(drawn, {[](const synth::DrawnWord& w, size_t) { return w.text.find('-') == std::string::npos; }});
    EXPECT_EQ(read_probe_scanner(drawn.picture, 1.0).error().text, kNoProbeResultsText);

    // The capture must start before the reload, because the error is logged while the model loads
    // and not at the next read.
    test::LogCapture log;
    reload_id_reader_for_tests({});
    EXPECT_EQ(log.lines(), std::vector<std::string>{"ERROR vantrel::scanwatch: scanner watch: model file too short"});
    recognise(drawn);
    EXPECT_EQ(read_probe_scanner(drawn.picture, 1.0).error().text, kIdReaderMissingText);
}

TEST_F(ScannerReaders, TheStaticTablesAreAskedForAtMostOnceAMinuteUntilTheyHoldSomething) {
    EXPECT_EQ(shared_space_type_index().plain.size(), 0u) << "no static data yet";
    EXPECT_TRUE(shared_dungeon_names().empty());
    install_static_data();
    // The data is there by now, but an empty answer stands for a minute. Asking in between doesn't
    // start the minute again, or the next step would still find nothing.
    mono += 59.9;
    EXPECT_EQ(shared_space_type_index().plain.size(), 0u) << "the last try began under a minute ago";
    EXPECT_TRUE(shared_dungeon_names().empty());
    mono += 0.1;
    EXPECT_EQ(shared_space_type_index().plain.size(), 3u);
    EXPECT_EQ(shared_dungeon_names(), std::vector<std::string>{"Ruined Sansha Temple Site"});

    // Kept for good: later static data isn't read again.
    test::write_installed_universe("INSERT INTO space_types VALUES (4, 'Tengu', 'Strategic Cruiser', 'Ship');");
    mono += 3600;
    EXPECT_EQ(shared_space_type_index().plain.size(), 3u);
}

// The real recogniser on a small window: what Tesseract reads of the drawn
// type must still make the same three signatures.
TEST_F(ScannerReaders, TesseractReadsADrawnProbeScanner) {
    install_static_data();
    const auto drawn = synth::draw_probe_scanner({.results = kSignatures});
    // No scripted recogniser is installed here. The third site's name and the first row's other
    // fields aren't compared, which leaves room for small misreadings.
    const auto reading = read_probe_scanner(drawn.picture, 1.0);
    ASSERT_TRUE(reading) << reading.error().text;
    ASSERT_EQ(reading->signatures.size(), 3u);
    EXPECT_EQ(reading->signatures[0].id, "KXR-204");
    EXPECT_EQ(reading->signatures[1], (Site{"MQE-871", "Wormhole", "Unstable Wormhole", 100}));
    EXPECT_EQ(reading->signatures[2].group, "Relic Site");
    EXPECT_TRUE(reading->complete);
}

}  // namespace
}  // namespace vantrel::app
