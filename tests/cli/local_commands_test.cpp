// The console's Local commands. `local-check` with a scripted desktop whose
// clients show a synthetic Local where their settings files save it: the step
// each client stops at, the box and list lines, the frames with their divider
// and verdict, the names, and the pictures it leaves. `local-pictures` over a
// test home's kept pictures: the count, the plain bitmaps, and where it stops.
#include "app/bin/local_commands.hpp"

#include "app/bin/cli.hpp"
#include "app/localwatch/kept_pictures.hpp"
#include "app/ocr/ocr.hpp"
#include "domain/localwatch/pictures.hpp"
#include "synth/local_window.hpp"
#include "tests/support/console_words.hpp"
#include "tests/support/eve_settings_file.hpp"
#include "tests/support/picture_paint.hpp"
#include "tests/support/saved_pilots.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace vantrel::app::cli {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using synth::MarkKind;

// Ids run upwards from this one in the order of the fixture's names: Ann is 90000001, Cat
// 90000003, Gus 90000007. The settings file names and the picture names that the tests expect are
// built from them.
constexpr int64_t kAnn = 90000001;
constexpr X11Window kAnnWindow = 0x100;
constexpr uint32_t kClientW = 1000, kClientH = 700;
// Where client_showing() draws the Local window and where save_local() says it lies. The two must
// agree, or the report would look for the list in plain desktop.
constexpr uint32_t kLocalLeft = 100, kLocalTop = 80;
constexpr test::Rgb kDesktop = {5, 6, 7};
// The wall clock stands still at this second, so a file's age in the report depends only on the
// time save_settings() stamps on it.
constexpr double kNow = 1'800'000'000;

// Reads the names back in order from the strip the name reader builds: each
// run of strip rows with ink is one member row's text (rows lie 16 strip rows
// apart at least; gaps inside a name are narrower).
app::TextRecogniser names_in_order(std::vector<std::string> names) {
    app::TextRecogniser r;
    // The names are captured by copy because the recogniser outlives the call that made it. A
    // strip with more runs than names yields no words for the surplus, so an empty list reads
    // nobody: "names read: 0 of 3".
    r.recognise = [names](std::span<const uint8_t> grey, int width, int height)
        -> Result<std::vector<app::RecognisedWord>> {
        std::vector<app::RecognisedWord> words;
        // A run_top of -1 means no run is open, so the first close_run() adds nothing. Starting
        // last_ink at -100 makes the first inked row count as far from any earlier one, even at y
        // = 0.
        int run_top = -1, last_ink = -100;
        auto close_run = [&] {
            if (run_top < 0 || words.size() >= names.size()) return;
            const size_t k = words.size();
            // The word spans the strip's full width and the rows from the first ink to the last,
            // both included: ink on rows 4 to 12 gives top 4 and height 9. The index k goes up by
            // one per word, so every word carries a different last value.
            words.push_back({names[k], 0, double(run_top), double(width), double(last_ink + 1 - run_top), k});
        };
        for (int y = 0; y < height; ++y) {
            bool ink = false;
            // One pixel brighter than 120 is enough to make the row inked, and the scan of that
            // row ends there.
            for (int x = 0; x < width && !ink; ++x) ink = grey[static_cast<size_t>(y) * width + x] > 120;
            if (!ink) continue;
            // With the last ink on row 20, ink on row 32 still belongs to the same name, while ink
            // on row 33 closes the run and starts the next.
            if (y - last_ink > 12) {
                close_run();
                run_top = y;
            }
            last_ink = y;
        }
        // A run is closed by the ink that follows it, so the last one has to be closed here or its
        // name would be lost.
        close_run();
        return words;
    };
    return r;
}

// Holds the scripted desktop. A test fills clients, sizes and frames, saves settings files into
// the temporary home and compares the whole text of report(). The clocks, captures and pauses all
// come from members here, so no real window or waiting is involved.
class LocalCheck : public ::testing::Test {
protected:
    LocalCheck() {
        home.set_env("LOCALAPPDATA", local_app_data().string());
        const char* names[] = {"Ann Pilot", "Bea Pilot", "Cat Pilot", "Dan Pilot", "Eve Pilot", "Fay Pilot",
                               "Gus Pilot"};
        for (int64_t i = 0; i < 7; ++i) pilots.emplace(names[i], kAnn + i);
        // Replaces the recogniser for the whole process and keeps the one it displaced for the
        // destructor to put back. Until a test sets its own names, rows are found but none of them
        // gets a name.
        previous_recogniser = app::set_text_recogniser(names_in_order({}));
    }
    ~LocalCheck() override { app::set_text_recogniser(previous_recogniser); }

