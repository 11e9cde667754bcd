// The colony check as a user meets it: `vantrel serve` with the jobs on, ESI and
// Fuzzwork on loopback fakes in this process, the pi-sync job's warning in
// `vantrel log` and what it stored in vantrel.db. Runs in real time: pi-sync's
// first run comes 95 s after the start.
#include "app/planetary/pi_state.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/db/sqlite.hpp"
#include "core/storage/characters_file.hpp"
#include "core/storage/config.hpp"
#include "domain/trade/dates.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/pi_star_map.hpp"
#include "tests/support/pilot_esi_fake.hpp"
#include "tests/support/served_program.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Ana is the pilot the colony check can read and Ben the one it can't. The same ids return in the
// fake ESI paths and in the stored colony text, where 90000001 is written out as a literal.
constexpr int64_t kAna = 90000001, kBen = 90000002;

// The home, both fakes and the pilot records are fixture members, while the server is a local of
// serve_until. The fakes therefore outlive the program that calls them, and the stored files are
// still there once it has stopped.
class PiSyncServe : public ::testing::Test {
protected:
    TempHome home_{TempHome::Sealing::UserKey};
    HttpFake esi_;
    HttpFake fuzzwork_;
    core::CharacterMap pilots_;

    // Ana gets the planets scope and Ben only a skills scope, so one run has a colony to store and
    // a pilot to warn about. The star map is not written here, because its absence is a case of
    // its own.
    void SetUp() override {
        core::Character ana = pilot_record(kAna, "Ana Pilot");
        ana.scopes = {"esi-planets.manage_planets.v1"};
        pilots_[kAna] = ana;
        core::Character ben = pilot_record(kBen, "Ben Pilot");
        ben.scopes = {"esi-skills.read_skills.v1"};
        pilots_[kBen] = ben;
        ASSERT_TRUE(core::write_character_records(core::config_copy().characters_file, pilots_));
        // The planet id listed here also stands in the next reply's path and in the star map's
        // planets row, so the three have to change together.
        esi_.reply("GET", fmt::format("/characters/{}/planets", kAna),
                   FakeReply::json(200, R"([{"planet_id":40000001,"solar_system_id":30000142}])"));
        // An expiry in 2099 keeps the extractor running whenever the test runs. The two pins with
        // schematic 121 are two factories of one kind, which the stored state folds into the pair
        // [121,2], and the single head becomes [2268,1].
        esi_.reply("GET", fmt::format("/characters/{}/planets/40000001", kAna),
                   FakeReply::json(200, R"({"pins":[{"install_time":"x","expiry_time":"2099-01-01T00:00:00Z",
                       "extractor_details":{"product_type_id":2268,"cycle_time":1800,"qty_per_cycle":3000,"heads":[{}]}},
                       {"schematic_id":121},{"schematic_id":121}]})"));
        fuzzwork_.reply("GET", "/aggregates/", FakeReply::json(200, R"({"3645":{"sell":{"min":"100","orderCount":"5"}}})"));
    }

    // Called before the server starts by the test that needs a map. Schematic 121 turns 3000 of
    // type 2268 into 20 of type 3645 every 1800 s, which the expected daily output is worked out
    // from, and the planet's last column, 4, gives the name Jita IV.
    void write_universe() {
        ASSERT_TRUE(write_pi_star_map(
            "INSERT INTO systems VALUES (30000142, 'Jita', 0.9);"
            "INSERT INTO planets VALUES (40000001, 30000142, 2016, 4);"
            "INSERT INTO type_info VALUES (2268, 'Aqueous Liquids'), (3645, 'Water');"
            "INSERT INTO pi_schematics VALUES (121, 'Water', 1800, 3645, 20);"
            "INSERT INTO pi_inputs VALUES (121, 2268, 3000);"
            "INSERT INTO pi_pins VALUES (121, 2473, 'Barren Basic Industry Facility');"));
    }

    // Asks a second process of the same binary for the log, on the server's own home and config
    // folder, so the text can be read while the server is still running.
    std::string log_text() const {
        ChildProcess log({VANTREL_BINARY, "log", "2000"},
                         {{"VANTREL_HOME", home_.home().string()}, {"XDG_CONFIG_HOME", home_.config_home().string()}});
        log.wait(20s);
        return log.out();
    }

    // Serves until the log holds `line`, or until a busy machine has had well
    // over the first run's 95 s to get there (ctest's own limit is 300 s);
    // gives the log.
    std::string serve_until(std::string_view line) {
        // The empty optional takes VANTREL_NO_JOBS out of the child's environment, since with it
        // set pi-sync would not run. The two base addresses turn the job's requests to the fakes.
        ServedProgram server(VANTREL_BINARY, home_.home(), home_.config_home(),
                             {{"VANTREL_NO_JOBS", std::nullopt},
                              {"VANTREL_ESI_BASE", esi_.base_url()},
                              {"VANTREL_FUZZWORK_BASE", fuzzwork_.base_url()},
                              {"EVE_CONTACT", "pilot@example.com"}});
        EXPECT_TRUE(server.ready()) << server.failure();
        // ASSERT macros need a function returning void, so a server that didn't start is recorded
        // with EXPECT and an empty log goes back, in which the caller's search then fails.
        if (!server.ready()) return {};
        const auto until = std::chrono::steady_clock::now() + 200s;
        std::string log = log_text();
        // The log is read again after each pause, so the text returned is the one last searched,
        // also when the time runs out.
        while (log.find(line) == std::string::npos && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(500ms);
            log = log_text();
        }
        // The server has ended before the log is returned, so the caller reads the database with
        // no job still writing to it.
        EXPECT_EQ(server.stop(), 0);
        return log;
    }

};

