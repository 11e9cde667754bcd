// The scanner check with a scripted desktop and readers: which clients get a
// block, the minimised test by the client's size, the two windows in their
// fixed order, the capture rectangle from the saved place, the timed reader
// lines and the readers' result texts; then the real readers on drawn scanner
// windows at the places a settings file saves.
#include "app/bin/scanner_check.hpp"

#include "app/localwatch/watch_desk.hpp"
#include "app/scanwatch/scan_tables.hpp"
#include "domain/localnet/model_files.hpp"
#include "synth/scanner_windows.hpp"
#include "tests/support/eve_settings_file.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/picture_paint.hpp"
#include "tests/support/scanner_words.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vantrel::app::cli {
namespace {

using namespace std::chrono_literals;
using domain::game_settings::WindowPlacement;
using domain::scan::ScanObject;

// The report is given Ann and Bea as the user's own pilots. The third window, below, belongs to a
// client outside that list.
constexpr int64_t kAnn = 90000001, kBea = 90000002;
constexpr X11Window kAnnWindow = 0x100, kBeaWindow = 0x200, kStrangerWindow = 0x300;

// One request for a piece of a window. The defaulted comparison lets a whole run's requests be
// checked at once, in order.
struct Asked {
    X11Window window;
    uint32_t left, top, width, height;
    bool operator==(const Asked&) const = default;
};

// What a reader was handed: the size of the picture and the scale it should read at.
struct Read {
    uint32_t width, height;
    double scale;
    bool operator==(const Read&) const = default;
};

// Clients with a client area each; a region copy is refused under 8 × 8, as
// the screen copy refuses it, and when the test says the window is covered.
// Every reading takes 7 ms of the scripted clock.
class ScannerCheck : public ::testing::Test {
protected:
    std::vector<GameClient> clients;
    // A window without an entry here is one whose client area can't be read.
    std::map<X11Window, ClientSize> sizes;
    // A pilot without an entry gets an empty layout, the same as when EVE has saved no windows.
    std::map<int64_t, WindowLayout> places;
    bool covered = false;
    std::vector<Asked> asked;
    std::vector<Read> probe_reads, dscan_reads;
    // The defaults are successful readings without rows, so a test sets an answer only where the
    // text matters to it.
    Result<ProbeScanStatus> probe_answer = ProbeScanStatus{};
    Result<DscanReading> dscan_answer = DscanReading{};
    // Scripted time. It moves only when a reader or a test adds to it, so the milliseconds in the
    // report are exact.
    std::chrono::steady_clock::time_point now{};