    fs::path local_app_data() const { return home.root() / "AppData" / "Local"; }

    // The callbacks hold a pointer to the fixture, so what a test changes between two reports is
    // seen by the next one, and the desk must not outlive the fixture.
    WindowCheckDesk desk() {
        WindowCheckDesk d;
        d.list_clients = [this] { return clients; };
        // An explicit entry in sizes wins; otherwise the size is that of the window's first
        // picture, so an entry in frames needs at least one. A window in neither map has no size.
        d.client_size = [this](X11Window w) -> std::optional<ClientSize> {
            if (auto it = sizes.find(w); it != sizes.end()) return it->second;
            if (auto it = frames.find(w); it != frames.end()) return ClientSize{it->second[0].width, it->second[0].height};
            return std::nullopt;
        };
        // Frame k shows the k-th picture, the last one from then on.
        d.window_copy = [this](X11Window w) -> std::optional<Picture> {
            const auto it = frames.find(w);
            if (it == frames.end() || it->second.empty()) return std::nullopt;
            // The count is read before it is raised: with two pictures, the captures give picture
            // 0, then 1, then 1 again.
            const size_t k = std::min(copies[w]++, it->second.size() - 1);
            return it->second[k];
        };
        // Each reading moves the clock on by 3 ms, so a span measured between two successive
        // readings is exactly 3 ms. That is the "3 ms" at the end of every expected names line.
        d.mono_now = [this] { return mono += 3ms; };
        d.wall_now = [] { return kNow; };
        // Notes the pause and returns at once, so the tests can check the timing between frames
        // without spending it.
        d.sleep = [this](std::chrono::milliseconds pause) { pauses.push_back(pause); };
        return d;
    }
    // Builds a new desk for each call, but copies, pauses and mono belong to the fixture and carry
    // on from one report to the next.
    std::string report(uint32_t n = 1, std::optional<fs::path> folder = std::nullopt) {
        return local_check_report(desk(), pilots, n, folder);
    }

    // Tall enough for every member unless a height is given.
    static synth::DrawnLocal local_window(std::vector<synth::Member> members, uint32_t height = 0) {
        synth::LocalWindowSpec spec;
        spec.scale = 1.0;
        spec.members = std::move(members);
        // Allows 22 px for each member and 40 px above and below them: one member gives 102, three
        // give 146, the heights seen in the expected box lines.
        spec.height = height ? height : 40 + 22 * static_cast<uint32_t>(spec.members.size()) + 40;
        return synth::draw_local_window(spec);
    }
    // Copies the drawn window into a client filled with the desktop colour, leaving everything
    // outside it plain. There is no clipping, so the drawing has to fit to the right of and below
    // its corner at 100,80.
    static Picture client_showing(const synth::DrawnLocal& drawn) {
        Picture client = test::filled_picture(kClientW, kClientH, kDesktop);
        for (uint32_t y = 0; y < drawn.picture.height; ++y)
            for (uint32_t x = 0; x < drawn.picture.width; ++x)
                for (int c = 0; c < 3; ++c)
                    client.pixels[client.offset(kLocalLeft + x, kLocalTop + y) + c] =
                        drawn.picture.pixels[drawn.picture.offset(x, y) + c];
        return client;
    }
    // Saves the drawn window at its place, the client's area as the game's, and gives the file.
    fs::path save_local(int64_t id, const synth::DrawnLocal& drawn, bool minimized = false) {
        // The settings hold the width of the member list, not the divider's place, so it is taken
        // from the right edge: 300 wide with the divider at 133 gives "list 167".
        return save_settings(id, test::local_settings_tree({{kLocalLeft, kLocalTop, drawn.picture.width,
                                                             drawn.picture.height, kClientW, kClientH},
                                                            drawn.picture.width - drawn.divider_x,
                                                            minimized}));
    }
    // Writes the tree as the character's settings file and sets its age. With the default of 42
    // the file is 42.3 s old and reported as 42; with -10 it is stamped 9.7 s after kNow.
    fs::path save_settings(int64_t id, const test::SettingsValue& tree, double age = 42) {
        const fs::path file = test::write_char_settings(local_app_data(), id, test::encode_settings_file(tree));
        // 0.3 s more than `age`: the age is cut to whole seconds.
        const timespec written{static_cast<time_t>(kNow - age) - 1, 700'000'000};
        const timespec times[2] = {written, written};
        // A non-fatal check, since googletest's ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        return file;
    }

