/*
 * Checks how a scanner window is read from the words a recogniser found and their positions. The
 * early tests cover the parts: folding a name to its key, finding a type by that key, reading a
 * distance and reading the angle label. The DscanWindow tests then lay out whole windows with the
 * Window helper, which turns rows of cells into positioned words and passes them to
 * read_dscan_window. Type lookups share one index built from kTypes, so a change to that table can
 * change the answers of many tests.
 */
#include "domain/scan/dscan_reader.hpp"

#include "base/text_pieces.hpp"
#include "domain/scan/dscan_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain::scan {
namespace {

// Local to this test, so the index builder can't know the type by name; it has to work with any
// row that has these members.
struct TypeRow {
    std::string name, group_name, category_name;
};

// Names with a common beginning are there for the cut-off rule: the two Mobile Tractor Units share
// a group, Venture and its wreck include a ship, and the two Sansha names belong to different
// groups. The order of the three Drake rows matters as well, since they fold to one key.
const std::vector<TypeRow> kTypes = {
    {"Rifter", "Frigate", "Ship"},
    {"Loki", "Strategic Cruiser", "Ship"},
    {"Tengu", "Strategic Cruiser", "Ship"},
    {"Moon", "Moon", "Celestial"},
    {"Astrahus", "Citadel", "Structure"},
    {"Cargo Container", "Cargo Container", "Celestial"},
    {"Mobile Tractor Unit", "Mobile Tractor Unit", "Deployable"},
    {"Mobile Tractor Unit II", "Mobile Tractor Unit", "Deployable"},
    {"Venture", "Mining Frigate", "Ship"},
    {"Venture Wreck", "Wreck", "Celestial"},
    {"Q Bridge", "Bridge", "Celestial"},
    {"Police Rifter", "Frigate", "Ship"},
    {"Sansha Battle Tower", "Control Tower", "Starbase"},
    {"Sansha Battleship Wreck", "Wreck", "Celestial"},
    {"♦ Dread Guristas Rattlesnake", "Battleship", "Entity"},
    {"drake", "Drake Thing", "Celestial"},
    {"Drake", "Combat Battlecruiser", "Ship"},   // a ship replaces the earlier entry
    {"DRAKE", "Other", "Celestial"},             // anything else doesn't
};

const SpaceTypeIndex& index() {
    // Built on the first call, when the tests are running and kTypes is already initialised, then
    // reused.
    static const SpaceTypeIndex built = build_space_type_index(kTypes);
    return built;
}

TEST(NameMatchKey, FoldsTheRecognisersConfusions) {
    // A key is for comparing, not for showing: l, 1, ! and | all become i, so "Loki" and "L0ki"
    // both give "ioki". Known names and read text must both pass through the same folding to meet.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"L0ki  ‘Tengu’", "ioki tengu"},
        {"  Rifter\t", "rifter"},
        {"|!1l", "iiii"},
        {"ØRE \"x\" `y` 'z'", "ore x y z"},
        {"♦ Dread", "dread"},
    };
    for (auto [text, want] : cases) EXPECT_EQ(name_match_key(text), want) << text;
}

TEST(SpaceTypeIndex, KeepsTheShipOfAKeyAndSplitsOffTheMarkedNames) {
    // The ship row stands between two rows with the same key, so this checks both directions: it
    // replaces "drake" and is not replaced by "DRAKE". Spelling, group and ship flag all come from
    // that one row.
    const NameEntry* drake = index().plain.find(name_match_key("Drake"));
    ASSERT_NE(drake, nullptr);
    EXPECT_EQ(*drake, (NameEntry{"Drake", "Combat Battlecruiser", true}));
    // The mark is dropped from the key, so the key alone can't tell a marked name from a plain
    // one. The separate table keeps that difference.
    EXPECT_EQ(index().plain.find(name_match_key("♦ Dread Guristas Rattlesnake")), nullptr);
    EXPECT_NE(index().marked.find(name_match_key("♦ Dread Guristas Rattlesnake")), nullptr);
}