    // The functions hold the fixture and read its fields when called, so a test can change
    // clients, sizes or covered between two reports. A desk must not outlive the fixture.
    WindowCheckDesk desk() {
        WindowCheckDesk d;
        d.list_clients = [this] { return clients; };
        d.client_size = [this](X11Window w) -> std::optional<ClientSize> {
            const auto it = sizes.find(w);
            if (it == sizes.end()) return std::nullopt;
            return it->second;
        };
        d.region_copy = [this](X11Window w, uint32_t x, uint32_t y, uint32_t width,
                               uint32_t height) -> std::optional<Picture> {
            // Noted before the refusal, so asked also lists copies that gave no picture. The case
            // with width 0 depends on that.
            asked.push_back({w, x, y, width, height});
            if (covered || width < 8 || height < 8) return std::nullopt;
            return test::filled_picture(width, height, {20, 20, 20});
        };
        d.mono_now = [this] { return now; };
        return d;
    }
    // The three functions go in as the layout lookup, the probe scanner's reader and the d-scan's
    // reader. Each reader notes its picture and adds 7 ms, which the report shows as "(7 ms)".
    ScannerReaders readers() {
        return ScannerReaders{
            [this](int64_t id) { return places.contains(id) ? places.at(id) : WindowLayout{}; },
            [this](const Picture& p, double scale) {
                probe_reads.push_back({p.width, p.height, scale});
                now += 7ms;
                return probe_answer;
            },
            [this](const Picture& p, double scale) {
                dscan_reads.push_back({p.width, p.height, scale});
                now += 7ms;
                return dscan_answer;
            },
        };
    }
    std::string report() {
        return scanner_check_report(desk(), {{"Ann Pilot", kAnn}, {"Bea Pilot", kBea}}, readers());
    }
    // The last two numbers are the client size the place was saved against. The report scales the
    // place by the present size divided by this one.
    static WindowPlacement place(double left, double top, double width, double height, double ref_w, double ref_h) {
        return {std::nullopt, left, top, width, height, ref_w, ref_h};
    }
};

TEST_F(ScannerCheck, WithoutAClientOfOnesOwnPilotsTheReportSaysSo) {
    EXPECT_EQ(report(), "No EVE client of one of your pilots is running.\n");
    // One client has no pilot name and the other belongs to a stranger. Neither gets a block,
    // though the stranger's window has a readable size.
    clients = {{"", 0x50, 1, false}, {"Zed Stranger", kStrangerWindow, 2, false}};
    sizes[kStrangerWindow] = {1000, 700};
    EXPECT_EQ(report(), "No EVE client of one of your pilots is running.\n");
    // Clients that get no block aren't copied from either.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(scanner_check_report(desk(), {}, readers()), "No EVE client of one of your pilots is running.\n")
        << "no characters file: nobody is known";
}

TEST_F(ScannerCheck, ReadsEachSavedWindowOfEachClientInOrder) {
    // The blocks follow this order and not that of the pilots or the window numbers, so Bea comes
    // before Ann and the stranger between them is left out.
    clients = {{"Bea Pilot", kBeaWindow, 2, false},
               {"Zed Stranger", kStrangerWindow, 3, false},
               {"Ann Pilot", kAnnWindow, 1, true}};
    // The list's minimised flag is not what decides: Ann's area is whole.
    sizes = {{kAnnWindow, {1000, 700}}, {kBeaWindow, {1600, 900}}, {kStrangerWindow, {1000, 700}}};
    places[kAnn] = {{"probeScannerWindow", place(100, 50, 400, 600, 1000, 700)},
                    {"directionalScannerWindow", place(520, 60, 300.5, 200, 1000, 700)}};
    // Saved against 800 × 600: twice across, 1.5 down; halves away from zero.
    places[kBea] = {{"directionalScannerWindow", place(10.25, 5, 100, 101, 800, 600)}};
    // A reader's error is printed in place of its rows, and the D-scan after it is still read.
    probe_answer = fail("no scan results in sight");
    dscan_answer = DscanReading{{ScanObject{std::nullopt, 12.5, "Ann's Sabre", "Sabre"}}, 0u, false, false};

    EXPECT_EQ(report(),
              "Bea Pilot\n"
              "  Probe Scanner: EVE hasn't saved where it is\n"
              "  D-scan (7 ms): 1 rows, filtered: Some(0), goes on below: false, one direction only: Some(false)\n"
              "    Ann's Sabre                               12.500 km  Sabre\n"
              "Ann Pilot\n"
              "  Probe Scanner (7 ms): no scan results in sight\n"
              "  D-scan (7 ms): 1 rows, filtered: Some(0), goes on below: false, one direction only: Some(false)\n"
              "    Ann's Sabre                               12.500 km  Sabre\n");
    // Bea's client is 1600 / 800 = 2 times as wide and 900 / 600 = 1.5 times as high as when the
    // place was saved. Left 10.25 becomes 20.5 and then 21, top 5 becomes 7.5 and then 8, and the
    // size 100 × 101 becomes 200 × 151.5 and then 200 × 152. Ann's ratios are 1, so just her width
    // of 300.5 is rounded, to 301. Her Probe Scanner is copied before her D-scan.
    EXPECT_EQ(asked, (std::vector<Asked>{{kBeaWindow, 21, 8, 200, 152},
                                         {kAnnWindow, 100, 50, 400, 600},
                                         {kAnnWindow, 520, 60, 301, 200}}));
    EXPECT_EQ(probe_reads, (std::vector<Read>{{400, 600, 1.0}}));
    // Bea's reader gets 2.0, the ratio across, although her window grew by 1.5 down. The picture
    // has the rounded size of the copy.
    EXPECT_EQ(dscan_reads, (std::vector<Read>{{200, 152, 2.0}, {301, 200, 1.0}}));
}

TEST_F(ScannerCheck, TellsWhatStopsEachWindowFromBeingRead) {
    // Besides the report, each case names the copies it expects, so a right text reached through a
    // wrong rectangle still fails.
    struct Case {
        std::string what;
        ClientSize client;
        WindowLayout saved;
        bool covered;
        std::string want;
        std::vector<Asked> asked;
    };
    // The default reading has neither a filter count nor a direction, and both print as None. A
    // known zero would print as Some(0).
    const std::string dscan_line =
        "  D-scan (7 ms): 0 rows, filtered: None, goes on below: false, one direction only: None\n";
    // A side under 200 means minimised, and nothing is copied. With a reference of 0 the place is
    // a share of the client: 0.2 × 1000 = 200 and 0.5 × 700 = 350. At the edges 900 + 400 is cut
    // to a width of 100 and 650 + 300 to a height of 50. A left of 1200 is held at 1000, and the
    // copy of width 0 is refused and reported as covered. Left −40 becomes 0, and the huge height
    // ends at 700 − 5 = 695.
    const Case cases[] = {
        {"200 by 199 is minimised: no picture",
         {200, 199}, {{"probeScannerWindow", place(0, 0, 100, 100, 200, 199)}}, false,
         "Ann Pilot\n  minimized\n", {}},
        {"199 by 200 too", {199, 200}, {}, false, "Ann Pilot\n  minimized\n", {}},
        {"nothing saved", {1000, 700}, {}, false,
         "Ann Pilot\n  Probe Scanner: EVE hasn't saved where it is\n  D-scan: EVE hasn't saved where it is\n", {}},
        {"a reference size of 0 divides by 1",
         {1000, 700}, {{"directionalScannerWindow", place(0.2, 0.1, 0.3, 0.5, 0, 0)}}, false,
         "Ann Pilot\n  Probe Scanner: EVE hasn't saved where it is\n" + dscan_line, {{kAnnWindow, 200, 70, 300, 350}}},
        {"cut at the right and bottom edges",
         {1000, 700}, {{"directionalScannerWindow", place(900, 650, 400, 300, 1000, 700)}}, false,
         "Ann Pilot\n  Probe Scanner: EVE hasn't saved where it is\n" + dscan_line, {{kAnnWindow, 900, 650, 100, 50}}},
        {"starting beyond the right edge: width 0",
         {1000, 700}, {{"probeScannerWindow", place(1200, 10, 400, 300, 1000, 700)}}, false,
         "Ann Pilot\n  Probe Scanner: covered by another window\n  D-scan: EVE hasn't saved where it is\n",
         {{kAnnWindow, 1000, 10, 0, 300}}},
        {"negative and huge places held in 32 bits",
         {1000, 700}, {{"probeScannerWindow", place(-40, 5, 1e12, 1e12, 1000, 700)}}, false,
         "Ann Pilot\n  Probe Scanner (7 ms): 0 rows, 0 read, complete: false, filtered: None\n"
         "  D-scan: EVE hasn't saved where it is\n",
         {{kAnnWindow, 0, 5, 1000, 695}}},
        {"another window over both",
         {1000, 700},
         {{"directionalScannerWindow", place(10, 10, 100, 100, 1000, 700)},
          {"probeScannerWindow", place(200, 10, 100, 100, 1000, 700)}},
         true,
         "Ann Pilot\n  Probe Scanner: covered by another window\n  D-scan: covered by another window\n",
         {{kAnnWindow, 200, 10, 100, 100}, {kAnnWindow, 10, 10, 100, 100}}},
    };
    clients = {{"Ann Pilot", kAnnWindow, 1, false}};
    for (const auto& c : cases) {
        sizes[kAnnWindow] = c.client;
        places[kAnn] = c.saved;
        covered = c.covered;
        // The list has to be emptied for every case. The clock runs on, which does no harm because
        // the report shows differences.
        asked.clear();
        EXPECT_EQ(report(), c.want) << c.what;
        EXPECT_EQ(asked, c.asked) << c.what;
    }
    // With no entry for Ann's window its size is unknown, and the report treats that like a
    // minimised client.
    sizes.clear();
    EXPECT_EQ(report(), "Ann Pilot\n  minimized\n") << "a client whose area can't be read";
}

TEST_F(ScannerCheck, TimesTheReadingAndItsTextButNotTheCapture) {
    clients = {{"Ann Pilot", kAnnWindow, 1, false}};
    sizes[kAnnWindow] = {1000, 700};
    places[kAnn] = {{"probeScannerWindow", place(0, 0, 300, 300, 1000, 700)}};
    WindowCheckDesk d = desk();
    // The original function is kept in a copy before d.region_copy is replaced. Calling the member
    // from inside its replacement would call the replacement again without end.
    const auto copy = d.region_copy;
    d.region_copy = [&](X11Window w, uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
        // Five seconds pass during the copy. They must not show up in the reported time, which
        // therefore starts after the picture is there.
        now += 5s;
        return copy(w, x, y, width, height);
    };
    ScannerReaders r = readers();
    r.probe = [&](const Picture&, double) -> Result<ProbeScanStatus> {
        // One nanosecond short of two seconds. The report says 1999 ms, so the time is cut down to
        // whole milliseconds and not rounded up to 2000.
        now += 1999999999ns;
        return fail("the id reader didn't load");
    };
    EXPECT_EQ(scanner_check_report(d, {{"Ann Pilot", kAnn}}, r),
              "Ann Pilot\n  Probe Scanner (1999 ms): the id reader didn't load\n"
              "  D-scan: EVE hasn't saved where it is\n");
}

TEST(ScannerResultTexts, LayTheRowsOutInColumns) {
    // The rows cover a distance rounded to three decimals (1234567.0626 gives 1234567.063), a
    // missing one shown as "-" and a tiny one that still prints as 0.000 km. The name column is
    // padded to 32 characters, not bytes: the three two-byte letters in the first name would
    // otherwise shift its distance. A longer name is printed whole and pushes the rest of its row
    // to the right.
    const DscanReading dscan{{ScanObject{std::nullopt, 1234567.0626, "Ærøskøbing Station", "Amarr Station"},
                              ScanObject{std::nullopt, std::nullopt, "", "Cosmic Anomaly"},
                              ScanObject{std::nullopt, 0.0004,
                                         "A name longer than the thirty-two characters", "Tengu"}},
                             std::nullopt, true, true};
    EXPECT_EQ(dscan_result_text(dscan),
              "3 rows, filtered: None, goes on below: true, one direction only: Some(true)\n"
              "    Ærøskøbing Station                   1234567.063 km  Amarr Station\n"
              "                                                      -  Cosmic Anomaly\n"
              "    A name longer than the thirty-two characters           0.000 km  Tengu");
    // The text ends without a line break, with rows or without; the report adds its own.
    EXPECT_EQ(dscan_result_text({}), "0 rows, filtered: None, goes on below: false, one direction only: None");

    // The 5 is the number of rows seen and "4 read" the length of the list, so the two can differ.
    // Strengths print without padding zeros: 100%, 12.5%, 0.25%. A row without a name keeps the
    // space before it, and an id or group too long for its column moves the rest along.
    const ProbeScanStatus probe{5,
                                {{"ABC-123", "Wormhole", "Unstable Wormhole", 100},
                                 {"XYZ", "", "", 12.5},
                                 {"QRS-9", "Combat Site", "Guristas Hideaway", 0.25},
                                 {"LONGID-1234", "Relic Site Group", "Crumbling", 7}},
                                false,
                                3u};
    EXPECT_EQ(probe_result_text(probe),
              "5 rows, 4 read, complete: false, filtered: Some(3)\n"
              "    ABC-123  Wormhole       100% Unstable Wormhole\n"
              "    XYZ                    12.5% \n"
              "    QRS-9    Combat Site   0.25% Guristas Hideaway\n"
              "    LONGID-1234 Relic Site Group     7% Crumbling");
}

// The pilot's settings file saves both windows; the readers get the pictures
// their saved places show.
class ScannerCheckReaders : public ::testing::Test {
protected:
    // LOCALAPPDATA points into the temporary home, where save_places writes. The scan tables are
    // shared by the whole process and are dropped so that this universe is loaded, not one an
    // earlier test left. The previous watch desk is kept for TearDown.
    void SetUp() override {
        home.set_env("LOCALAPPDATA", local_app_data().string());
        reset_scan_tables_for_tests();
        previous_desk = set_watch_desk(WatchDesk{.mono_now = [] { return 1000.0; }});
        test::write_installed_universe(
            "INSERT INTO space_types VALUES (1, 'Rifter', 'Frigate', 'Ship'), (2, 'Loki', 'Strategic Cruiser', 'Ship');"
            "INSERT INTO dungeons VALUES (1, 'Ruined Sansha Temple Site', 1);");
    }
    // Puts back what the whole process shares: the recogniser set while copying, the watch desk,
    // the scan tables and the id reader, which the test unloads. Without this a later test in the
    // same process would start with no id reader.
    void TearDown() override {
        set_text_recogniser({});
        set_watch_desk(std::move(previous_desk));
        reset_scan_tables_for_tests();
        reload_id_reader_for_tests(domain::localnet::builtin_model_bytes(domain::localnet::kBuiltinIdModel));
    }
    std::filesystem::path local_app_data() const { return home.root() / "AppData" / "Local"; }

