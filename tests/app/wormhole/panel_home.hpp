// A test home for the system panel: a fresh home with ESI, zKillboard and
// Fuzzwork on loopback fakes, the chain, ESI and gank watch clocks standing at
// kT (the chain clock moves with `now`), no tracker state, scan watch rows,
// star map or Library until a test makes them, and a small star map around
// J125227 (a C2 with statics B274 and O477) to install.
#pragma once
#include "app/gankwatch/zkill_client.hpp"
#include "app/readmodel/prices.hpp"
#include "app/scanwatch/scan_snapshot.hpp"
#include "app/wormhole/chain_clock.hpp"
#include "app/wormhole/library_links.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/storage/config.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/gank_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace vantrel::test {

class PanelHome : public ::testing::Test {
protected:
    static constexpr double kT = 1'750'000'000;       // 2025-06-15T15:06:40Z
    static constexpr int64_t kHere = 31000356;        // "J125227", C2, Pulsar, statics B274 and O477
    static constexpr int64_t kDeep = 31000881;        // "J114342", C3
    static constexpr int64_t kPerimeter = 30000144;   // high-sec, a gate from Jita
    static constexpr int64_t kJita = 30000142;
    static constexpr int64_t kAmarr = 30002187;       // no gate to the others: no route
    static constexpr int64_t kRifter = 587, kCapsule = 670;

    HttpFake esi, zkill, fuzzwork;
    EsiTempHome env{esi.base_url()};
    FakeGankClock gank_clock{kT};
    double now = kT;
    std::map<int64_t, std::string> esi_names;   // what ESI's names route knows

    void SetUp() override {
        env.home().set_env(std::string(app::kZkillSiteBaseVar), zkill.base_url() + "/zkb");
        env.home().set_env(std::string(app::kFuzzworkBaseVar), fuzzwork.base_url());
        core::reset_config_for_tests();
        app::reset_zkill_backoff_for_tests();
        app::reset_prices_for_tests();
        previous_limit_ = app::set_zkill_attempt_timeout_for_tests(GankTestEnv::kAttemptLimit);
        env.clock.set_now(kT);
        previous_clock_ = app::set_chain_clock([this] { return now; });
        previous_library_ = app::set_library_links({});
        app::reset_universe_map_for_tests();
        app::reset_live_state_for_tests();
        app::reset_scan_watch_snapshot_for_tests();
        esi.on("POST", "/universe/names", [this](const FakeRequest& r) { return names_reply(r); });
    }
    void TearDown() override {
        app::reset_scan_watch_snapshot_for_tests();
        app::reset_live_state_for_tests();
        app::reset_universe_map_for_tests();
        app::set_library_links(previous_library_);
        app::set_chain_clock(previous_clock_);
        (void)app::set_zkill_attempt_timeout_for_tests(previous_limit_);
        app::reset_zkill_backoff_for_tests();
        app::reset_prices_for_tests();
    }

    // B274 leads to high-sec, O477 to a C3, K162 is the exit side of any hole.
    static MapFixture map_fixture() {
        return MapFixture()
            .wormhole(kHere, 2, "J125227")
            .wormhole(kDeep, 3, "J114342")
            .high_sec(kPerimeter, "Perimeter")
            .high_sec(kJita, "Jita")
            .high_sec(kAmarr, "Amarr")
            .gate(kPerimeter, kJita)
            .wh_type({"B274", 30583, 7, 960.0, 2e9, 3e8})
            .wh_type({"O477", 30584, 3, 960.0, 2e9, 3e8})
            .wh_type({"K162", 30579, std::nullopt, 960.0, 2e9, 3e8});
    }
    // The star map, with more universe.db rows (type_info, space_types) after it.
    static void install_map(std::string_view more_rows = "") {
        app::reset_universe_map_for_tests();
        write_installed_universe(map_fixture().sql() + std::string(more_rows));
        ASSERT_TRUE(app::load_universe_map());
    }

    // A tracked pilot whose last reading is in `system` aboard `ship`.
    static void pilot(int64_t id, std::string name, int64_t system, int64_t ship) {
        app::LiveStateGuard live;
        app::LiveState& s = live.get() ? *live.get() : live.create({});
        s.pilots[id] = app::PilotLive{std::move(name), "", domain::wormhole::PilotLocation{kT, system, ship, false}, true};
    }

    // zKillboard's list of a system's kills, as the panel asks for it.
    static std::string kills_path(int64_t system) { return fmt::format("/zkb/api/systemID/{}/", system); }
    size_t kill_requests(int64_t system) const { return zkill.count("GET", kills_path(system)); }

private:
    FakeReply names_reply(const FakeRequest& r) {
        boost::json::array out;
        const boost::json::value ids = boost::json::parse(r.body);
        for (const auto& v : ids.as_array()) {
            const int64_t id = v.to_number<int64_t>();
            if (auto it = esi_names.find(id); it != esi_names.end())
                out.push_back(boost::json::object{{"category", "corporation"}, {"id", id}, {"name", it->second}});
        }
        return FakeReply::json(200, boost::json::serialize(out));
    }

    std::function<double()> previous_clock_;
    app::LibraryLinks previous_library_;
    std::chrono::milliseconds previous_limit_{};
};

}  // namespace vantrel::test
