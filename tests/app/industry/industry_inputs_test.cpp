/*
 * Checks where the industry code takes its home system from and what invention receives after a
 * scan. The fixture seeds two stations in a temporary home, and the tests add jobs, settings and a
 * canned scan in steps, asking again after each one. The scan goes through the real worker and its
 * shared state, so each helper that starts one waits for it to end.
 */
#include "app/industry/industry_inputs.hpp"

#include "app/industry/industry_state.hpp"
#include "app/server/workers.hpp"
#include "core/db/db.hpp"
#include "core/db/settings.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/temp_home.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace vantrel::app {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;

class IndustryInputs : public ::testing::Test {
protected:
    // Built before the constructor body opens the universe database, and destroyed only after the
    // destructor body has waited for the workers.
    test::TempHome home;

    IndustryInputs() {
        reset_industry_state_for_tests();
        auto conn = MUST(core::open_universe_db(core::universe_db_path()));
        MUST(conn.exec("INSERT INTO npc_stations VALUES (60003760, 30000142, 1000035, 'Plant', 0.5, 0.05, 1, 1),"
                       "(60008494, 30002187, 1000086, 'Academy', 0.5, 0.05, 1, 1)"));
    }
    // The wait comes before the reset, since a worker still running could store its result into
    // the state that was just cleared.
    ~IndustryInputs() override {
        set_industry_scan_work({});
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
        reset_industry_state_for_tests();
    }
    static void settings(std::string_view text) { MUST(core::setting_set(core::db_path(), "industry", json::parse(text))); }
    // The start time is bound once and used for both dates, so a job ends the moment it starts and
    // only the order of starts matters between jobs.
    static void job(int64_t facility, std::string_view started, int activity = 1) {
        auto db = MUST(core::open_db(core::db_path()));
        auto st = MUST(db.prepare("INSERT INTO industry_jobs (character_id, activity, blueprint_type_id, runs, units, "
                                  "facility_id, start_date, end_date, status) VALUES (1, ?1, 691, 1, 1, ?2, ?3, ?3, 'x')"));
        st.bind(1, int64_t{activity}).bind(2, facility).bind(3, started);
        MUST(st.run());
    }
    static void scanned(int64_t home_system, double cost_index) {
        set_industry_scan_work([=] {
            IndustryScan s;
            s.home_system = home_system;
            s.cost_index = cost_index;
            s.materials_hub = 60008494;
            s.fee_rate = 0.08;
            s.facility_tax = 0.01;
            s.structure = {0.99, 0.8, 0.97};
            s.pilots.push_back(ScanPilot{.name = "Ann", .skills = {{3380, 5}}});
            return std::expected<IndustryScan, std::string>(std::move(s));
        });
        // Starting the worker only launches the scan. The join makes its result visible before the
        // helper returns, and without it the checks that follow would race with the thread.
        ASSERT_TRUE(ensure_industry_worker().has_value());
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + 10s);
    }
};

TEST_F(IndustryInputs, TheHomeSystemComesFromTheSettingThenTheScanThenTheLatestJob) {
    EXPECT_FALSE(industry_home_system().has_value()) << "nothing known";

    job(60008494, "2026-01-01T00:00:00Z");
    job(60003760, "2026-01-02T00:00:00Z");
    job(60008494, "2026-01-03T00:00:00Z", 3);   // research: not a build
    // The job of January 2 wins because the later one has activity 3. Its station 60003760 is then
    // looked up in the seeded rows, giving system 30000142.
    EXPECT_EQ(industry_home_system(), 30000142) << "the later start";

    scanned(30000144, 0.01);
    EXPECT_EQ(industry_home_system(), 30000144) << "the scan's build system before the jobs";

    settings(R"({"home":1000000000002})");   // a structure no lookup can place
    // A configured home that can't be placed doesn't end the search: the scan's system is still
    // used.
    EXPECT_EQ(industry_home_system(), 30000144);

    settings(R"({"home":60008494})");
    EXPECT_EQ(industry_home_system(), 30002187) << "the configured station wins over the scan";
}

TEST_F(IndustryInputs, InventionGetsACopyOfTheLastScanWithTheShareReadNow) {
    EXPECT_FALSE(invention_inputs().has_value()) << "no scan yet";
    settings(R"({"share_pct":25})");
    scanned(30000142, 0.03);
    // Both settings change after the scan ended. The share follows the new value, 40 percent read
    // as 0.4, while the hub stays the one stored with the scan.
    settings(R"({"share_pct":40,"buy_hub":60003760})");
    auto in = invention_inputs();
    ASSERT_TRUE(in.has_value());
    ASSERT_EQ(in->pilots.size(), 1u);
    EXPECT_EQ(in->pilots[0].name, "Ann");
    EXPECT_EQ(in->pilots[0].skills, (std::unordered_map<int64_t, int64_t>{{3380, 5}}));
    EXPECT_EQ(in->home_system, 30000142);
    EXPECT_DOUBLE_EQ(in->cost_index, 0.03);
    EXPECT_EQ(in->materials_hub, 60008494) << "the scan's hub, not the setting changed since";
    EXPECT_DOUBLE_EQ(in->fee_rate, 0.08);
    EXPECT_DOUBLE_EQ(in->facility_tax, 0.01);
    EXPECT_EQ(in->structure, (domain::StructureFactors{0.99, 0.8, 0.97}));
    EXPECT_DOUBLE_EQ(in->share, 0.4);
}

}  // namespace
}  // namespace vantrel::app