    // Writes Ann's settings file anew with just the windows given, so a second call that leaves
    // one out makes it count as not saved.
    void save_places(std::vector<std::pair<std::string, test::SettingsValue>> windows) {
        const auto tree = test::settings_dict(
            {{"windows", test::settings_dict({{"windowSizesAndPositions_1", test::settings_dict(std::move(windows))}})}});
        test::write_char_settings(local_app_data(), kAnn, test::encode_settings_file(tree));
    }

    // The client shows the probe scanner at (40, 30) and the d-scan at
    // (500, 30); a copy of either is the window's drawing, read back by a
    // recogniser that knows it.
    WindowCheckDesk desk() {
        WindowCheckDesk d;
        d.list_clients = [] { return std::vector<GameClient>{{"Ann Pilot", kAnnWindow, 1, false}}; };
        d.client_size = [](X11Window) { return std::optional<ClientSize>(ClientSize{1000, 700}); };
        d.region_copy = [this](X11Window, uint32_t x, uint32_t, uint32_t width,
                               uint32_t height) -> std::optional<Picture> {
            // The left edge alone decides which window is shown, so a test has to save the probe
            // scanner at 40 and the d-scan elsewhere.
            const synth::DrawnScanner& shown = x == 40 ? probe : dscan;
            // The copy must have exactly the drawing's size. A rectangle worked out wrongly gets
            // no picture, and the report then says the window is covered.
            if (width != shown.picture.width || height != shown.picture.height) return std::nullopt;
            // The recogniser knows the words of one drawing, so it is changed with each copy. This
            // works because a window is read before the next one is copied.
            set_text_recogniser(test::DrawnWordsRecogniser(shown).recogniser());
            return shown.picture;
        };
        // Each look at the clock adds 3 ms, so a reading timed by one look before and one after
        // shows 3 ms. A further look in between would make it 6.
        d.mono_now = [this] { return mono += 3ms; };
        return d;
    }
    std::string report() { return scanner_check_report(desk(), {{"Ann Pilot", kAnn}}, real_scanner_readers()); }