    test::TempHome home;
    PilotMap pilots;
    std::vector<GameClient> clients;
    // Sizes for windows that have no picture, or whose size should differ from it.
    std::map<X11Window, ClientSize> sizes;
    // The pictures each window shows, in order of capture. A window without an entry can't be
    // captured.
    std::map<X11Window, std::vector<Picture>> frames;
    // How many captures each window has had. It must be cleared when a test gives a window a new
    // series that has to start at its first picture.
    std::map<X11Window, size_t> copies;
    std::vector<std::chrono::milliseconds> pauses;
    std::chrono::steady_clock::time_point mono{};
    app::TextRecogniser previous_recogniser;
};

TEST_F(LocalCheck, WithoutClientsOrPilotsTheReportIsShort) {
    EXPECT_EQ(report(), "no EVE client running\n");
    clients = {{"", 0x10, 1, false}, {"", 0x11, 2, true}};
    EXPECT_EQ(report(), "") << "clients at character selection get no line";
}

// Each client passes one step more than the one before it, and the expected text shows that the
// report goes on to the next client after a failure. Clients are reported in the order of the
// list.
TEST_F(LocalCheck, StopsEachClientAtItsFirstFailingStep) {
    const auto drawn = local_window({{"Ann Pilot", MarkKind::blue}});
    const X11Window bea = 0x200, dan = 0x400, eve = 0x500, fay = 0x600, gus = 0x700;
    clients = {{"", 0x10, 1, false},           {"Zed Stranger", 0x20, 2, false}, {"Bea Pilot", bea, 3, true},
               {"Cat Pilot", 0x300, 4, false}, {"Dan Pilot", dan, 5, false},     {"Eve Pilot", eve, 6, false},
               {"Fay Pilot", fay, 7, false},   {"Gus Pilot", gus, 8, false}};
    save_local(kAnn + 1, drawn);   // Bea: minimised before her settings count
    save_settings(kAnn + 3, test::settings_dict({}), 42);
    // Dan and Eve fail at the same step and differ only in the age: a file time later than the
    // clock leaves the place after "saved" empty.
    save_settings(kAnn + 4, test::settings_dict({}), -10);   // written "in the future": no age
    save_local(kAnn + 5, drawn);
    // Fay's settings are complete, so the height of 199 is the only thing that stops her.
    sizes[fay] = {1000, 199};
    // A Local window saved as minimized doesn't stop the client: the report adds MINIMIZED to the
    // settings line and goes on to the capture.
    save_local(kAnn + 6, drawn, true);
    // Gus has a size but no pictures, so he passes the size step and fails at the capture. Three
    // frames are asked for, yet the failure is reported once.
    sizes[gus] = {kClientW, kClientH};

    EXPECT_EQ(report(3),
              "Zed Stranger\n"
              "  not one of your characters in Vantrel\n"
              "Bea Pilot\n"
              "  client minimized\n"
              "Cat Pilot\n"
              "  no core_char_90000003.dat\n"
              "Dan Pilot\n"
              "  Local's position isn't in the settings (saved 42 s ago)\n"
              "Eve Pilot\n"
              "  Local's position isn't in the settings (saved )\n"
              "Fay Pilot\n"
              "  client too small\n"
              "Gus Pilot\n"
              "  settings saved 42 s ago: Local 100,80 300x102 of 1000x700, list 167, MINIMIZED\n"
              "  client 1000x700, box 300x102 at 100,80 scale 1.00, chat pane 133 px\n"
              "  couldn't capture the window\n");
    EXPECT_TRUE(pauses.empty()) << "no frame after a failed capture";
}

