/*
 * Renders the Local watch settings section from what is stored and compares the HTML line by line.
 * Each test works in a temporary home, writes a settings record if it needs one, and then renders,
 * so a change must be stored before the render that should show it. Lines are addressed by index,
 * and optional parts share a line with fixed ones, which keeps the count at 33 in the states
 * tested. A new line in the section therefore shifts every index after it. The sound options and
 * lookout checkboxes are also rendered on their own, where their full text is pinned.
 */
#include "app/localwatch/local_watch_section.hpp"

#include "app/localmodel/model_records.hpp"
#include "app/localmodel/model_summaries.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/saved_pilots.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace vantrel::app {
namespace {

// std::getline gives the same lines with or without a final newline, so the defaults test checks
// the end of the text separately.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class LocalWatchSection : public ::testing::Test {
protected:
    test::TempHome home;
    // ASSERT ends only this function when the write fails; the calling test is marked failed but
    // runs on.
    void store(const Config& c) { ASSERT_TRUE(core::setting_set(core::db_path(), kLocalWatchKey, local_watch_config_json(c))); }
};

TEST_F(LocalWatchSection, TheDefaultsWithNothingStored) {
    // Kept whole, because the end of the test compares a second render with it.
    const std::string html = render_local_watch_settings();
    EXPECT_FALSE(html.ends_with('\n'));
    const auto lines = lines_of(html);
    ASSERT_EQ(lines.size(), 33u) << "31 lines, two of them with their heading on the next";
    EXPECT_EQ(lines[0], "<section class=\"panel fit lw-rules\"><header><h2>Local watch settings</h2></header><div "
                        "class=\"body\">");
    // Of the two rules, this one is on by default and the next is off. The stored-record test
    // turns both round.
    EXPECT_EQ(lines[5], "<label><input type=\"checkbox\" name=\"change_while_hostile\" value=\"1\" checked> Local "
                        "changes at all while one is there (someone joins or leaves)</label>");
    EXPECT_EQ(lines[6], "<label><input type=\"checkbox\" name=\"any_change\" value=\"1\"> Any change in Local, even all "
                        "blue</label>");
    EXPECT_EQ(lines[8], "<label><input type=\"checkbox\" name=\"none\" value=\"1\" checked> No standing icon (a neutral "
                        "with EVE's default overview; your own row is left out)</label>");
    EXPECT_EQ(lines[12], "</div><div>");
    EXPECT_EQ(lines[13], "<h4>Sound and messages</h4>");
    // The options come from the same function the section uses, so this line pins the wrapper and
    // the default choice. The options' own text is pinned in the last test.
    EXPECT_EQ(lines[14], "<label>Sound <select name=\"sound\">" + render_sound_options(Sound::beeps) + "</select></label>");
    // The script writes the percentage into the element right after the slider, so the span must
    // stay its next sibling.
    EXPECT_EQ(lines[15], "<label>Volume <input type=\"range\" name=\"volume\" min=\"0\" max=\"100\" step=\"5\" "
                         "value=\"100\" oninput=\"this.nextElementSibling.textContent = this.value + '%'\"> "
                         "<span>100%</span></label>");
    EXPECT_EQ(lines[16], "<label>Sound again every <input type=\"number\" name=\"repeat_secs\" min=\"0\" max=\"120\" "
                         "value=\"5\" style=\"width:56px\"> s until Got it (0 = once)</label>");
    EXPECT_EQ(lines[18], "<label><input type=\"checkbox\" name=\"clear_toast\" value=\"1\" checked> \"Local clear\" toast "
                         "when they leave</label>");
    EXPECT_EQ(lines[22], "<div class=\"lw-pilots\"></div>") << "no characters file";
    // The lookouts' default differs from the main sound, klaxon against beeps, so a pilot left on
    // watch can be told apart by ear.
    EXPECT_EQ(lines[23], "<label>Lookout sound <select name=\"lookout_sound\">" + render_sound_options(Sound::klaxon) +
                             "</select></label>");
    // This button's data-lw-test has the value "lookout", while the one for the main alarm carries
    // the attribute without a value. Mixing them up would change which button asks for which
    // sound.
    EXPECT_EQ(lines[24], "<label>Volume <input type=\"range\" name=\"lookout_volume\" min=\"0\" max=\"100\" step=\"5\" "
                         "value=\"100\" oninput=\"this.nextElementSibling.textContent = this.value + '%'\"> "
                         "<span>100%</span> <button type=\"button\" class=\"btn sm\" data-lw-test=\"lookout\">Test "
                         "lookout sound</button></label>");
    // The trial results, the lessons and the buttons all share one line. With the trial off the
    // first paragraph drops out and the buttons start the line, so later indexes stay put.
    EXPECT_EQ(lines[28], "<p class=\"muted small\">No results yet: it runs while Local watch is reading a Local in "
                         "null-sec.<br>It teaches itself: moments when the two readers differ briefly and then agree "
                         "again become lessons. Nothing learned on this PC yet.</p><p><button class=\"btn sm "
                         "primary\">Save</button> <button type=\"button\" class=\"btn sm\" data-lw-test>Test "
                         "alarm</button> <button type=\"button\" class=\"btn sm\" data-lw-simulate title=\"Runs the whole "
                         "alarm on the Local you are watching, with one pretend neutral added: sound, red bar, toast and "
                         "the intel line\">Simulate a neutral</button> <button type=\"button\" class=\"btn sm\" "
                         "data-lw-check title=\"Reads Local once in every running EVE client and says what it sees, or "
                         "why it can't and what to do\">Check Local now</button></p>");
    EXPECT_EQ(lines[29], "<div data-lw-checked></div>");
    EXPECT_EQ(lines[32], "</div></section>");

    // The repeated key makes the whole record unreadable: the 40 is not taken over, and each
    // setting shows its default.
    test::put_raw_setting(kLocalWatchKey, R"({"volume":40,"volume":40})");
    EXPECT_EQ(render_local_watch_settings(), html) << "an unreadable record shows the defaults";
}

