/*
 * Pins down three pure-looking results against fixed tables: the rate and tax of a system,
 * lower-cased name lookup, and the daily line of a planetary product. The rate tests pass in plain
 * structs and maps, so precedence between a system's own term, a measurement and the security
 * default shows in one table. The product test needs a small universe database, which its fixture
 * writes and closes before connecting to it. Each table row states the whole expected struct, so a
 * field that changes anywhere in the row fails the case.
 */
#include "app/planetary/scan_readers.hpp"

#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kMaxI64 = std::numeric_limits<int64_t>::max();

// The members of the planetary settings the rate is taken from.
struct Terms {
    std::map<std::string, SystemTerms> system_terms;
    double per_head = 400;
    double per_head_low = 300;
    double per_head_null = 200;
    double visit_days = 7;
    double tax = 0.1;
};

TEST(SystemRates, OwnTermThenMeasuredThenTheSecurityDefault) {
    Terms terms;
    // Keys are lower-case names; each entry holds a tax, then a rate, and either may be absent.
    // Amarr has a tax alone, so its rate has to come from the measurement.
    terms.system_terms = {
        {"jita", {std::nullopt, 250}},
        {"amarr", {0.05, std::nullopt}},
        {"ærindel", {0.02, 180}},
        {"huge", {std::nullopt, 1e300}},
    };
    // Each yield is rate, extractors, days. Zero and NaN both count as no measurement, which sends
    // ids 3 and 4 to the security default.
    const std::map<int64_t, MeasuredYield> measured = {
        {1, {123.5, 4, 6.5}},   // Jita: its own survey still wins
        {2, {123.5, 4, 6.5}},
        {3, {0, 2, 7}},          // measured nothing: falls through
        {4, {std::numeric_limits<double>::quiet_NaN(), 2, 7}},
    };
    const SystemCounts counts{true, 3, 9};
    struct Case {
        int64_t id;
        std::string name;
        double security;
        RateSource source;
        int64_t rate;
        double tax;
        uint8_t tax_flag;
        // Stay 0 unless the measurement supplied the rate: Jita has one for 4 extractors, yet its
        // row carries 0.
        uint32_t extractors = 0;
        double days = 0;
    };
    const Case cases[] = {
        {1, "Jita", 0.9459, RateSource::SystemTerm, 250, 0.1, 0},
        {2, "Amarr", 1.0, RateSource::Measured, 124, 0.05, 1, 4, 6.5},   // rounded, not rescaled
        {3, "Tama", 0.04, RateSource::SecurityDefault, 300, 0.1, 0},      // low-sec
        {3, "Hek", 0.45, RateSource::SecurityDefault, 400, 0.1, 0},       // rounds to 0.5: high-sec
        {3, "Rancer", 0.44, RateSource::SecurityDefault, 300, 0.1, 0},
        {4, "Nul", 0.0, RateSource::SecurityDefault, 200, 0.1, 0},
        {5, "Deep", -0.3, RateSource::SecurityDefault, 200, 0.1, 0},
        {6, "ÆRINDEL", 0.5, RateSource::SystemTerm, 180, 0.02, 1},         // looked up lower-cased
        {7, "Huge", 0.5, RateSource::SystemTerm, kMaxI64, 0.1, 0},         // the rounding saturates
    };
    for (const Case& c : cases) {
        // The row keeps the security as given: Hek is rated as 0.5 but still reports 0.45.
        const SystemRateRow want{c.source, c.extractors, c.days, c.name, counts, c.security, c.tax, c.rate, c.tax_flag};
        EXPECT_EQ(system_rate_row(terms, counts, measured, c.id, c.name, c.security), want) << c.name;
    }

    // At 7 days a term's rate came back unchanged; a longer visit lowers it, though by less than
    // half.
    terms.visit_days = 14;
    EXPECT_EQ(system_rate_row(terms, counts, measured, 1, "Jita", 0.9).rate, 161) << "250 for 7 days, rescaled to 14";
    EXPECT_EQ(system_rate_row(terms, counts, measured, 2, "Amarr", 0.9).rate, 124) << "a measurement is not rescaled";
}

