/*
 * Checks how a pilot choice, given as text, becomes a name with a map of trained skill levels, and
 * how long that result is served again. The fixture saves two pilots with skill replies on a fake
 * ESI, and the tests compare results and count the reads that arrive there. A repeat that adds no
 * read came from the cache, and advancing the clock makes entries expire. The last test holds one
 * read open on another thread to show that a second choice waits for it.
 */
#include "app/fit_editor/pilot_skills.hpp"

#include "core/esi/esi_error.hpp"
#include "core/esi/esi_pilot.hpp"
#include "tests/app/fit_editor/fit_editor_fixture.hpp"
#include "tests/support/installed_universe.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

namespace vantrel::app {
namespace {

using test::FakeReply;
using Skills = std::map<int64_t, int32_t>;

constexpr int64_t kAna = 90000001, kBea = 90000002;

// Two elements of one skill (the later wins), a fractional level and an
// element without a level.
constexpr std::string_view kAnaSkills =
    R"({"skills":[{"skill_id":3300,"trained_skill_level":3,"active_skill_level":3},)"
    R"({"skill_id":3301,"trained_skill_level":2.5},{"skill_id":3302,"active_skill_level":4},)"
    R"({"skill_id":3300,"trained_skill_level":4}],"total_sp":12345})";
// What is left of the reply above: 3300 ends at 4 from its later element, 3301 is dropped for its
// level of 2.5, and 3302 is dropped because an active level doesn't stand in for a trained one.
const Skills kAnaTrained = {{3300, 4}};

class PilotSkillsTest : public FitEditorFixture {
protected:
    void SetUp() override {
        FitEditorFixture::SetUp();
        add_pilot(kAna, "Ana Pilot");
        add_pilot(kBea, "Bea Pilot");
        save_pilots();
        esi.reply("GET", skills_path(kAna), FakeReply::json(200, std::string(kAnaSkills)));
        esi.reply("GET", skills_path(kBea), FakeReply::json(200, R"({"skills":[{"skill_id":3310,"trained_skill_level":1}]})"));
    }