TEST_F(LocalWatchSection, TheStoredRecordAndTheNewReadersRecords) {
    Config c;
    // The first flag is change_while_hostile and the second any_change, both the opposite of their
    // defaults.
    c.rules = {false, true};
    c.hostile.grey = false;
    c.volume = 35;
    c.repeat_secs = 0;
    c.sound = Sound::pulse;
    c.lookout_sound = Sound::chime;
    // Zero is a real volume and must show as 0%, not be taken for a missing value and replaced by
    // 100.
    c.lookout_volume = 0;
    c.toast = false;
    store(c);
    // Only some of the counters are given; the others must read as 0 in the summary. One of two
    // looks was the same, which gives 50.0%, and 1700000000 falls on 2023-11-14 in UTC.
    test::put_raw_setting(kLocalModelTrialKey, R"({"looks":2,"same":1,"since":1700000000.0,"only_today":1})");
    auto lines = lines_of(render_local_watch_settings());
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(lines[5], "<label><input type=\"checkbox\" name=\"change_while_hostile\" value=\"1\"> Local changes at all "
                        "while one is there (someone joins or leaves)</label>");
    EXPECT_EQ(lines[6], "<label><input type=\"checkbox\" name=\"any_change\" value=\"1\" checked> Any change in Local, "
                        "even all blue</label>");
    EXPECT_EQ(lines[9], "<label><input type=\"checkbox\" name=\"grey\" value=\"1\"> Neutral icon (grey)</label>");
    EXPECT_NE(lines[14].find("<option value=\"pulse\" selected>Pulse (fast pips)</option>"), std::string::npos);
    // The volume appears twice, in the slider's value and in the text beside it, and both must
    // follow the record.
    EXPECT_NE(lines[15].find("value=\"35\" oninput") , std::string::npos);
    EXPECT_NE(lines[15].find("<span>35%</span>"), std::string::npos);
    EXPECT_NE(lines[16].find("value=\"0\""), std::string::npos);
    EXPECT_EQ(lines[17], "<label><input type=\"checkbox\" name=\"toast\" value=\"1\"> Desktop notice (with the intel line "
                         "copied)</label>");
    EXPECT_NE(lines[23].find("<option value=\"chime\" selected>"), std::string::npos);
    EXPECT_NE(lines[24].find("<span>0%</span>"), std::string::npos);
    // Only the start is compared, since the lessons and buttons follow on the same line. The
    // apostrophe in "today's" must arrive as &#39;.
    EXPECT_TRUE(lines[28].starts_with("<p class=\"muted small\">2 looks since 2023-11-14: 50.0% the same. Differences "
                                      "that lasted: model saw more hostiles 0, fewer 0, only the model could read Local "
                                      "0, only today&#39;s reader could 1, another icon colour 0. One look takes 0 "
                                      "ms.<br>"))
        << "the summaries escaped";

    // The trial record is still stored, so what goes away below goes because of this setting and
    // not for lack of results.
    c.try_model = false;
    store(c);
    lines = lines_of(render_local_watch_settings());
    // Still 33: the trial's text had no line to itself.
    ASSERT_EQ(lines.size(), 33u);
    EXPECT_EQ(lines[27], "<label><input type=\"checkbox\" name=\"try_model\" value=\"1\"> Let the new reader look along "
                         "silently and teach itself. It never rings; its pictures stay on this PC.</label>");
    EXPECT_TRUE(lines[28].starts_with("<p><button class=\"btn sm primary\">Save</button>")) << "no trial lines";
}