TEST_F(PiSyncServe, TheJobStoresTheColoniesAndWarnsOfAPilotItCantRead) {
    write_universe();
    constexpr std::string_view kWarn =
        "WARN vantrel::sync: pi-sync: Ben Pilot: not read, press Update on EVE for them on EVE access.";
    const std::string log = serve_until(kWarn);
    ASSERT_NE(log.find(kWarn), std::string::npos) << log;
    // The PI scan (85 s in) reads Ben's skills; the colony check asks nothing of him.
    for (const auto& r : esi_.requests())
        if (r.path.find(std::to_string(kBen)) != std::string::npos) EXPECT_EQ(r.path.find("/planets"), std::string::npos) << r.path;

    // read_at is the run's own time; everything around it is fixed.
    auto stored = [](std::string_view key) {
        // Both layers of the answer must hold before the text is taken out. A missing value gives
        // an empty string, which then fails the comparison instead of being dereferenced.
        auto text = core::setting_text(core::db_path(), key);
        EXPECT_TRUE(text && *text) << key;
        std::string s = text && *text ? **text : std::string();
        const size_t at = s.find(R"("read_at":)");
        if (at == std::string::npos) return s;
        const size_t from = at + std::string_view(R"("read_at":)").size();
        // The number ends at a comma or a closing brace, because read_at is followed by another
        // key in one text and is last in the other. So "read_at":1750000000.5,"toasted" becomes
        // "read_at":T,"toasted".
        const size_t to = s.find_first_of(",}", from);
        EXPECT_GT(std::stod(s.substr(from, to - from)), 1.7e9) << s;
        return s.replace(from, to - from, "T");
    };
    // 4070908800 is 2099-01-01T00:00:00Z in Unix seconds, the one extractor's expiry, so the first
    // and last stop agree. Ben has no entry at all.
    EXPECT_EQ(stored(app::kPiRestartStateKey),
              R"({"colonies":[{"character_id":90000001,"extractors":1,"first_stop":4070908800.0,"last_stop":4070908800.0,)"
              R"("pilot":"Ana Pilot","planet":"Jita IV","planet_id":40000001}],"read_at":T,"toasted":{}})");
    // The extractor brings 3000 per 1800 s, enough for one of the two factories. A day has 86400 /
    // 1800 = 48 cycles of 20 units, which gives 960 and not 1920.
    EXPECT_EQ(stored(app::kPiColonyStateKey),
              R"({"colonies":[{"character_id":90000001,"factories":[[121,2]],"heads":[[2268,1]],"per_day":960.0,)"
              R"("planet_id":40000001,"product":3645,"running":true}],"read_at":T})");

    auto db = core::open_db(core::db_path());
    ASSERT_TRUE(db);
    auto st = db->prepare("SELECT date, character_id, planet_id, product_id, units FROM pi_daily");
    ASSERT_TRUE(st);
    // The step must yield a row before any column is read. The second step at the end must yield
    // none, so the run stored one daily row for the one colony.
    ASSERT_TRUE(*st->step());
    EXPECT_EQ(st->col_text(0), domain::today_utc_date());
    EXPECT_EQ(st->col_int(1), kAna);
    EXPECT_EQ(st->col_int(3), 3645);
    EXPECT_EQ(st->col_double(4), 960);
    EXPECT_FALSE(*st->step());
}

TEST_F(PiSyncServe, WithoutTheStarMapTheJobSaysSo) {
    constexpr std::string_view kWarn = "WARN vantrel::sync: pi-sync: The star map isn't downloaded yet.";
    const std::string log = serve_until(kWarn);
    EXPECT_NE(log.find(kWarn), std::string::npos) << log;
    // Ana could have been read, so the empty list shows that the job stops at the missing map
    // before it asks ESI for her planets.
    EXPECT_TRUE(esi_.requests_to("GET", fmt::format("/characters/{}/planets", kAna)).empty());
}

}  // namespace
}  // namespace vantrel::test
