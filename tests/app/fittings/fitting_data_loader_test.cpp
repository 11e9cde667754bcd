/*
 * Writes small SQLite star maps into a temporary home and checks what load_fitting_data and
 * static_data_stamp read back from them. The loaded record, or the error, stays in a cache shared
 * by the whole process, so a changed file shows only once the fake clock has moved a minute and
 * the stamp in the meta table differs. A test that changes the file must therefore change the
 * stamp and advance the clock, or reset the cache.
 */
#include "app/fittings/fitting_data_loader.hpp"

#include "app/server/warmup.hpp"
#include "core/db/sqlite.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/fake_fittings_clock.hpp"
#include "tests/support/fitting_tables.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

namespace fs = std::filesystem;
using domain::AttrInfo;
using domain::BuffInfo;
using domain::EffectInfo;
using domain::Modifier;
using domain::TypeGroup;

constexpr std::string_view kLooseTables = test::kLooseFittingTables;

// A few rows of the import's own schema: a rifter, one gun with three effects
// stored out of id order, one effect.
constexpr std::string_view kSmallUniverse = R"sql(
INSERT INTO meta VALUES ('build', '3000000'), ('schema', '15');
INSERT INTO type_info VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1),
    (484, '125mm Gatling AutoCannon I', 74, 'Projectile Weapon', 7, 'Module', 1, 1, 5, 1);
INSERT INTO type_attrs VALUES (587, 4, 1067000), (484, 64, 2.2);
INSERT INTO type_effects VALUES (484, 42, 0), (484, 12, 1), (484, 34, 0);
INSERT INTO dogma_effects VALUES (12, 'hiPower', 0, '[]');
)sql";

class FittingDataLoaderTest : public ::testing::Test {
protected:
    test::TempHome home;
    test::FakeFittingsClock clock;

    void SetUp() override {
        // The cache outlives a test object, so it is emptied before and after: a record or error
        // left by one test would otherwise answer the next one's first load.
        reset_fitting_data_for_tests();
        // SQLite creates a missing database file but not the directory it lies in, so the
        // directory has to exist before the first sql call.
        fs::create_directories(core::universe_db_path().parent_path());
    }
    void TearDown() override { reset_fitting_data_for_tests(); }

    static void sql(std::string_view text) {
        auto db = core::DbConn::open(core::universe_db_path());
        ASSERT_TRUE(db) << db.error().text;
        auto done = db->exec(text);
        ASSERT_TRUE(done) << done.error().text << "\n" << text;
    }
    // The import's own tables (every table of the schema script).
    static void real_schema() { ASSERT_TRUE(core::open_universe_db(core::universe_db_path())); }
    static void set_build(std::string_view build) {
        sql("INSERT OR REPLACE INTO meta VALUES ('build', '" + std::string(build) + "')");
    }

    // Yields a null handle after recording the failure, so a test has to ASSERT the handle before
    // it looks inside.
    static FittingDataHandle loaded() {
        auto data = load_fitting_data();
        EXPECT_TRUE(data) << data.error().text;
        return data ? *data : nullptr;
    }
    static std::string load_error() {
        auto data = load_fitting_data();
        return data ? "loaded" : data.error().text;
    }
};