    // Gives a fixed text on success, so a choice that unexpectedly works shows up as a plain
    // mismatch.
    static std::string error_of(std::string_view choice) {
        auto got = cached_pilot_skills(choice);
        return got ? "no error" : got.error().text;
    }
};

TEST_F(PilotSkillsTest, TheChoiceNamesThePresetPilotOrACharacter) {
    // The preset pilot has every skill of the fitting data at V.
    test::write_installed_universe(
        "INSERT INTO type_info VALUES (3300, 'Gunnery', 255, 'Gunnery', 16, 'Skill', NULL, 1, 0.01, 1),"
        " (3301, 'Small Hybrid Turret', 255, 'Gunnery', 16, 'Skill', NULL, 1, 0.01, 1),"
        " (587, 'Rifter', 25, 'Frigate', 6, 'Ship', NULL, 1, 27289, 1);"
        "INSERT INTO dogma_effects VALUES (12, 'hiPower', 0, '[]');");
    const PilotSkills all5{"All skills V", {{3300, 5}, {3301, 5}}};
    const std::string pick = "Pick a pilot.";
    struct Case {
        std::string choice;
        std::variant<PilotSkills, std::string> want;
    };
    // The preset is matched exactly, with the empty choice meaning the same. Ids follow the strict
    // number rule: a leading plus is fine, but spaces, exponents, hex and a value too large for 64
    // bits are refused.
    const Case cases[] = {
        {"", all5},
        {"all5", all5},
        {"90000001", PilotSkills{"Ana Pilot", kAnaTrained}},
        {"+90000002", PilotSkills{"Bea Pilot", {{3310, 1}}}},
        {"ALL5", pick},
        {" all5", pick},
        {"all 5", pick},
        {"all", pick},
        {" 90000001", pick},
        {"90000001 ", pick},
        {"9e7", pick},
        {"0x55", pick},
        {"+", pick},
        {"99999999999999999999", pick},
    };
    for (const Case& c : cases) {
        auto got = cached_pilot_skills(c.choice);
        if (const auto* want = std::get_if<PilotSkills>(&c.want)) {
            ASSERT_TRUE(got) << "'" << c.choice << "': " << got.error().text;
            EXPECT_EQ(*got, *want) << "'" << c.choice << "'";
        } else {
            ASSERT_FALSE(got) << "'" << c.choice << "'";
            EXPECT_EQ(got.error().text, std::get<std::string>(c.want)) << "'" << c.choice << "'";
        }
    }
    // One read for each pilot over the whole table: the refused choices caused none.
    EXPECT_EQ(skill_reads(kAna), 1u);
    EXPECT_EQ(skill_reads(kBea), 1u);

    // A character that is not in the file is asked for by its id, and the
    // client builder refuses it.
    for (int64_t absent : {int64_t{-5}, int64_t{90000009}}) {
        auto client = core::esi_client_for_character(absent);
        ASSERT_FALSE(client);
        EXPECT_EQ(error_of(fmt::format("{}", absent)), core::esi_error_text(client.error())) << absent;
    }
}

TEST_F(PilotSkillsTest, AFailedReadNamesThePilotAndESIsReason) {
    struct Case {
        std::string name;
        FakeReply reply;
        std::string want;
    };
    FakeReply closed;
    closed.close_without_reply = true;
    // The bracket holds the status, the path and the detail. A connection closed without a reply
    // has no HTTP status and shows 0.
    const Case cases[] = {
        {"no scope", test::esi_error(403, "token not valid for scope(s): esi-skills.read_skills.v1"),
         "Couldn't read Ana Pilot's skills: EVE doesn't allow this pilot to see that [403 /characters/90000001/skills: "
         "token not valid for scope(s): esi-skills.read_skills.v1]"},
        {"server trouble", test::esi_error(503, "down"),
         "Couldn't read Ana Pilot's skills: EVE's servers have a problem; try again in a few minutes [503 "
         "/characters/90000001/skills: down]"},
        {"connection closed", closed,
         "Couldn't read Ana Pilot's skills: EVE's servers can't be reached [0 /characters/90000001/skills: Empty reply "
         "from server]"},
    };
    for (const Case& c : cases) {
        // The same choice can be used for each case without moving the clock because a failure is
        // not kept.
        esi.reply("GET", skills_path(kAna), c.reply);
        EXPECT_EQ(error_of("90000001"), c.want) << c.name;
    }
}

TEST_F(PilotSkillsTest, APilotIsReadOnceInTenMinutes) {
    ASSERT_TRUE(cached_pilot_skills("90000001"));
    // Age is counted in whole seconds, so 599.9 counts as 599 and is still below the limit of 600.
    clock.advance(599.9);
    EXPECT_EQ(cached_pilot_skills("90000001"), (PilotSkills{"Ana Pilot", kAnaTrained}));
    EXPECT_EQ(skill_reads(kAna), 1u) << "599 whole seconds old";
    // The cache is keyed by the text of the choice, not by the id it stands for, so the plus sign
    // costs a read of its own.
    EXPECT_TRUE(cached_pilot_skills("+90000001"));
    EXPECT_EQ(skill_reads(kAna), 2u) << "another text is another key";

    clock.advance(0.1);
    esi.reply("GET", skills_path(kAna), FakeReply::json(200, R"({"skills":[{"skill_id":3300,"trained_skill_level":5}]})"));
    EXPECT_EQ(cached_pilot_skills("90000001"), (PilotSkills{"Ana Pilot", {{3300, 5}}}));
    EXPECT_EQ(skill_reads(kAna), 3u) << "600 seconds old";
}

TEST_F(PilotSkillsTest, AnEmptyMapIsNeverServed) {
    // A reply without a skills list is a success with an empty map. Such a result is returned but
    // read again next time, which the growing count shows.
    esi.reply("GET", skills_path(kAna), FakeReply::json(200, R"({"total_sp":0})"));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(cached_pilot_skills("90000001"), (PilotSkills{"Ana Pilot", {}}));
        EXPECT_EQ(skill_reads(kAna), size_t(i));
    }
    // The preset pilot without fitting data has no skills either.
    EXPECT_EQ(cached_pilot_skills("all5"), (PilotSkills{"All skills V", {}}));
    test::write_installed_universe(
        "INSERT INTO type_info VALUES (3300, 'Gunnery', 255, 'Gunnery', 16, 'Skill', NULL, 1, 0.01, 1);"
        "INSERT INTO dogma_effects VALUES (12, 'hiPower', 0, '[]');");
    clock.advance(61);   // the fitting data looks at the file again
    // The level shows up at once, well within ten minutes of the empty answer, so the empty result
    // for the preset wasn't kept either.
    EXPECT_EQ(cached_pilot_skills("all5"), (PilotSkills{"All skills V", {{3300, 5}}}));
}

TEST_F(PilotSkillsTest, AFailureServesNoOlderEntryAndIsNotKept) {
    ASSERT_TRUE(cached_pilot_skills("90000001"));
    clock.advance(600);
    esi.reply("GET", skills_path(kAna), test::esi_error(403, "Forbidden"));
    // The entry from the first read is 600 seconds old by now. The failed read reports its error
    // and doesn't fall back to that entry.
    EXPECT_FALSE(cached_pilot_skills("90000001"));
    EXPECT_FALSE(cached_pilot_skills("90000001"));
    EXPECT_EQ(skill_reads(kAna), 3u) << "each request after the failure reads again";

    esi.reply("GET", skills_path(kAna), FakeReply::json(200, std::string(kAnaSkills)));
    EXPECT_EQ(cached_pilot_skills("90000001"), (PilotSkills{"Ana Pilot", kAnaTrained}));
    // Served from the new entry: one more read brings the count to 4, and this second call adds
    // none.
    EXPECT_EQ(cached_pilot_skills("90000001"), (PilotSkills{"Ana Pilot", kAnaTrained}));
    EXPECT_EQ(skill_reads(kAna), 4u);
}

TEST_F(PilotSkillsTest, ARequestWaitsWhileAnotherPilotIsRead) {
    // With Bea cached beforehand, any delay of her request below comes from waiting for the lock
    // and not from a read.
    ASSERT_TRUE(cached_pilot_skills("90000002"));   // fresh in the cache
    std::mutex mu;
    std::condition_variable cv;
    bool asked = false, release = false;
    // Set before Ana's reply leaves: Bea may only finish once Ana's read has it.
    std::atomic<bool> ana_answered{false};
    esi.on("GET", skills_path(kAna), [&](const test::FakeRequest&) {
        std::unique_lock lock(mu);
        asked = true;
        cv.notify_all();
        // Holds Ana's read open until the test lets go. The ten-second limit lets a broken run end
        // instead of hanging.
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        ana_answered = true;
        return FakeReply::json(200, std::string(kAnaSkills));
    });

    std::atomic<bool> bea_done{false}, bea_first{false};
    std::thread ana([&] { EXPECT_TRUE(cached_pilot_skills("90000001")); });
    {
        std::unique_lock lock(mu);
        // Bea must not start before Ana's read is under way, or she could get through first and
        // the test would show nothing.
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return asked; }));
    }
    std::thread bea([&] {
        EXPECT_TRUE(cached_pilot_skills("90000002"));
        // Taken right after Bea's call returns: if Ana's reply was still held back then, Bea
        // didn't wait.
        bea_first = !ana_answered;
        bea_done = true;
    });
    // Gives Bea time to finish if nothing blocks her. The flag checked after the joins covers the
    // order without relying on this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(bea_done) << "a cached pilot waits for the lock too";
    {
        // Set under the mutex so the handler can't miss the wake-up between testing the flag and
        // going to sleep.
        std::lock_guard lock(mu);
        release = true;
    }
    cv.notify_all();
    ana.join();
    bea.join();
    EXPECT_FALSE(bea_first);
    // Still the one read from the start: after the wait Bea was answered from the cache.
    EXPECT_EQ(skill_reads(kBea), 1u);
}

}  // namespace
}  // namespace vantrel::app