// Ann is second in the list, and the expected "Some(1)" shows that her row is counted from zero.
// Only frame 0 gets the row and name lines; the later frames give just the divider and the
// verdict.
TEST_F(LocalCheck, ReadsEachFrameAndLeavesFrameZerosPictures) {
    const auto drawn =
        local_window({{"Kim Valdor", MarkKind::blue}, {"Ann Pilot", MarkKind::red}, {"Rho Mensk", MarkKind::grey}});
    clients = {{"Ann Pilot", kAnnWindow, 1, false}};
    save_local(kAnn, drawn);
    const Picture client = client_showing(drawn);
    // One picture serves all three frames, because a window's last picture is repeated.
    frames[kAnnWindow] = {client};
    app::set_text_recogniser(names_in_order({"Kim Valdor", "Ann Pilot", "Rho Mensk"}));
    // Neither "checks" nor "today" exists yet, so the run has to create both, and the mode of each
    // is checked below.
    const fs::path folder = home.root() / "checks" / "today";

    EXPECT_EQ(report(3, folder),
              "Ann Pilot\n"
              "  settings saved 42 s ago: Local 100,80 300x146 of 1000x700, list 167\n"
              "  client 1000x700, box 300x146 at 100,80 scale 1.00, chat pane 133 px\n"
              "  frame 0: divider 133, READ [\"blue\", \"red\", \"neutral\"]\n"
              "  3 rows, longer than the window: scrollbar false, full false\n"
              "  names read: 3 of 3, your own row: Some(1), 3 ms\n"
              "  frame 1: divider 133, READ [\"blue\", \"red\", \"neutral\"]\n"
              "  frame 2: divider 133, READ [\"blue\", \"red\", \"neutral\"]\n");
    // Three frames have two gaps between them: there is no pause before the first or after the
    // last.
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{250ms, 250ms}));
    // One capture per frame and none besides, so the saved pictures come from frame 0's own
    // capture.
    EXPECT_EQ(copies[kAnnWindow], 3u);

    // Frame 0's pictures, plain, the owner's alone, nothing else left beside them.
    EXPECT_EQ(test::names_in(folder), (std::set<std::string>{"90000001-frame.bmp", "90000001-local.bmp"}));
    EXPECT_EQ(test::mode_of(folder), 0700);
    EXPECT_EQ(test::mode_of(folder.parent_path()), 0700);
    const auto bmp = [](const Picture& p) {
        const auto bytes = domain::localwatch::bmp_encode_24(p.pixels, p.width, p.height);
        return std::string(bytes.begin(), bytes.end());
    };
    // The frame file holds the whole client, and the local file just the box cut out of it, which
    // must match the drawn window pixel for pixel.
    const std::pair<std::string, std::string> written[] = {{"90000001-frame.bmp", bmp(client)},
                                                           {"90000001-local.bmp", bmp(drawn.picture)}};
    for (const auto& [name, want] : written) {
        const std::string got = test::read_file(folder / name);
        EXPECT_EQ(got.substr(0, 2), "BM") << name;
        // The offset is four bytes, low byte first. The length is given because a plain C string
        // would end at the first zero.
        EXPECT_EQ(got.substr(10, 4), std::string("\x36\0\0\0", 4)) << name << ": pixels at 54";
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not two whole
        // pictures.
        EXPECT_TRUE(got == want) << name;
        EXPECT_EQ(test::mode_of(folder / name), 0600) << name;
    }
}