// The loose tables let a row hold a value of the wrong kind. Such a row drops out alone and the
// load still succeeds: of type 1's attributes, 2.5 and the integer 7 stay, while the NULL value
// and the id 'x' go.
TEST_F(FittingDataLoaderTest, EachTableKeepsTheRowsItCanReadAndSkipsTheRest) {
    sql(kLooseTables);
    sql(R"sql(
INSERT INTO type_attrs VALUES (1, 10, 2.5), (1, 11, 7), (1, 12, NULL), (1, 'x', 3), (2, 10, '3.5'), (2.5, 10, 1),
    (2, 11, -1);
INSERT INTO type_effects VALUES (1, 30, 0), (1, 10, 0), (1, 20, 0), (NULL, 5, 0), (3, 4.0, 0);
INSERT INTO dogma_effects VALUES
    (10, 'a', 0, '[]'),
    (20, 'b', 1, '[{"domain":"shipID","func":"ItemModifier","modifiedAttributeID":9,"modifyingAttributeID":10,' ||
                 '"operation":6,"extra":1}]'),
    (30, 'c', 4, '[{"domain":"shipID"}]'),
    (31, 'd', 5, '[{"domain":"shipID","func":"ItemModifier","domain":"charID"}]'),
    (32, 'e', 7, '[] x'),
    (40, 'f', NULL, '[]'),
    (50, 'g', 0, 7);
INSERT INTO dogma_attrs VALUES (9, 'hp', 1, 1, 0), (10, 'bonus', 0.5, 0, 7), (11, NULL, 0, 1, 1),
    (12, 'flag', 0, 1.5, 1), (13, 'plain', '0', 1, 1);
INSERT INTO type_info VALUES
    (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 1, 1),
    (588, 'RIFTER', 25, 'Frigate Again', 6, 'Ship', 1, 1, 1, 1),
    (600, 'Gun', 53, NULL, 7, 'Module', 2, 1, 1, 1),
    (601, 'Gun II', 53, 'Energy Weapon', 7, 'Module', '2', 1, 1, 1),
    (602, 'Ärger Laser', 53, 'Energy Weapon', 7, 'Module', 4, 1, 1, 1),
    (603, 'No Group', NULL, 'None', 7, 'Module', NULL, 1, 1, 1);
INSERT INTO dbuffs VALUES (1, 'Shield', 0, '[]'), (2, 'Armor', 1, 'not json'), (3, NULL, 0, '[]'), (4, 'Skip', 2, NULL);
INSERT INTO type_variants VALUES (601, 600, 1), (602, 600, 2), (603, NULL, 3), (604, 'x', 4);
)sql");
    const FittingDataHandle data = loaded();
    ASSERT_TRUE(data);

    EXPECT_EQ(data->type_attrs, (domain::IdMap<domain::IdMap<double>>{{1, {{10, 2.5}, {11, 7.0}}}, {2, {{11, -1.0}}}}));
    EXPECT_EQ(data->type_effects, (domain::IdMap<std::vector<int64_t>>{{1, {30, 10, 20}}}));
    const Modifier rule{"shipID", "ItemModifier", 9, 10, 6, std::nullopt, std::nullopt};
    // Unreadable modifiers and an unreadable row differ. Effects 30, 31 and 32 keep their number
    // (4, 5 and 7) with an empty list, whereas 40, whose number is NULL, and 50, whose modifiers
    // are a number, are gone. The unknown member extra in effect 20 does no harm.
    EXPECT_EQ(data->effects, (domain::IdMap<EffectInfo>{
                                 {10, {0, {}}}, {20, {1, {rule}}}, {30, {4, {}}}, {31, {5, {}}}, {32, {7, {}}}}));
    // The flag 7 of attribute 10 reads as true, while 1.5 is no flag and drops attribute 12.
    // Attribute 13 goes because its value is the text '0'.
    EXPECT_EQ(data->attrs, (domain::IdMap<AttrInfo>{{9, {1.0, true, false}}, {10, {0.5, false, true}}}));
    EXPECT_EQ(data->attr_names, (domain::IdMap<std::string>{{9, "hp"}, {10, "bonus"}}));
    EXPECT_EQ(data->attr_ids, (domain::NameMap<int64_t>{{"hp", 9}, {"bonus", 10}}));
    EXPECT_EQ(data->type_groups, (domain::IdMap<TypeGroup>{{587, {25, 6}}, {588, {25, 6}}, {602, {53, 7}}}));
    // A NULL meta group only leaves type 587 out of this map, but the text '2' costs type 601 its
    // whole row, as type_groups shows.
    EXPECT_EQ(data->meta_groups, (domain::IdMap<int64_t>{{588, 1}, {602, 4}}));
    // Types 587 and 588 clash twice, with opposite outcomes: the first row names group 25, so
    // Frigate Again is ignored, while the last row takes the lower-case name, so rifter leads to
    // 588.
    EXPECT_EQ(data->group_names, (domain::IdMap<std::string>{{25, "Frigate"}, {53, "Energy Weapon"}}));
    EXPECT_EQ(data->type_ids_by_name, (domain::NameMap<int64_t>{{"rifter", 588}, {"ärger laser", 602}}));
    EXPECT_EQ(data->type_names, (domain::IdMap<std::string>{{587, "Rifter"}, {588, "RIFTER"}, {602, "Ärger Laser"}}));
    EXPECT_EQ(data->buffs, (domain::IdMap<BuffInfo>{{1, {"Shield", false, {}}}, {2, {"Armor", true, {}}}}));
    EXPECT_EQ(data->variant_parent, (domain::IdMap<int64_t>{{601, 600}, {602, 600}}));
    EXPECT_EQ(data->variants, (domain::IdMap<std::vector<int64_t>>{{600, {601, 602}}}));
}