TEST(ScanNames, LowerCasedNames) {
    EXPECT_EQ(lower_name("ÆRINDEL Jita"), "ærindel jita");
    const domain::NamesById names = {{3, "TRITANIUM"}, {1, "Tritanium"}, {7, "Ærindel"}, {5, "tritanium"}};
    EXPECT_EQ(type_names_lowercased(names), (domain::TypeNames{{"tritanium", 1}, {"ærindel", 7}}))
        << "of names that lower-case alike the lowest id is kept";
}

// Gives each test its own universe database with one ordinary type and one whose volume is NULL.
class ProductLines : public ::testing::Test {
protected:
    test::TempHome home;
    core::DbConn db;

    void SetUp() override {
        fs::create_directories(core::universe_db_path().parent_path());
        {
            // This handle lives in an inner scope, so it is gone before the connection under test
            // is opened.
            auto w = core::DbConn::open(core::universe_db_path());
            ASSERT_TRUE(w);
            ASSERT_TRUE(w->exec("CREATE TABLE type_info (id INTEGER PRIMARY KEY, name TEXT, volume REAL);"
                                "INSERT INTO type_info VALUES (1, 'Coolant', 1.5), (2, 'Broken', NULL);"));
        }
        db = MUST(core::universe_db_connect());
    }
};

// A caller's own payload, which must come back untouched in the line; its equality lets whole
// lines be compared.
struct Colonies {
    uint32_t planets = 0;
    bool operator==(const Colonies&) const = default;
};

TEST_F(ProductLines, PriceAndValueOfAProduct) {
    // Each record is the other price, then the price that may cap the second map's.
    const std::unordered_map<int64_t, PriceRecord> records = {
        {1, {11, 8}}, {2, {11, 0}}, {3, {11, 12}}, {4, {13, 6}}, {6, {1, 0}},
    };
    const domain::PriceByType second = {{1, 10}, {2, 10}, {3, 10}, {5, 9}, {7, 0}};
    const domain::NamesById names = {{1, "Coolant"}, {2, "Broken"}};
    const domain::TierByType tiers = {{1, 2}, {2, 3}, {4, 4}};
    const ProductLookups lookups{records, second, names, tiers, 0.05};
    struct Case {
        int64_t type_id;
        // No value means no line is expected at all, so the remaining fields of that case go
        // unread.
        std::optional<double> price;
        std::string name;
        std::optional<double> volume;
        uint8_t tier;
        double other_price;
    };
    const Case cases[] = {
        {1, 8, "Coolant", 1.5, 2, 11},              // the record's lower price caps the second map's
        {2, 10, "Broken", std::nullopt, 3, 11},     // a record price of 0 caps nothing; a NULL volume is none
        {3, 10, "", std::nullopt, 2, 11},           // a higher record price caps nothing; tier 2 when unknown
        {4, 6, "", std::nullopt, 4, 13},            // no second price: the record's
        {5, 9, "", std::nullopt, 2, 0},             // no record: other price 0
        {6, std::nullopt, "", std::nullopt, 0, 0},  // a record price of 0 alone
        {7, std::nullopt, "", std::nullopt, 0, 0},  // a second price of 0 alone
        {8, std::nullopt, "", std::nullopt, 0, 0},  // nothing at all
    };
    for (const Case& c : cases) {
        auto line = value_product_line(db, c.type_id, 10, Colonies{3}, lookups);
        ASSERT_EQ(line.has_value(), c.price.has_value()) << c.type_id;
        if (!line) continue;
        // 240 is the 10 passed in times 24, and 0.95 is what the 0.05 leaves: type 1 gives 8 * 240
        // * 0.95 = 1824.
        const ProductLine<Colonies> want{c.name, Colonies{3}, c.type_id, 240, *c.price * 240 * 0.95,
                                         c.volume, *c.price, c.tier, c.other_price};
        EXPECT_EQ(*line, want) << c.type_id;
    }
}

}  // namespace
}  // namespace vantrel::app
