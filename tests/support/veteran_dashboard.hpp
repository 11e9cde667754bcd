// A fixture base for browser tests over the long-time player's world: the
// universe and her market archive written, ESI and Fuzzwork answering for her
// and her alts from loopback fakes, her pilots saved and the players online
// shown, with room for the served dashboard and its browser (see
// browsed_dashboard.hpp) and the pages' stepping clock.
#pragma once
#include "app/market/market_state.hpp"
#include "app/market/order_book_store.hpp"
#include "tests/app/sync/sync_env.hpp"
#include "tests/support/fake_page_clock.hpp"
#include "tests/support/headless_browser.hpp"
#include "tests/support/layout_check.hpp"
#include "tests/support/market_universe.hpp"
#include "tests/support/served_router.hpp"
#include "tests/support/veteran_pilot.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <optional>

namespace vantrel::test {

class VeteranDashboardTest : public ::testing::Test, protected SyncEnv {
protected:
    SteppingPageClock page_clock;
    std::optional<ServedRouter> site;
    std::optional<HeadlessBrowser> browser;

    void SetUp() override {
        write_market_universe();
        veteran::write_archive();
        veteran::serve_world(esi, fuzzwork, static_cast<double>(std::time(nullptr)));
        veteran::save_pilots();
        show_players_online();
    }
    void TearDown() override {
        browser.reset();
        site.reset();
        app::reset_market_state_for_tests();
        // The order books her screens read stay in the process's store for
        // minutes; a test run after this one in the same process reads its own.
        for (int64_t key : app::order_book_store().keys()) app::order_book_store().book_put(key, nullptr);
    }
};

}  // namespace vantrel::test