TEST_F(FittingDataLoaderTest, WhatTheFileLacksDecidesTheError) {
    struct Case {
        std::string_view name, change, want;
    };
    // Buffs and variants are optional, so a file without their tables loads. Effects are not: an
    // empty table gives the fixed text, and a missing required table or column passes on SQLite's
    // own message.
    const Case cases[] = {
        {"no buffs and no variants", "DROP TABLE dbuffs; DROP TABLE type_variants;", "loaded"},
        {"no effects", "DELETE FROM dogma_effects;", kNoFittingDataText},
        {"no type table", "DROP TABLE type_info;", "no such table: type_info"},
        {"no attribute table", "DROP TABLE dogma_attrs;", "no such table: dogma_attrs"},
        {"effects without their modifiers", "ALTER TABLE dogma_effects DROP COLUMN modifiers;",
         "no such column: modifiers"},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove(core::universe_db_path(), ec);
        real_schema();
        sql(kSmallUniverse);
        sql(c.change);
        // The clock stands still and the stamp is the same in each case, so without this reset the
        // first case's result would answer them all.
        reset_fitting_data_for_tests();
        EXPECT_EQ(load_error(), c.want) << c.name;
    }
    auto data = load_fitting_data();   // the first case's file is gone; the last one is cached
    EXPECT_FALSE(data);
}

TEST_F(FittingDataLoaderTest, EffectsKeepTheOrderTheImportStoredThem) {
    real_schema();
    sql(kSmallUniverse);
    const FittingDataHandle data = loaded();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->type_effects.at(484), (std::vector<int64_t>{42, 12, 34}));
    EXPECT_TRUE(data->buffs.empty());
    EXPECT_EQ(data->type_ids_by_name.at("125mm gatling autocannon i"), 484);
}

TEST_F(FittingDataLoaderTest, TheStampIsLookedAtOnceAMinuteAndAChangeReloads) {
    real_schema();
    sql(kSmallUniverse);
    EXPECT_EQ(static_data_stamp(), (StaticDataStamp{"3000000", "15"}));
    const FittingDataHandle first = loaded();
    ASSERT_TRUE(first);

    // A new import: a new build and a heavier hull.
    sql("UPDATE type_attrs SET value = 2000000 WHERE type_id = 587 AND attr_id = 4");
    set_build("3000001");
    clock.advance(59.9);
    EXPECT_EQ(loaded(), first);   // not a minute yet: the stamp is not even read
    // 59.9 and 0.1 make 60 seconds: the look is due at the full minute, not only after it.
    clock.advance(0.1);
    const FittingDataHandle second = loaded();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->type_attrs.at(587).at(4), 2000000);
    EXPECT_EQ(first->type_attrs.at(587).at(4), 1067000);   // a record handed out never changes

    // The rows change but the stamp doesn't: the record stays.
    sql("UPDATE type_attrs SET value = 3000000 WHERE type_id = 587 AND attr_id = 4");
    clock.advance(60);
    EXPECT_EQ(loaded(), second);

    // A reload that fails keeps the record, and is not tried again until the stamp changes.
    sql("DROP TABLE type_info");
    set_build("3000002");
    clock.advance(60);
    EXPECT_EQ(loaded(), second);
    // Puts back the dropped table while the other tables keep their rows. The stamp with build
    // 3000002 has already been tried, so a repaired file alone changes nothing.
    real_schema();
    sql("INSERT INTO type_info VALUES (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1)");
    clock.advance(60);
    EXPECT_EQ(loaded(), second);
    set_build("3000003");
    clock.advance(60);
    const FittingDataHandle third = loaded();
    ASSERT_TRUE(third);
    EXPECT_NE(third, second);
    // The 3000000 written while second was current shows up only now, with the first reload that
    // succeeds after it.
    EXPECT_EQ(third->type_attrs.at(587).at(4), 3000000);
}