TEST(RecogniseTypeName, ExactThenCutOffThenClosest) {
    struct Case {
        std::string_view text;
        bool glyph;
        std::optional<std::string_view> want;
        const char* what;
    };
    // "Loka" folds to "ioka", one edit from "ioki", which 4 characters allow; "Rift" is two edits
    // from "Rifter" and fails. "Cargo Cpnt" is far from the whole name but one edit from its
    // beginning "Cargo Cont". "Rattiesnake" needs no edit at all, because l and i fold to the same
    // letter.
    const Case cases[] = {
        {"rifter", false, "Rifter", "exact key"},
        {"Rift", false, std::nullopt, "4 characters: never by prefix"},
        {"Loka", false, "Loki", "4 characters by closeness"},
        {"Lo", false, std::nullopt, "2 characters: nothing"},
        {"Astrah", false, "Astrahus", "one name begins so"},
        {"Mobile Tract", false, "Mobile Tractor Unit", "two of one group, no ship: the shorter"},
        {"Ventu", false, std::nullopt, "one of them a ship: nothing"},
        {"Sansha Battle", false, std::nullopt, "two groups: nothing"},
        {"Cargo Cpnt", false, "Cargo Container", "cut off and misread: the prefix retry"},
        {"Dread Guristas Rattlesnake", false, std::nullopt, "marked names live in their own table"},
        {"Dread Guristas Rattlesnake", true, "♦ Dread Guristas Rattlesnake", "the glyph selects it"},
        {"♦ Dread Guristas Rattiesnake", false, "♦ Dread Guristas Rattlesnake", "so does the mark itself"},
        {"Qzxv Wplk", false, std::nullopt, "nothing near"},
    };
    for (const Case& c : cases) EXPECT_EQ(recognise_type_name(index(), c.text, c.glyph), c.want) << c.what;
}

