/*
 * Checks how the watch settings move between stored JSON, the Config value and a submitted form.
 * Decoding fails whole on one bad value, and loading turns such a failure, or a failing store,
 * into the default record. Reading a form is lenient instead: an unusable number or sound takes
 * its default, a bad lookout is dropped, and a box that isn't ticked is false. Tests of loading
 * and saving put raw text under kLocalWatchKey and read it back, so the exact stored text matters
 * as well as the decoded value.
 */
#include "app/localwatch/watch_config.hpp"

#include "base/json_text.hpp"
#include "core/storage/config.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/saved_pilots.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// Compared as exact text, so a new member or a changed default must be entered here too, without
// spaces and with names sorted at both levels. lookout_volume comes before lookouts because an
// underscore sorts before the letter s.
constexpr std::string_view kDefaultText =
    R"({"clear_toast":true,"hostile":{"grey":true,"none":true,"orange":true,"red":true},"lookout_sound":"klaxon",)"
    R"("lookout_volume":100,"lookouts":[],"repeat_secs":5,"rules":{"any_change":false,"change_while_hostile":true},)"
    R"("sound":"beeps","toast":true,"try_model":true,"volume":100})";

class WatchConfig : public ::testing::Test {
protected:
    test::TempHome home;
};

TEST_F(WatchConfig, TheDefaultRecordInItsStoredForm) {
    EXPECT_EQ(json_compact(local_watch_config_json(Config{})), kDefaultText);
    Config c;
    // The extremes catch a trip through a narrower type or a double: INT64_MAX as a double would
    // round up to 9223372036854775808.
    c.lookouts = {-5, 9000001, INT64_MAX};
    c.sound = Sound::pulse;
    c.repeat_secs = UINT32_MAX;
    const auto stored = local_watch_config_json(c);
    EXPECT_EQ(local_watch_config_decode(stored), c) << "what is written reads back";
    // Going through text lets the parser choose each number's kind, which may differ from the kind
    // held by the value built in memory.
    EXPECT_EQ(local_watch_config_decode(json::parse(json_compact(stored))), c);
}

TEST_F(WatchConfig, DecodingTakesObjectsByNameAndArraysByPositionOrFailsWhole) {
    // Starts from the defaults, so a case names just the members it changes and also proves that
    // the others kept their defaults.
    auto with = [](auto change) {
        Config c;
        change(c);
        return c;
    };
    struct Case {
        std::string stored;
        std::optional<Config> want;   // none: the decoding fails
    };
    // The JSON number's kind counts, not just its value: 40.0 fails where 40 passes. Unknown names
    // in an object are skipped, but a surplus array element fails the decoding. A short array
    // leaves the rest at their defaults, so three hostile flags keep the fourth true.
    const Case cases[] = {
        {R"({"volume":40})", with([](Config& c) { c.volume = 40; })},
        {R"({"volume":400})", std::nullopt},
        {R"({"volume":40.5})", std::nullopt},
        {R"({"volume":40.0})", std::nullopt},
        {R"({"volume":-1})", std::nullopt},
        {R"({"repeat_secs":4294967295})", with([](Config& c) { c.repeat_secs = UINT32_MAX; })},
        {R"({"repeat_secs":4294967296})", std::nullopt},
        {R"({"sound":"Klaxon"})", std::nullopt},
        {R"({"sound":"siren","lookout_sound":"chime"})",
         with([](Config& c) { c.sound = Sound::siren, c.lookout_sound = Sound::chime; })},
        {R"({"sound":2})", std::nullopt},
        {R"({"toast":1})", std::nullopt},
        {R"({"lookouts":[9000001,-2,9223372036854775807]})",
         with([](Config& c) { c.lookouts = {9000001, -2, INT64_MAX}; })},
        {R"({"lookouts":[9223372036854775808]})", std::nullopt},
        {R"({"lookouts":[1.5]})", std::nullopt},
        {R"({"lookouts":{}})", std::nullopt},
        {R"({"colour":"red","volume":35})", with([](Config& c) { c.volume = 35; })},
        {R"([{"change_while_hostile":false},{"none":false}])",
         with([](Config& c) { c.rules.change_while_hostile = false, c.hostile.none = false; })},
        {R"([[true,true],[false,false,true]])",
         with([](Config& c) { c.rules = {true, true}, c.hostile = {false, false, true, true}; })},
        {R"([[true,true,true]])", std::nullopt},
        {R"([{},{},0,"pulse",7,false,false,[3],"siren",9,false])", with([](Config& c) {
             // Position alone picks the member here: 0 is repeat_secs, 7 is volume and 9 is
             // lookout_volume. The two leading empty objects leave rules and hostile at their
             // defaults.
             c.repeat_secs = 0, c.sound = Sound::pulse, c.volume = 7, c.toast = false, c.clear_toast = false;
             c.lookouts = {3}, c.lookout_sound = Sound::siren, c.lookout_volume = 9, c.try_model = false;
         })},
        {R"([{},{},0,"pulse",7,false,false,[3],"siren",9,false,1])", std::nullopt},
        {R"({"rules":{"any_change":true,"other":1}})", with([](Config& c) { c.rules.any_change = true; })},
        {R"({"hostile":null})", std::nullopt},
        {"[]", Config{}},
        {"{}", Config{}},
        {"null", std::nullopt},
        {"true", std::nullopt},
        {"5", std::nullopt},
        {R"("beeps")", std::nullopt},
    };
    for (const auto& c : cases) {
        // json::parse throws on malformed text, so each case must be valid JSON; broken text is
        // tried through loading instead.
        const auto got = local_watch_config_decode(json::parse(c.stored));
        if (c.want) {
            ASSERT_TRUE(got) << c.stored << ": " << got.error().text;
            EXPECT_EQ(*got, *c.want) << c.stored;
        } else {
            EXPECT_FALSE(got) << c.stored;
        }
    }
}

