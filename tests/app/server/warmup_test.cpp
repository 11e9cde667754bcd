/*
 * Runs the startup warm-up against a fake star map site and checks what it leaves behind: the
 * status text, the lookups built and the log lines. The fixture fills the lookup slots with
 * builders that append to one shared list, so the list shows which ran and in what order. One test
 * makes the download fail and expects no lookup and no timing line. The other serves a small star
 * map, then runs the task again with that map in place.
 */
#include "app/server/warmup.hpp"

#include "app/bin/wiring.hpp"
#include "app/server/server_state.hpp"
#include "app/starmap/star_map.hpp"
#include "core/storage/config.hpp"
#include "tests/support/sde_site.hpp"
#include "tests/support/sde_update_env.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace vantrel::app {
namespace {

using test::FakeReply;
using test::kSmallSdeBuild;
using Texts = std::vector<std::string>;

// SetUp pairs these slots by index with its names array, so the two must keep the same order and
// length.
constexpr WarmupLookup kSlots[] = {WarmupLookup::MarketTypes, WarmupLookup::Systems, WarmupLookup::RouteGraph,
                                   WarmupLookup::FittingData};

// Fills the lookup slots with builders that note their name (the route graph's
// one throws); they are emptied again at the end.
class StartupWarmup : public ::testing::Test {
protected:
    test::SdeUpdateEnv sde;
    Texts built;

    void SetUp() override {
        const char* names[] = {"market types", "systems", "route graph", "fitting data"};
        for (size_t i = 0; i < std::size(kSlots); ++i)
            set_warmup_lookup(kSlots[i], [this, name = std::string(names[i])] {
                // The name is noted before the throw, so the failing builder still shows up in
                // built.
                built.push_back(name);
                if (name == "route graph") throw std::runtime_error("no gates");
            });
        set_status_string("");
    }
    // The builders hold this, so they must not stay in the process-wide slots once the fixture is
    // gone.
    void TearDown() override {
        for (WarmupLookup slot : kSlots) set_warmup_lookup(slot, {});
    }

    Texts lines_starting(std::string_view prefix) const {
        Texts out;
        for (const std::string& l : sde.env.log_lines())
            if (l.starts_with(prefix)) out.push_back(l);
        return out;
    }
};

TEST_F(StartupWarmup, WithoutAStarMapItEndsWithTheDownloadsError) {
    struct Case {
        std::string name;
        std::string contact;
        std::string want;
    };
    const Case cases[] = {
        {"no contact", "", std::string(core::kContactProblemText)},
        {"a site answering 503", "pilot@example.com",
         core::sde_failed_text(fmt::format("HTTP status 503 for {}", sde.pointer_url()))},
    };
    sde.site.set_fallback([](const test::FakeRequest&) { return FakeReply::text(503, "busy"); });
    for (const Case& c : cases) {
        sde.env.set_contact(c.contact);
        sde.env.clear_log();
        startup_warmup_task();
        EXPECT_EQ(status_text(), c.want) << c.name;
        // The list is not cleared between the cases, because it has to stay empty through both.
        EXPECT_EQ(built, Texts{}) << c.name;
        EXPECT_EQ(lines_starting("INFO vantrel::timing"), Texts{}) << c.name;
    }
}

TEST_F(StartupWarmup, WithAStarMapTheLookupsAreBuiltInOrderAndTimed) {
    // Only the first round sets up the site. The second starts with the star map the first one
    // installed and must end with the same status, lookups and log lines.
    for (bool first_install : {true, false}) {
        if (first_install) test::serve_sde_site(sde.site, kSmallSdeBuild, test::small_sde_bytes());
        built.clear();
        sde.env.clear_log();
        startup_warmup_task();
        EXPECT_EQ(status_text(), star_map_ready_text(kSmallSdeBuild));
        EXPECT_TRUE(std::filesystem::exists(sde.universe_db()));
        EXPECT_EQ(built, (Texts{"market types", "systems", "route graph", "fitting data"}))
            << "a lookup that fails doesn't stop the others";
        EXPECT_EQ(lines_starting("WARN vantrel: "), Texts{"WARN vantrel: warm-up lookup failed: no gates"});
        const Texts timing = lines_starting("INFO vantrel::timing");
        ASSERT_EQ(timing.size(), 1u);
        // The duration differs from run to run, so the pattern fixes only the wording and a whole
        // number of milliseconds.
        EXPECT_TRUE(std::regex_match(timing[0], std::regex(R"(INFO vantrel::timing: warm-up \d+ ms)"))) << timing[0];
    }
}

}  // namespace
}  // namespace vantrel::app