    test::TempHome home;
    WatchDesk previous_desk;
    std::chrono::steady_clock::time_point mono{};
    // Each row is given as id, name, group and strength, while the report prints the group before
    // the name. The first row's "Cosmic Signature" stands for no group and leaves that column
    // empty.
    const synth::DrawnScanner probe = synth::draw_probe_scanner({.scale = 1.0,
                                                                 .results = {
                                                                     {"KXR-204", "", "Cosmic Signature", "12.5%"},
                                                                     {"MQE-871", "Unstable Wormhole", "Wormhole",
                                                                      "100.0%"},
                                                                 },
                                                                 .filtered = "3"});
    // "1,234 km" must be read with its comma as a thousands mark, giving 1234.000 km, and "-" as
    // no distance.
    const synth::DrawnScanner dscan = synth::draw_dscan_window(
        {.scale = 1.0, .results = {{"Ann's Rifter", "Rifter", "1,234 km"}, {"Bea's Loki", "Loki", "-"}}});
};

TEST_F(ScannerCheckReaders, ReadBothSavedWindows) {
    // The reference size 1000 × 700 is the client's own, so both ratios are 1 and the copy comes
    // out at the drawing's size, as the scripted desk requires.
    const auto saved = [](const synth::DrawnScanner& w, int64_t left) {
        return test::settings_numbers({left, 30, int64_t{w.picture.width}, int64_t{w.picture.height}, 1000, 700});
    };
    // The d-scan is saved first, yet the report still starts with the Probe Scanner.
    save_places({{"directionalScannerWindow", saved(dscan, 500)}, {"probeScannerWindow", saved(probe, 40)}});
    EXPECT_EQ(report(),
              "Ann Pilot\n"
              "  Probe Scanner (3 ms): 2 rows, 2 read, complete: false, filtered: Some(3)\n"
              "    KXR-204                12.5% \n"
              "    MQE-871  Wormhole       100% Unstable Wormhole\n"
              "  D-scan (3 ms): 2 rows, filtered: Some(0), goes on below: false, one direction only: Some(false)\n"
              "    Ann's Rifter                            1234.000 km  Rifter\n"
              "    Bea's Loki                                        -  Loki\n");

    // Without the id reader the Probe Scanner gives its reader's error.
    const test::LogCapture log;
    // Empty model bytes leave the program without an id reader; TearDown loads the built-in one
    // again.
    reload_id_reader_for_tests({});
    save_places({{"probeScannerWindow", saved(probe, 40)}});
    // The window was found and copied, so the failure belongs to the reading and carries its time.
    EXPECT_EQ(report(),
              "Ann Pilot\n"
              "  Probe Scanner (3 ms): the id reader didn't load\n"
              "  D-scan: EVE hasn't saved where it is\n");

    // Without the folder the layout is empty. Ann still gets her block, and since no window is
    // copied, the unloaded id reader no longer matters.
    std::filesystem::remove_all(local_app_data());
    EXPECT_EQ(report(),
              "Ann Pilot\n"
              "  Probe Scanner: EVE hasn't saved where it is\n"
              "  D-scan: EVE hasn't saved where it is\n")
        << "no settings file";
}

}  // namespace
}  // namespace vantrel::app::cli