TEST_F(WatchConfig, LoadingFallsBackToTheWholeDefaultRecord) {
    // Has to run before the first setting is put, while the store is still empty.
    EXPECT_EQ(local_watch_config_load(), Config{}) << "nothing stored";
    struct Case {
        std::string stored;
        uint8_t volume;
    };
    // One bad sound loses the good volume of 40 as well. Boost.JSON's own parse accepts a repeated
    // name and keeps the last value, so the loader needs a check beyond it, in nested objects too
    // and even when both values agree.
    const Case cases[] = {
        {R"({"volume":40})", 40},
        {R"({"volume":40,"sound":"Klaxon"})", 100},
        {R"({"volume":40,"volume":40})", 100},              // a member named twice
        {R"({"volume":40,"rules":{"any_change":true,"any_change":true}})", 100},
        {R"({"volume":40)", 100},                           // not JSON
        {R"( {"volume" : 40} )", 40},
    };
    for (const auto& c : cases) {
        test::put_raw_setting(kLocalWatchKey, c.stored);
        const Config got = local_watch_config_load();
        EXPECT_EQ(got.volume, c.volume) << c.stored;
        // A volume of 100 doubles as the mark for a fallback, so a case that stores 100 beside
        // other changed members would wrongly be held to the defaults.
        if (c.volume == 100) EXPECT_EQ(got, Config{}) << c.stored;
    }
    // The last case left a volume of 40 stored, so defaults here can come only from the failed
    // read.
    test::BrokenSettingsTable broken;
    EXPECT_EQ(local_watch_config_load(), Config{});
}

TEST_F(WatchConfig, TheFormStatesEveryMember) {
    const Config empty = local_watch_config_from_form({});
    // A browser sends nothing for an unticked box, so absence must mean false even where the
    // default is true. Numbers and sounds keep their defaults.
    Config want_empty;
    want_empty.rules = {false, false};
    want_empty.hostile = {false, false, false, false};
    want_empty.toast = want_empty.clear_toast = want_empty.try_model = false;
    EXPECT_EQ(empty, want_empty);

    struct Number {
        std::string text;
        uint32_t repeat;
        uint8_t volume;
    };
    // Too large a number is capped, at 120 seconds or volume 100, and 256 doesn't wrap to 0. Text
    // that is negative, empty, not a number or beyond 32 bits gives the default, so 4294967296
    // yields 5 seconds, not 120. Volume's cap equals its default, so only the seconds tell the two
    // outcomes apart.
    const Number numbers[] = {
        {"7", 7, 7},         {" 7 ", 7, 7},       {"0", 0, 0},     {"500", 120, 100}, {"-3", 5, 100},
        {"", 5, 100},        {"99999999999", 5, 100}, {"+35", 35, 35}, {"250", 120, 100}, {"256", 120, 100},
        {"a", 5, 100},       {"+", 5, 100},        {"4294967296", 5, 100},
    };
    for (const auto& n : numbers) {
        // The first of two equal names counts even when unusable: "a" followed by "9" gives 5.
        const Config c = local_watch_config_from_form(
            {{"repeat_secs", n.text}, {"repeat_secs", "9"}, {"volume", n.text}, {"lookout_volume", n.text}});
        EXPECT_EQ(c.repeat_secs, n.repeat) << "[" << n.text << "]";
        EXPECT_EQ(c.volume, n.volume) << "[" << n.text << "]";
        EXPECT_EQ(c.lookout_volume, n.volume) << "[" << n.text << "]";
    }

    struct Boxes {
        FormPairs form;
        bool toast;
    };
    // Unlike numbers and sounds, a box isn't settled by its first value: "0" followed by "1" ticks
    // it. The value must be exactly "1", without trimming, and the name's case matters.
    const Boxes boxes[] = {
        {{{"toast", "on"}}, false},
        {{{"toast", "0"}, {"toast", "1"}}, true},
        {{{"toast", "1 "}}, false},
        {{{"Toast", "1"}}, false},
    };
    for (const auto& b : boxes) EXPECT_EQ(local_watch_config_from_form(b.form).toast, b.toast);

    const Config sounds = local_watch_config_from_form({{"sound", "siren "}, {"lookout_sound", "chime"}});
    EXPECT_EQ(sounds.sound, Sound::beeps) << "a word with a space is no sound";
    EXPECT_EQ(sounds.lookout_sound, Sound::chime);
    EXPECT_EQ(local_watch_config_from_form({{"sound", "siren"}, {"sound", "pulse"}}).sound, Sound::siren);
    EXPECT_EQ(local_watch_config_from_form({{"sound", "siren"}}).lookout_sound, Sound::klaxon);

    const Config lookouts = local_watch_config_from_form(
        {{"lookout", "9000001"}, {"lookout", "abc"}, {"lookout", " 9000001 "}, {"lookout", "-7"}, {"lookout", "+8"},
         {"lookout", "9223372036854775808"}});
    // Bad entries drop out singly, here "abc" and the number one above INT64_MAX. Order and
    // duplicates stay.
    EXPECT_EQ(lookouts.lookouts, (std::vector<int64_t>{9000001, 9000001, -7, 8}));

    const Config all = local_watch_config_from_form({{"change_while_hostile", "1"}, {"any_change", "1"}, {"none", "1"},
                                                     {"grey", "1"}, {"orange", "1"}, {"red", "1"}, {"clear_toast", "1"},
                                                     {"try_model", "1"}});
    EXPECT_EQ(all.rules, (Rules{true, true}));
    EXPECT_EQ(all.hostile, (Hostile{true, true, true, true}));
    EXPECT_TRUE(all.clear_toast && all.try_model && !all.toast);
}