// Four lists in turn for the same client, each saved and shown anew. The fixture's recogniser has
// no names here, so the names lines count rows but read nobody.
TEST_F(LocalCheck, FramesOfOddLists) {
    const auto drawn =
        local_window({{"Kim Valdor", MarkKind::blue}, {"Ann Pilot", MarkKind::red}, {"Rho Mensk", MarkKind::grey}});
    clients = {{"Ann Pilot", kAnnWindow, 1, false}};
    const Picture client = client_showing(drawn);

    // Saved from 4 columns left of the divider, with a list wider than that:
    // the divider is looked for in the first columns.
    const uint32_t left = kLocalLeft + drawn.divider_x - 4;
    save_settings(kAnn, test::local_settings_tree(
                            {{left, kLocalTop, kLocalLeft + drawn.picture.width - left, drawn.picture.height, kClientW,
                              kClientH},
                             400}));
    frames[kAnnWindow] = {client};
    EXPECT_EQ(report(2),
              "Ann Pilot\n"
              "  settings saved 42 s ago: Local 229,80 171x146 of 1000x700, list 400\n"
              "  client 1000x700, box 171x146 at 229,80 scale 1.00, chat pane 0 px (list only)\n"
              "  frame 0: divider 4, READ [\"blue\", \"red\", \"neutral\"]\n"
              "  3 rows, longer than the window: scrollbar false, full false\n"
              "  names read: 0 of 3, your own row: None, 3 ms\n"
              "  frame 1: divider 4, READ [\"blue\", \"red\", \"neutral\"]\n");

    // No Local in frame 0: no names line, also when the next frame finds the divider.
    save_local(kAnn, drawn);
    // The first report already took two captures. Without the reset the count would point past the
    // plain picture, and frame 0 would show the divider.
    copies.clear();
    frames[kAnnWindow] = {test::filled_picture(kClientW, kClientH, kDesktop), client};
    EXPECT_EQ(report(2),
              "Ann Pilot\n"
              "  settings saved 42 s ago: Local 100,80 300x146 of 1000x700, list 167\n"
              "  client 1000x700, box 300x146 at 100,80 scale 1.00, chat pane 133 px\n"
              "  frame 0: no chat/member-list divider line\n"
              "  frame 1: divider 133, READ [\"blue\", \"red\", \"neutral\"]\n");

    // More members than the window shows.
    std::vector<synth::Member> many;
    for (const auto& name : synth::pilot_names(12, 5)) many.push_back({name, MarkKind::blue});
    // Twelve members in a window with room for five rows of 22 px: the report sees five rows and
    // calls the list full.
    const auto scrolled = local_window(many, 40 + 5 * 22);
    // The expected text below relies on a scrollbar, so the test ends here if the drawing has
    // none.
    ASSERT_TRUE(scrolled.scrollbar);
    save_local(kAnn, scrolled);
    copies.clear();
    frames[kAnnWindow] = {client_showing(scrolled)};
    EXPECT_EQ(report(1),
              "Ann Pilot\n"
              "  settings saved 42 s ago: Local 100,80 300x150 of 1000x700, list 167\n"
              "  client 1000x700, box 300x150 at 100,80 scale 1.00, chat pane 133 px\n"
              "  frame 0: divider 133, READ [\"blue\", \"blue\", \"blue\", \"blue\", \"blue\"]\n"
              "  5 rows, longer than the window: scrollbar true, full true\n"
              "  names read: 0 of 5, your own row: None, 3 ms\n");

    // A tall block among the names.
    save_local(kAnn, drawn);
    Picture odd = client;
    // The block is 60 by 24, below the last name and 40 px right of the divider. It is taken for a
    // fourth row, 24 high beside names of 9 or 10, and has no mark, hence "no standing". The rows
    // and names are still reported after that verdict.
    test::paint(odd, kLocalLeft + drawn.divider_x + 40, kLocalTop + drawn.rows.back().text_bottom + 8, 60, 24,
                {230, 230, 230});
    copies.clear();
    frames[kAnnWindow] = {odd};
    EXPECT_EQ(report(1),
              "Ann Pilot\n"
              "  settings saved 42 s ago: Local 100,80 300x146 of 1000x700, list 167\n"
              "  client 1000x700, box 300x146 at 100,80 scale 1.00, chat pane 133 px\n"
              "  frame 0: divider 133, rows don't look like a member list (heights [10, 9, 9, 24]) "
              "[\"blue\", \"red\", \"neutral\", \"no standing\"]\n"
              "  4 rows, longer than the window: scrollbar false, full false\n"
              "  names read: 0 of 4, your own row: None, 3 ms\n");
}

// Saving pictures must not change the report: each run with a folder is compared with the text of
// one without. The clock has moved on between them, but only differences are printed, so the texts
// can be equal.
TEST_F(LocalCheck, PicturesAreNeverWrittenThroughALinkNorMissedWhenTheyCantBe) {
    const auto drawn = local_window({{"Ann Pilot", MarkKind::blue}});
    clients = {{"Ann Pilot", kAnnWindow, 1, false}};
    save_local(kAnn, drawn);
    frames[kAnnWindow] = {client_showing(drawn)};
    const std::string plain = report();

    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    test::write_file(home.root() / "elsewhere", "someone else's file");
    // The link sits at the very name frame 0's picture will take. Writing through it would
    // overwrite the other file; what is expected is a regular file in the link's place and the
    // target unchanged.
    fs::create_symlink(home.root() / "elsewhere", folder / "90000001-frame.bmp");
    EXPECT_EQ(report(1, folder), plain);
    EXPECT_FALSE(fs::is_symlink(folder / "90000001-frame.bmp"));
    EXPECT_TRUE(test::read_file(folder / "90000001-frame.bmp").starts_with("BM"));
    EXPECT_EQ(test::read_file(home.root() / "elsewhere"), "someone else's file");

    // A plain file in the position of the parent folder makes creating the folder fail.
    test::write_file(home.root() / "a file", "");
    EXPECT_EQ(report(1, home.root() / "a file" / "pictures"), plain) << "a folder that can't be made is no failure";
}

