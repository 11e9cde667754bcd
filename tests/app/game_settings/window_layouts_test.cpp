/*
 * Checks how one pilot's character settings file becomes the layout template, is copied over other
 * pilots' files, and is put back from backup. The fixture saves four pilots, and tests plant raw
 * bytes at the paths it builds, call the app functions, then read the files, backups or rendered
 * page. The copy tests depend on order: a backup must hold the target's old bytes before the
 * template's bytes replace them. The stored template choice is read at call time, so changing the
 * setting changes later answers.
 */
#include "app/game_settings/window_layouts.hpp"

#include "app/game_settings/layouts_page.hpp"
#include "app/game_settings/settings_backups.hpp"
#include "app/game_settings/settings_clock.hpp"
#include "app/records/settings_values.hpp"
#include "core/storage/seal.hpp"
#include "domain/game_settings/layout_comparison.hpp"
#include "tests/support/eve_settings_file.hpp"
#include "tests/support/game_settings_home.hpp"
#include "tests/support/saved_pilots.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>

#include <sys/stat.h>

namespace vantrel::app {
namespace {

namespace gs = domain::game_settings;
using namespace std::chrono;

bool holds(const std::string& page, std::string_view part) { return page.find(part) != std::string::npos; }

// A character file with every key window at one place, the overview shifted
// right by `overview_shift`, and a marker setting that tells the files apart.
std::string layout_file(int overview_shift, int64_t marker) {
    std::vector<std::pair<std::string, gs::SettingsValue>> places;
    // Comparing through string_view compares text, not pointers. A shift of 50 puts the overview's
    // first number at 150 while the other windows keep 100.
    for (const gs::KeyWindow& w : gs::kKeyWindows)
        places.push_back({std::string(w.id), test::settings_numbers({w.id == std::string_view("overview") ? 100 + overview_shift : 100,
                                                                     200, 300, 400, 1920, 1080})});
    // The marker sits outside "windows", so layout_file(0, 2) and layout_file(0, 3) have the same
    // layout but different bytes. Copy checks need the different bytes, the comparison page the
    // equal layout.
    return test::encode_settings_file(test::settings_dict({
        {"windows", test::settings_dict({{"windowSizesAndPositions_1", test::settings_dict(std::move(places))}})},
        {"marker", gs::SettingsValue::of_int(marker)},
    }));
}

class WindowLayouts : public ::testing::Test {
protected:
    // The main pilot is third, so falling back to the main pilot can't be confused with falling
    // back to the first. The angle brackets in pilot 2's name show where text is escaped and where
    // it stays as typed.
    void SetUp() override {
        pilots.add(1, "Ava Main", {});
        pilots.add(2, "Bo <Alt>", {});
        pilots.add(3, "Cy Third", {}).main = true;
        pilots.add(4, "Di Never", {});
        pilots.save();
    }
    // The path is built without looking at the disk, so an id with no file, such as 9, gives the
    // path of a missing file.
    fs::path char_file(int64_t id) const { return env.profile / ("core_char_" + std::to_string(id) + ".dat"); }
    void write_char(int64_t id, const std::string& bytes) const { test::write_file(char_file(id), bytes); }