TEST_F(WatchConfig, SavingStoresTheFormsRecordOrGivesTheStoresText) {
    // An older record is in place so that the check below shows replacement, not merging: neither
    // its volume of 40 nor its lookout 1 survives.
    test::put_raw_setting(kLocalWatchKey, R"({"volume":40,"lookouts":[1]})");
    const auto saved = local_watch_config_save({{"toast", "1"}, {"sound", "chime"}, {"volume", "55"}, {"lookout", "42"}});
    EXPECT_TRUE(saved.ok);
    EXPECT_EQ(saved.message, kLocalWatchSavedText);
    EXPECT_EQ(test::raw_setting(kLocalWatchKey),
              R"({"clear_toast":false,"hostile":{"grey":false,"none":false,"orange":false,"red":false},)"
              R"("lookout_sound":"klaxon","lookout_volume":100,"lookouts":[42],"repeat_secs":5,)"
              R"("rules":{"any_change":false,"change_while_hostile":false},"sound":"chime","toast":true,)"
              R"("try_model":false,"volume":55})");
    EXPECT_EQ(local_watch_config_load().lookouts, std::vector<int64_t>{42});

    {
        // The inner braces end the breakage before the final load; with the table still broken,
        // that load would give the default record and its empty lookouts.
        test::BrokenSettingsTable broken;
        const auto failed = local_watch_config_save({});
        EXPECT_FALSE(failed.ok);
        // This is SQLite's own wording, passed on unchanged.
        EXPECT_EQ(failed.message, "no such table: settings");
    }
    EXPECT_EQ(local_watch_config_load().lookouts, std::vector<int64_t>{42}) << "the stored record stays";
}

TEST_F(WatchConfig, LookoutNamesFollowTheCharacterList) {
    std::filesystem::create_directories(core::config()->characters_file.parent_path());
    test::write_file(core::config()->characters_file, "not a characters file");
    EXPECT_TRUE(local_watch_lookout_names().empty()) << "no lookouts: the unreadable file isn't read";
    // 777 belongs to no pilot saved below, so it tests an id without a name.
    test::put_raw_setting(kLocalWatchKey, R"({"lookouts":[90000003,90000001,777]})");
    EXPECT_TRUE(local_watch_lookout_names().empty()) << "unreadable characters";

    test::SavedPilots pilots;
    pilots.add(90000001, "Zed Pilot", {});
    pilots.add(90000002, "Bea Pilot", {});
    pilots.add(90000003, "Ann Pilot", {});
    pilots.save();
    // Ann comes first although Zed was added earlier and has the lower id. Bea is saved but isn't
    // a lookout, and 777 is left out without failing the rest.
    EXPECT_EQ(local_watch_lookout_names(), (std::vector<std::string>{"Ann Pilot", "Zed Pilot"}));
}

}  // namespace
}  // namespace vantrel::app