TEST(OcrDistance, ReadsBackTheRecognisersLetters) {
    struct Case {
        std::string_view text;
        std::optional<double> want;
    };
    // Results are in kilometres, so 850 m gives 0.85. In "l2O Km" the letters are read as digits,
    // giving 120. "2.5A" counts as AU with its last letter lost: 2.5 × 149597870.7 km.
    const Case cases[] = {
        {"1 234 km", 1234}, {"1,234 km", 1234}, {"l2O Km", 120},  {"850 m", 0.85},    {"2.5 AU", 373994676.75},
        {"2.5A", 373994676.75}, {"1.500 km", 1500}, {"-", std::nullopt}, {"km", 0}, {"AU", std::nullopt},
        {"", std::nullopt}, {"12", std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = read_ocr_distance(c.text);
        // Must stop the test on a mismatch: the line that dereferences got relies on both sides
        // having a value.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << "'" << c.text << "'";
        if (c.want) {
            EXPECT_DOUBLE_EQ(*got, *c.want) << "'" << c.text << "'";
        }
    }
}

// x and y are the left and top edges; the width is fixed at 40, so a label at x 10 ends at 50,
// before a word at 60.
OcrWord word(std::string text, double x, double y, double h = 12) { return OcrWord{std::move(text), x, y, 40, h}; }

TEST(AngleLabel, ReadsTheWordRightOfIt) {
    struct Case {
        std::vector<OcrWord> words;
        uint8_t want;
        const char* what;
    };
    // Words are 12 high, so a top of 101 still shares the label's line at 100 and a top of 120
    // doesn't. An unread angle has its own value, which keeps a missing label apart from a narrow
    // one.
    const Case cases[] = {
        {{word("Angle", 10, 100), word("360°", 60, 101)}, kAngleSphere, "full sphere"},
        {{word("Angle", 10, 100), word("18", 60, 100)}, kAngleSphere, "half sphere, no sign"},
        {{word("Angle", 10, 100), word("1", 60, 100)}, kAngleNarrow, "a lone digit"},
        {{word("Angle", 10, 100), word("45°", 60, 100), word("360°", 120, 100)}, kAngleNarrow, "nearest word right"},
        {{word("Angle", 10, 100), word("°", 60, 100)}, kAngleUnread, "no digit"},
        {{word("Angle", 10, 100), word("360°", 60, 120)}, kAngleUnread, "not on its line"},
        {{word("360°", 0, 100), word("Angle", 10, 100)}, kAngleUnread, "only left of it"},
        {{word("Angl", 10, 100), word("360°", 60, 100)}, kAngleUnread, "4 bytes are no label"},
        {{word("Angle:", 10, 100), word("60°", 60, 100)}, kAngleNarrow, "the label's first word"},
        {{}, kAngleUnread, "no words"},
    };
    for (const Case& c : cases) EXPECT_EQ(dscan_angle_label(c.words, 1.0), c.want) << c.what;
}

// The words of a Directional Scanner window as the recogniser gives them,
// drawn at `scale`: a title row (Name, Type, Distance) at y 40, rows every
// 20 px from y 70, the name column at x 20, types at 150, distances at 450
// (or where the row says: the game right-aligns them); a cell of several
// words gives one word each, 8 px a byte apart.
struct Window {
    struct Row {
        std::string name, type, distance;
        double distance_x = 450;
    };
    double scale = 1;
    bool type_title = true;
    std::vector<Row> rows;
    // Given in final picture pixels: words() copies them as they are and applies scale only to the
    // cells it lays out.
    std::vector<OcrWord> before, after;   // words the recogniser gives before or after the list
    std::optional<double> height;

    // Row tops start at 70 and words are 12 high, hence 76 for the first centre. At scale 2, row 1
    // is centred at (76 + 20) × 2 = 192.
    double row_centre(size_t i) const { return (76 + 20 * static_cast<double>(i)) * scale; }
    // Without a set height the picture ends 120 × scale below the last row's centre, far enough
    // that more_below stays false.
    double picture_height() const { return height.value_or(row_centre(rows.size()) + 100 * scale); }

    void cell(std::vector<OcrWord>& out, std::string_view text, double x, double y) const {
        for (std::string_view w : split_text(text, " ")) {
            // An empty cell, such as a missing name, must give no word at all, as a recogniser
            // finds nothing there.
            if (w.empty()) continue;
            out.push_back(OcrWord{std::string(w), x * scale, y * scale, 8 * w.size() * scale, 12 * scale});
            // For "Bob Smith" at x 20, "Bob" is 24 wide and "Smith" starts at 20 + 24 + 6 = 50.
            // Widths go by bytes, so ♦ takes 24.
            x += 8 * static_cast<double>(w.size()) + 6;
        }
    }
    // The order is before, titles, rows, after. Tests use it to put words early or late in the
    // list independently of where they stand in the picture.
    std::vector<OcrWord> words() const {
        std::vector<OcrWord> out = before;
        cell(out, "Name", 20, 40);
        if (type_title) cell(out, "Type", 150, 40);
        cell(out, "Distance", 450, 40);
        for (size_t i = 0; i < rows.size(); ++i) {
            const double y = 70 + 20 * static_cast<double>(i);
            cell(out, rows[i].name, 20, y);
            cell(out, rows[i].type, 150, y);
            cell(out, rows[i].distance, rows[i].distance_x, y);
        }
        out.insert(out.end(), after.begin(), after.end());
        return out;
    }
    std::optional<DscanReading> read() const { return read_dscan_window(words(), picture_height(), scale, index()); }
};

std::vector<std::string> types_of(const DscanReading& r) {
    std::vector<std::string> out;
    for (const ScanObject& o : r.objects) out.push_back(o.type_name);
    return out;
}

TEST(DscanWindow, ReadsRowsFilteredCountAndAngle) {
    Window w;
    w.rows = {{"Bob Smith", "Rifter", "1 234 km"},
              {"", "Moon", "2.5 AU"},
              {"Hauler", "Q Brldge", "-"},
              {"Rat", "♦ Dread Guristas Rattlesnake", "850 m"},
              {"Far", "Loki", "12 345 km", 435}};   // starts left of the title: still a distance
    // Only a "Filtered" label above the titles counts, the first that has a number.
    w.before = {word("7", 20, 300), word("Filtered", 50, 300), word("Filtered", 150, 25), word("12", 20, 10),
                word("Filtered", 50, 10)};
    // Has to follow the rows, because the height depends on their number: five rows give 176 + 100
    // = 276, which puts these words at 236, well below the last row's top at 150.
    w.after = {word("Angle", 20, w.picture_height() - 40), word("360°", 70, w.picture_height() - 40)};
    auto r = w.read();
    ASSERT_TRUE(r);
    const std::vector<ScanObject> want = {
        {std::nullopt, 1234, "Bob Smith", "Rifter"},
        {std::nullopt, 373994676.75, "", "Moon"},
        {std::nullopt, std::nullopt, "Hauler", "Q Bridge"},   // the glyph try fails, the whole cell fits
        {std::nullopt, 0.85, "Rat", "♦ Dread Guristas Rattlesnake"},
        {std::nullopt, 12345, "Far", "Loki"},
    };
    EXPECT_EQ(r->objects, want);
    EXPECT_EQ(r->filtered, 12u);
    EXPECT_FALSE(r->more_below);
    EXPECT_EQ(r->narrow, false);
}

TEST(DscanWindow, FindsTheTypeColumnFromLeftEdgesWithoutItsTitle) {
    Window w;
    // With no title to mark the column, the reader has only the left edges that repeat from row to
    // row, here x 20 and x 150.
    w.type_title = false;
    w.rows = {{"Bob", "Rifter", "5 km"}, {"Ann", "Loki", "6 km"}, {"Cid", "Tengu", "7 km"}};
    // A "Type" right of "Distance" is no type title.
    w.before = {word("Type", 500, 40)};
    auto r = w.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(types_of(*r), (std::vector<std::string>{"Rifter", "Loki", "Tengu"}));
    EXPECT_EQ(r->objects[0].name, "Bob");
    EXPECT_EQ(r->narrow, std::nullopt);
    EXPECT_EQ(r->filtered, std::nullopt);
}

TEST(DscanWindow, OnAFullTieTheLaterTypeColumnWins) {
    // Read from the name column, "Police Rifter" is a type too: both columns
    // recognise every row in as many rows.
    Window w;
    w.type_title = false;
    w.rows = {{"Police", "Rifter", "5 km"}, {"Police", "Rifter", "6 km"}};
    auto r = w.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->objects[0], (ScanObject{std::nullopt, 5, "Police", "Rifter"}));
}