// With no earlier record to fall back on, a failure is handed to the caller, and it is kept under
// its stamp just as a record would be.
TEST_F(FittingDataLoaderTest, AFailedFirstLoadIsCachedWithItsStamp) {
    real_schema();
    sql("INSERT INTO meta VALUES ('build', '1'), ('schema', '15')");
    EXPECT_EQ(load_error(), kNoFittingDataText);

    sql("INSERT INTO dogma_effects VALUES (12, 'hiPower', 0, '[]')");
    clock.advance(120);
    EXPECT_EQ(load_error(), kNoFittingDataText);   // same stamp: not read again
    set_build("2");
    EXPECT_EQ(load_error(), kNoFittingDataText);   // not a minute since the last look
    clock.advance(60);
    EXPECT_EQ(load_error(), "loaded");
}

TEST_F(FittingDataLoaderTest, AMissingStarMapIsNeverCreated) {
    const fs::path file = core::universe_db_path();
    EXPECT_EQ(static_data_stamp(), std::nullopt);
    EXPECT_EQ(load_error(), "unable to open database file");
    clock.advance(60);
    EXPECT_EQ(load_error(), "unable to open database file");   // both stamps absent: the error stays
    EXPECT_EQ(static_data_stamp(), std::nullopt);
    EXPECT_FALSE(fs::exists(file));

    // The first import brings a stamp; the next look loads.
    real_schema();
    sql(kSmallUniverse);
    EXPECT_EQ(load_error(), "unable to open database file");
    clock.advance(60);
    EXPECT_EQ(load_error(), "loaded");
}

// static_data_stamp is not held back by the minute: the clock never moves here, yet the calls see
// the rows just inserted.
TEST_F(FittingDataLoaderTest, AStampNeedsBothTexts) {
    real_schema();
    EXPECT_EQ(static_data_stamp(), std::nullopt);
    sql("INSERT INTO meta VALUES ('build', '5')");
    EXPECT_EQ(static_data_stamp(), std::nullopt);
    sql("INSERT INTO meta VALUES ('schema', '15')");
    EXPECT_EQ(static_data_stamp(), (StaticDataStamp{"5", "15"}));
    // The untyped value column keeps 5 as an integer; a column declared TEXT would turn it into
    // '5' on insert and the case would be lost.
    sql("DROP TABLE meta; CREATE TABLE meta (key TEXT PRIMARY KEY, value); "
        "INSERT INTO meta VALUES ('build', 5), ('schema', '15')");
    EXPECT_EQ(static_data_stamp(), std::nullopt);   // a number is no build text
}

TEST_F(FittingDataLoaderTest, TheWarmUpLoadsOnlyWhenTheStarMapIsThere) {
    install_fitting_data_warmup();
    const auto warm = set_warmup_lookup(WarmupLookup::FittingData, {});
    ASSERT_TRUE(warm);
    // Without a file this call must leave no error in the cache: the clock doesn't move before the
    // second call, and a cached error would hold for a minute.
    warm();
    EXPECT_FALSE(fs::exists(core::universe_db_path()));

    real_schema();
    sql(kSmallUniverse);
    warm();
    // What a page gets next is the record the warm-up loaded.
    sql("DELETE FROM dogma_effects");
    // A fresh read would find no effects and give kNoFittingDataText, so this answer can only come
    // from the cache.
    EXPECT_EQ(load_error(), "loaded");
}

}  // namespace
}  // namespace vantrel::app
