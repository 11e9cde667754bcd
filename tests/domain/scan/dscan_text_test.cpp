#include "domain/scan/dscan_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vantrel::domain::scan {
namespace {

TEST(DscanDistance, ReadsTheNumberStylesAndUnitsOfTheGamesLanguages) {
    struct Case {
        std::string_view text;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"1,234 km", 1234},
        {"1.500 km", 1500},            // one mark before three digits: thousands
        {"1.5 km", 1.5},
        {"1.5000 km", 1.5},            // four digits after it: a decimal mark
        {"1,500.25 km", 1500.25},      // both marks: the later one is the decimal mark
        {"1.500,25 km", 1500.25},
        {"1.234.567 km", 1234567},     // a mark twice: thousands
        {"1 234 km", 1234},
        {"1\u2009234 km", 1234},
        {"12\u2009345\u2009678 km", 12345678},   // thin spaces
        {"12\u00a0345\u202f678 km", 12345678},   // no-break and narrow no-break
        {"  850 m ", 0.85},
        {"850 M", 0.85},               // units compare lower-cased
        {"3 км", 3},
        {"120 м", 0.12},
        {"2,5 AE", 2.5 * kKmPerAu},
        {"2.5 AU", 373994676.75},
        {"1 UA", kKmPerAu},
        {"0.4 а.е.", 0.4 * kKmPerAu},
        {"0.4 а. е.", 0.4 * kKmPerAu},
        {"1500", std::nullopt},        // no unit
        {"-", std::nullopt},
        {"km", std::nullopt},          // no number
        {"5 parsecs", std::nullopt},
        {". km", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        auto got = parse_dscan_distance(c.text);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << "'" << c.text << "'";
        if (c.want) {
            EXPECT_DOUBLE_EQ(*got, *c.want) << "'" << c.text << "'";
        }
    }
}

TEST(DscanText, ReadsTheGamesCopyAndTheStoredForm) {
    const std::string text =
        "12345\tMy Rifter\tRifter\t1,234 km\r\n"
        "abc\tGhost\tRifter\t5 km\n"              // four columns with no id: skipped, not read as three
        "+7\tLoki\tLoki\t-\n"                     // an unreadable distance keeps the row
        "Plain words\n"
        "Name\t\t12 km\n"                         // empty type name
        "\tTengu\t850 m\n"                        // empty name allowed
        "#screen 3 1\tPilot\n"                    // a header line anywhere is skipped
        "99999999999999999999\tBig\tBig\t1 km\n"  // id out of range
        "a\tb\tc\td\te\n";                        // five columns: no id
    const std::vector<ScanObject> want = {
        {12345, 1234, "My Rifter", "Rifter"},
        {7, std::nullopt, "Loki", "Loki"},
        {std::nullopt, 0.85, "", "Tengu"},
    };
    EXPECT_EQ(parse_dscan_text(text), want);
    EXPECT_EQ(parse_dscan_text("just some words\nand more"), std::vector<ScanObject>{});
}

TEST(ScreenScanText, WritesAndReadsBackTheHeaderAndRows) {
    DscanReading reading;
    reading.filtered = 3;
    reading.more_below = true;
    reading.narrow = true;   // not stored
    reading.objects = {{std::nullopt, 1.5, "Bob's\tship", "Rifter"},
                       {std::nullopt, std::nullopt, "", "Moon"},
                       {std::nullopt, 0.0005, "x", "Loki"}};   // half a metre rounds up
    const std::vector<std::string> own = {"Tengu", "Loki"};
    const std::string text = screen_scan_text(reading, "Ann\tBee", own);
    EXPECT_EQ(text,
              "#screen 3 1\tAnn Bee\tTengu\tLoki\n"
              "Bob's ship\tRifter\t1500 m\n"
              "\tMoon\t-\n"
              "x\tLoki\t1 m");

    ScreenScanHeader header{"Ann Bee", own, 3, true};
    EXPECT_EQ(screen_scan_header(text), header);
    EXPECT_EQ(parse_dscan_text(text), (std::vector<ScanObject>{{std::nullopt, 1.5, "Bob's ship", "Rifter"},
                                                              {std::nullopt, std::nullopt, "", "Moon"},
                                                              {std::nullopt, 0.001, "x", "Loki"}}));

    DscanReading plain;
    EXPECT_EQ(screen_scan_text(plain, "", {}), "#screen - 0\t");
}

TEST(ScreenScanHeader, NeedsTheMarkAndAWord) {
    struct Case {
        std::string_view text;
        std::optional<ScreenScanHeader> want;
    };
    const Case cases[] = {
        {"#screen - 0\tPilot\r\nrow", ScreenScanHeader{"Pilot", {}, std::nullopt, false}},
        {"#screen +12 1", ScreenScanHeader{"", {}, 12, true}},
        {"#screen 4294967296 2\tP", ScreenScanHeader{"P", {}, std::nullopt, false}},   // out of range, flag not "1"
        {"#screen 5\t\tA\tB", ScreenScanHeader{"", {"A", "B"}, 5, false}},
        {"#screen", std::nullopt},
        {"#screen \tPilot", std::nullopt},   // no word before the first tab
        {"#scree 1 1", std::nullopt},
        {"Rifter\tRifter\t5 km", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(screen_scan_header(c.text), c.want) << "'" << c.text << "'";
}

}  // namespace
}  // namespace vantrel::domain::scan