    // Members are constructed in this order and destroyed in reverse, so env exists before pilots
    // and outlives it.
    test::GameSettingsHome env;
    test::SavedPilots pilots;
};

TEST_F(WindowLayouts, TheTemplateIsTheStoredPilotElseTheMainElseTheFirst) {
    const auto list = list_layout_pilots();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(layout_template_pilot(list), 3) << "the main pilot";
    EXPECT_EQ(layout_template_pilot({}), std::nullopt);

    const ActionOutcome unknown = set_layout_template(99);
    EXPECT_EQ(unknown.message, kUnknownPilotText);
    EXPECT_TRUE(settings_get(kLayoutTemplateKey).is_null()) << "nothing stored";
    EXPECT_EQ(set_layout_template(2).message, kTemplateChangedText);
    EXPECT_EQ(boost::json::serialize(settings_get(kLayoutTemplateKey)), R"({"id":2})");
    EXPECT_EQ(layout_template_pilot(list_layout_pilots()), 2);

    // A stored id that is no longer a pilot, or not an integer, falls back.
    ASSERT_TRUE(settings_set(kLayoutTemplateKey, boost::json::object{{"id", 99}}));
    // This is the list taken before anything was stored, which shows that the setting is read by
    // the call and not carried in the list.
    EXPECT_EQ(layout_template_pilot(list), 3);
    // Pilot 2 exists, but the id is text here. The answer 3 shows it isn't converted to a number.
    ASSERT_TRUE(settings_set(kLayoutTemplateKey, boost::json::object{{"id", "2"}}));
    EXPECT_EQ(layout_template_pilot(list), 3);
}

TEST_F(WindowLayouts, AgesAreWholeMinutesHoursOrDays) {
    write_char(1, "~");
    struct stat st {};
    ASSERT_EQ(::stat(char_file(1).c_str(), &st), 0);
    // The nanoseconds matter: without them "now" would fall slightly short of the file's age, and
    // 3600 s could read as 59 minutes.
    const system_clock::time_point written =
        system_clock::time_point(duration_cast<system_clock::duration>(seconds(st.st_mtim.tv_sec) + nanoseconds(st.st_mtim.tv_nsec)));
    // Freezes the clock at the file's time plus `since`, and puts the previous clock back before
    // returning so that nothing later runs on the frozen one.
    const auto at = [&](seconds since) {
        const system_clock::time_point now = written + since;
        const SettingsClock previous = set_settings_clock([now] { return now; });
        const std::string text = settings_age_text(char_file(1));
        set_settings_clock(previous);
        return text;
    };
    // Each pair straddles a change of unit, and fractions are cut: 3599 / 60 gives 59, 172799 /
    // 3600 gives 47. Hours run up to 48, then 172800 / 86400 gives 2 days.
    EXPECT_EQ(at(3599s), "59 min ago");
    EXPECT_EQ(at(3600s), "1 h ago");
    EXPECT_EQ(at(172799s), "47 h ago");
    EXPECT_EQ(at(172800s), "2 days ago");
    EXPECT_EQ(at(-5s), "") << "in the future";
    EXPECT_EQ(settings_age_text(char_file(9)), "");
}

TEST_F(WindowLayouts, CopyBacksUpEachTargetAndWritesTheTemplatesFile) {
    const std::string template_bytes = layout_file(0, 3), old_alt = layout_file(50, 2);
    write_char(3, template_bytes);
    write_char(2, old_alt);
    EXPECT_EQ(copy_layout_to_pilots({}).message, kTickPilotsText);

    // One id of each sort: 2 has a file to replace, 3 is the template itself, 99 is no pilot, and
    // 4 has no file yet. The message names just 2 and 4.
    const std::vector<int64_t> ids = {2, 3, 99, 4};
    const ActionOutcome copied = copy_layout_to_pilots(ids);
    EXPECT_EQ(copied.message, "Layout copied to Bo <Alt>, Di Never. It shows at their next login.");
    EXPECT_TRUE(copied.ok);
    EXPECT_EQ(test::read_file(char_file(2)), template_bytes);
    EXPECT_EQ(test::read_file(char_file(4)), template_bytes) << "written beside the template's file";
    const auto backup = latest_char_backup(2);
    ASSERT_TRUE(backup);
    // Backups are sealed, so they are read through read_sealed_file and not compared as raw bytes.
    EXPECT_EQ(core::read_sealed_file(*backup).value_or(""), old_alt);
    EXPECT_EQ(latest_char_backup(4), std::nullopt) << "a new file has nothing to back up";

    // With the template and the unknown id skipped, no target is left. That counts as success with
    // an empty message, unlike an empty selection.
    const std::vector<int64_t> only_template = {3, 99};
    const ActionOutcome nothing = copy_layout_to_pilots(only_template);
    EXPECT_EQ(nothing.message, "");
    EXPECT_TRUE(nothing.ok);

    // Restore puts the old file back and keeps the copied one.
    const ActionOutcome restored = restore_layout(2);
    EXPECT_EQ(restored.message, "Bo <Alt>'s previous settings are back.");
    EXPECT_TRUE(restored.ok);
    EXPECT_EQ(test::read_file(char_file(2)), old_alt);
    // The restore made a backup of its own, so the latest one now holds the copied layout that the
    // restore replaced.
    const auto safety = latest_char_backup(2);
    ASSERT_TRUE(safety);
    EXPECT_TRUE(safety->parent_path().filename().native().ends_with("-restore"));
    EXPECT_EQ(core::read_sealed_file(*safety).value_or(""), template_bytes);

    EXPECT_EQ(restore_layout(99).message, kUnknownPilotText);
    EXPECT_EQ(restore_layout(1).message, "No backup for Ava Main.");
}

TEST_F(WindowLayouts, ACopyNeedsAGoodTemplateFileAndABackupOfEachTarget) {
    const std::vector<int64_t> ids = {2};
    EXPECT_EQ(copy_layout_to_pilots(ids).message, kTemplateNoFileText);
    const std::string good = layout_file(0, 3);
    // Losing the last four bytes is enough for the template to be refused, and the target must
    // keep its own bytes.
    write_char(3, good.substr(0, good.size() - 4));
    write_char(2, layout_file(50, 2));
    const ActionOutcome cut = copy_layout_to_pilots(ids);
    EXPECT_EQ(cut.message, kTemplateNotSettingsText);
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(test::read_file(char_file(2)), layout_file(50, 2));

    write_char(3, good);
    // A plain file at this path keeps the backup folder from being made. The copy then has to stop
    // before it overwrites pilot 2.
    test::write_file(env.home.home() / "backups", "a file where the folder goes");
    const ActionOutcome no_backup = copy_layout_to_pilots(ids);
    EXPECT_TRUE(no_backup.message.starts_with("Not copied: Bo <Alt>: no backup folder (")) << no_backup.message;
    EXPECT_FALSE(no_backup.ok);
    EXPECT_EQ(test::read_file(char_file(2)), layout_file(50, 2));
}

TEST_F(WindowLayouts, ThePageComparesEachPilotWithTheTemplate) {
    write_char(3, layout_file(0, 3));
    write_char(2, layout_file(0, 2));
    // Pilot 1 differs in the overview's place alone, hence 13 of 14. Pilot 2 differs just in its
    // marker, hence 14 of 14, and pilot 4 has no file.
    write_char(1, layout_file(200, 1));
    const std::string page = render_window_layouts();
    EXPECT_TRUE(holds(page, R"(<option value="3" selected>Cy Third</option>)"));
    EXPECT_TRUE(holds(page, R"(<td><input type="checkbox" form="lay-copy" name="to" value="2"></td><td>Bo &lt;Alt&gt;</td>)"))
        << page;
    EXPECT_TRUE(holds(page, R"(<span class="good">14 of 14</span>)"));
    EXPECT_TRUE(holds(page, R"(<span class="warnc">13 of 14</span>)"));
    EXPECT_EQ(page.find("What's different"), page.rfind("What's different")) << "one block";
    EXPECT_TRUE(holds(page, "<li><b>Overview</b>: "));
    EXPECT_TRUE(holds(page, R"(<td class="muted" colspan="2">never logged in on this PC</td>)"));
    EXPECT_TRUE(holds(page, R"(<td class="muted">template</td>)"));
    EXPECT_TRUE(holds(page, "Copy Cy Third's layout to the ticked pilots"));
    EXPECT_FALSE(holds(page, "is logged in"));
    EXPECT_FALSE(holds(page, ">Restore</button>"));

    ASSERT_TRUE(copy_layout_to_pilots(std::vector<int64_t>{1}).ok);
    // The copy backed up pilot 1's file, so a Restore button appears. The raw string needs the ~
    // delimiter because its text contains a bracket followed by a quote, which would end a plain
    // one.
    EXPECT_TRUE(holds(render_window_layouts(), R"~(name="id" value="1" title="Put back the file from before the last copy (0 min ago)">Restore</button>)~"));
}

TEST_F(WindowLayouts, WithoutPilotsThereIsNothingToCompare) {
    // Saving the emptied list replaces the four pilots from SetUp.
    pilots.pilots.clear();
    pilots.save();
    EXPECT_EQ(copy_layout_to_pilots(std::vector<int64_t>{1}).message, kNoCharactersText);
    EXPECT_EQ(restore_layout(1).message, kUnknownPilotText);
    const std::string page = render_window_layouts();
    EXPECT_TRUE(holds(page, R"(<p class="muted">Add a character on EVE access first.</p>)"));
    EXPECT_FALSE(holds(page, "<table"));
}

}  // namespace
}  // namespace vantrel::app