using test::Ran;
using test::run_words;

class LocalPictures : public ::testing::Test {
protected:
    test::TempHome home;
    const std::vector<uint8_t> pixels = {10, 20, 30, 40, 50, 60};   // 2 × 1
    // The bitmap each kept picture should turn into, encoded from the same pixels that the tests
    // hand to keep_local_picture().
    std::string bmp() const {
        const auto bytes = domain::localwatch::bmp_encode_24(pixels, 2, 1);
        return std::string(bytes.begin(), bytes.end());
    }
};

// The first run has nothing to unseal, yet it creates the folder and its missing parent and
// succeeds with a count of zero. The second writes into the folder that already exists.
TEST_F(LocalPictures, UnsealsEveryKeptPictureIntoTheFolder) {
    const fs::path out = home.root() / "out" / "local";
    Ran none = run_words({"local-pictures", out.string()});
    EXPECT_EQ(none.status, kExitOk);
    EXPECT_EQ(none.out, "0 pictures written to " + out.string() + " (not encrypted there)\n");
    EXPECT_EQ(test::mode_of(out), 0700);

    keep_local_picture("alarm", pixels, 2, 1, kKeepAlarmPictures, 1700000000);
    keep_local_picture("blind", pixels, 2, 1, kKeepBlindPictures, 1700000001);
    // Lies among the kept pictures but isn't one, so it must neither be counted nor stop the run.
    test::write_file(local_watch_dir() / "notes.txt", "not a picture");
    // A word after the folder changes nothing.
    Ran two = run_words({"local-pictures", out.string(), "ignored"});
    EXPECT_EQ(two.status, kExitOk) << two.err;
    EXPECT_EQ(two.out, "2 pictures written to " + out.string() + " (not encrypted there)\n");
    EXPECT_EQ(test::names_in(out), (std::set<std::string>{"alarm-1700000000.bmp", "blind-1700000001.bmp"}));
    for (const auto& name : test::names_in(out)) {
        const std::string got = test::read_file(out / name);
        EXPECT_EQ(got, bmp()) << name;
        EXPECT_EQ(got.substr(10, 4), std::string("\x36\0\0\0", 4)) << name;
        EXPECT_EQ(test::mode_of(out / name), 0600) << name;
    }
}

// A missing folder word prints the usage on the error stream but still exits with kExitOk; a
// failure while writing or unsealing exits with kExitFailed.
TEST_F(LocalPictures, StopsAtTheFirstFailure) {
    Ran usage = run_words({"local-pictures"});
    EXPECT_EQ(usage.status, kExitOk);
    EXPECT_EQ(usage.out, "");
    EXPECT_EQ(usage.err, "vantrel local-pictures <folder>\n");

    keep_local_picture("alarm", pixels, 2, 1, kKeepAlarmPictures, 1700000000);
    // Named like a kept picture but never sealed, so opening it fails. Its time puts it between
    // the other two, so one picture comes before the failure and one after.
    test::write_file(local_watch_dir() / "alarm-1700000005.pic", "left plain by hand");
    keep_local_picture("blind", pixels, 2, 1, kKeepBlindPictures, 1700000009);

    // A file where the folder should be: nothing is read.
    test::write_file(home.root() / "taken", "");
    Ran blocked = run_words({"local-pictures", (home.root() / "taken" / "out").string()});
    EXPECT_EQ(blocked.status, kExitFailed);
    EXPECT_EQ(blocked.out, "");
    EXPECT_EQ(blocked.err, (home.root() / "taken" / "out").string() + ": Not a directory\n");

    const fs::path out = home.root() / "out";
    Ran stopped = run_words({"local-pictures", out.string()});
    EXPECT_EQ(stopped.status, kExitFailed);
    EXPECT_EQ(stopped.out, "");
    // The message names the file that couldn't be opened, followed by the sealer's own words. The
    // count line is left out, although one picture was written.
    EXPECT_EQ(stopped.err,
              (local_watch_dir() / "alarm-1700000005.pic").string() + ": " + std::string(test::TestSealer::kNotMine) +
                  "\n");
    // The "blind" picture is missing too: the run ends at the failure and doesn't skip past it.
    EXPECT_EQ(test::names_in(out), (std::set<std::string>{"alarm-1700000000.bmp"})) << "the one before stays";
}

}  // namespace
}  // namespace vantrel::app::cli