TEST_F(LocalWatchSection, LookoutPilotsByNameThenId) {
    // Pilots sort by name, and the two named Ann by id as a number: 4 comes before 30, though as
    // text "30" would come first. Lookout 77 matches no pilot and adds no checkbox. Each label
    // ends with a space, the last one too.
    EXPECT_EQ(render_lookout_checkboxes({{"Zed", 5}, {"A&B", 9}, {"Ann", 30}, {"Ann", 4}}, {30, 77}),
              "<label><input type=\"checkbox\" name=\"lookout\" value=\"9\"> A&amp;B</label> "
              "<label><input type=\"checkbox\" name=\"lookout\" value=\"4\"> Ann</label> "
              "<label><input type=\"checkbox\" name=\"lookout\" value=\"30\" checked> Ann</label> "
              "<label><input type=\"checkbox\" name=\"lookout\" value=\"5\"> Zed</label> ");

    // The same list through the whole section, with pilots from the saved characters. A&B has the
    // higher id and still comes first, so the name decides.
    test::SavedPilots pilots;
    pilots.add(2112000002, "A&B", {});
    pilots.add(2112000001, "Zed", {});
    pilots.save();
    Config c;
    c.lookouts = {2112000001, 999};
    store(c);
    EXPECT_EQ(lines_of(render_local_watch_settings())[22],
              "<div class=\"lw-pilots\"><label><input type=\"checkbox\" name=\"lookout\" value=\"2112000002\"> "
              "A&amp;B</label> <label><input type=\"checkbox\" name=\"lookout\" value=\"2112000001\" checked> "
              "Zed</label> </div>")
        << "an id that is no stored character shows nothing";
}

// The order is fixed and doesn't depend on the choice: klaxon is selected and stays third. The
// values are the names the settings and test posts send back.
TEST_F(LocalWatchSection, TheFiveSoundsInTheirOrder) {
    EXPECT_EQ(render_sound_options(Sound::klaxon),
              "<option value=\"beeps\">Beeps (two-tone)</option><option value=\"siren\">Siren (sweep)</option><option "
              "value=\"klaxon\" selected>Klaxon (harsh horn)</option><option value=\"chime\">Chime (soft "
              "bell)</option><option value=\"pulse\">Pulse (fast pips)</option>");
}

}  // namespace
}  // namespace vantrel::app
