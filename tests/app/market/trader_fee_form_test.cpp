/*
 * Checks how typed fee percentages are read, stored and followed by a new flip scan. The parser is
 * tested on its own; saving is tested through the stored JSON, the note and the number of scans
 * started. The fixture swaps the scan's work for a counter, and a test waits for the worker
 * threads before it reads that counter.
 */
#include "app/market/trader_fee_form.hpp"

#include "app/market/market_worker.hpp"
#include "app/server/workers.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <variant>

namespace vantrel::app {
namespace {

using namespace std::chrono_literals;

TEST(ParseFeePercent, ReadsAPercentageFromZeroToFiftyOrNothing) {
    struct Case {
        std::string text;
        std::variant<std::monostate, double, std::string> want;   // nothing, a figure or the refusal
    };
    const std::string refused = "Broker fee should be a percentage between 0 and 50, or empty.";
    // A comma counts as a decimal point, so "2,5%" is 2.5 while "2,5,1" has one too many. Blanks
    // and percent signs alone count as nothing typed. Both bounds are allowed, and "1e400" is more
    // than a double can hold.
    const Case cases[] = {
        {"", std::monostate{}},
        {"   ", std::monostate{}},
        {" %% ", std::monostate{}},
        {"2,5%", 2.5},
        {" 2.5 %% ", 2.5},
        {"2.5 % %", refused},   // only the signs at the very end go
        {"0", 0.0},
        {"50", 50.0},
        {"1.25", 1.25},
        {"50.01", refused},
        {"-1", refused},
        {"abc", refused},
        {"2,5,1", refused},
        {"%2", refused},
        {"inf", refused},
        {"nan", refused},
        {"1e400", refused},
    };
    for (const Case& c : cases) {
        auto got = parse_fee_percent("Broker fee", c.text);
        if (auto* err = std::get_if<std::string>(&c.want)) {
            ASSERT_FALSE(got) << c.text;
            EXPECT_EQ(got.error(), *err) << c.text;
        } else if (auto* v = std::get_if<double>(&c.want)) {
            // The outer value says the text was accepted, the inner one that a figure was typed. A
            // typed 0 therefore differs from an empty field.
            ASSERT_TRUE(got && *got) << c.text;
            EXPECT_DOUBLE_EQ(**got, *v) << c.text;
        } else {
            ASSERT_TRUE(got) << c.text;
            EXPECT_FALSE(*got) << c.text;
        }
    }
    EXPECT_EQ(parse_fee_percent("Sales tax", "51").error(),
              "Sales tax should be a percentage between 0 and 50, or empty.");
}

class SaveTraderFees : public ::testing::Test {
protected:
    test::TempHome home;
    // Atomic because the worker thread adds to it while the test's thread reads it.
    std::atomic<int> scans{0};

    SaveTraderFees() {
        reset_market_state_for_tests();
        // Failing on purpose gives a scan that is counted but has no result. The lambda holds this
        // fixture's address, so the destructor must take it out again.
        set_flip_scan_work_for_tests([this]() -> std::expected<MarketScan, std::string> {
            ++scans;
            return std::unexpected("no book in this test");
        });
    }
    ~SaveTraderFees() override {
        set_flip_scan_work_for_tests({});
        reset_market_state_for_tests();
    }
    // Joins the threads, waiting up to 10 seconds, since a count read straight after a save could
    // miss a scan that hasn't run yet.
    int scans_started() {
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        return scans;
    }
};

TEST_F(SaveTraderFees, StoresWhatWasGivenAndRescans) {
    struct Case {
        std::string broker, tax, stored, note;
    };
    // A save replaces the whole setting: the second row keeps no broker_pct from the first. An
    // empty field leaves its key out, while 0 is stored as a figure.
    const Case cases[] = {
        {"2,5%", "", R"({"broker_pct":2.5})", "Your fees are saved. Rescanning."},
        {"", "4", R"({"sales_tax_pct":4.0})", "Your fees are saved. Rescanning."},
        {"0", "50", R"({"broker_pct":0.0,"sales_tax_pct":50.0})", "Your fees are saved. Rescanning."},
        {"", " ", "{}", "Fees follow your trader's skills and standings. Rescanning."},
    };
    int want_scans = 0;
    for (const Case& c : cases) {
        auto got = save_trader_fees(c.broker, c.tax);
        ASSERT_TRUE(got) << c.broker << "|" << c.tax;
        EXPECT_EQ(*got, c.note);
        EXPECT_EQ(test::raw_setting("trader_fees"), c.stored) << c.broker << "|" << c.tax;
        EXPECT_EQ(scans_started(), ++want_scans);
    }
}

TEST_F(SaveTraderFees, ARefusedFigureStoresNothingAndStartsNothing) {
    // An earlier value makes it visible if a refused save overwrites something.
    test::put_raw_setting("trader_fees", R"({"broker_pct":2})");
    struct Case {
        std::string broker, tax, error;
    };
    // With both figures bad, the broker fee's error is the one reported. In the last row the
    // broker fee is fine, yet it isn't stored without the tax.
    const Case cases[] = {
        {"abc", "4", "Broker fee should be a percentage between 0 and 50, or empty."},
        {"-1", "x", "Broker fee should be a percentage between 0 and 50, or empty."},
        {"3", "50.01", "Sales tax should be a percentage between 0 and 50, or empty."},
    };
    for (const Case& c : cases) {
        auto got = save_trader_fees(c.broker, c.tax);
        ASSERT_FALSE(got) << c.broker << "|" << c.tax;
        EXPECT_EQ(got.error(), c.error);
    }
    EXPECT_EQ(test::raw_setting("trader_fees"), R"({"broker_pct":2})");
    EXPECT_EQ(scans_started(), 0);

    // From here the settings can't be written. Good figures then give an error and no scan, so a
    // scan depends on the write having worked.
    test::BrokenSettingsTable broken;
    auto unwritable = save_trader_fees("1", "2");
    ASSERT_FALSE(unwritable);
    EXPECT_FALSE(unwritable.error().empty());
    EXPECT_EQ(scans_started(), 0);
}

}  // namespace
}  // namespace vantrel::app