// Exactly half is enough. Below that the whole reading is dropped, including the rows that were
// recognised.
TEST(DscanWindow, NeedsHalfTheRowsRecognised) {
    for (size_t known : {4u, 5u}) {
        Window w;
        for (size_t i = 0; i < 10; ++i) w.rows.push_back({"P" + std::to_string(i), i < known ? "Rifter" : "Qzxv Wplk", "9 km"});
        auto r = w.read();
        if (known == 4) {
            EXPECT_FALSE(r) << "4 of 10";
        } else {
            ASSERT_TRUE(r) << "5 of 10";
            EXPECT_EQ(r->objects.size(), 10u);
            EXPECT_EQ(r->objects[9].type_name, "Qzxv Wplk");   // kept as read
        }
    }
}

TEST(DscanWindow, ARangeWordCutsTheList) {
    Window w;
    for (int i = 0; i < 6; ++i) w.rows.push_back({"P", "Rifter", "1 km"});
    // Its top is 70 + 60 - 4 = 126, between the third row, which ends at 122, and the fourth,
    // which starts at 130. It comes last in the word list, so the cut must go by position.
    w.after = {word("Range", 20, 70 + 20 * 3 - 4)};
    auto r = w.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->objects.size(), 3u);
    EXPECT_TRUE(r->more_below);   // the last row read sits right above the cut
}

TEST(DscanWindow, MoreBelowWhenTheLastRowSitsAtTheBottom) {
    for (double gap : {20.0, 30.0}) {
        Window w;
        w.scale = 2;
        w.rows = {{"A", "Rifter", "1 km"}, {"B", "Loki", "2 km"}};
        // The list ends 70 × scale above the picture's bottom edge.
        w.height = w.row_centre(1) + (gap + 70) * w.scale;
        auto r = w.read();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->objects.size(), 2u);
        EXPECT_EQ(r->more_below, gap == 20.0) << gap;
    }
}

TEST(DscanWindow, FindsNothingWithoutATitleOrRows) {
    // Titles alone give no reading rather than an empty one; the next case has a full row but no
    // titles.
    Window no_rows;
    EXPECT_FALSE(no_rows.read());
    std::vector<OcrWord> no_title = {word("Rifter", 150, 70), word("5 km", 450, 70)};
    EXPECT_FALSE(read_dscan_window(no_title, 400, 1, index()));

    // A "Filtered" label without a number beside it leaves the count unread.
    Window w;
    w.rows = {{"A", "Rifter", "1 km"}};
    w.before = {word("Filtered", 50, 10)};
    auto r = w.read();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->filtered, std::nullopt);
}

}  // namespace
}  // namespace vantrel::domain::scan
