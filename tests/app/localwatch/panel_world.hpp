// Where the gank-watch screen's Local watch parts read from, for their tests:
// the watch world (a fresh home, the desk's clocks at 1,700,000,000), a star
// map installed as universe.db with two null-sec systems, a high-sec one and a
// wormhole, pilots in the characters file, and the live locations that place
// them. Header-only.
#pragma once
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "tests/app/localwatch/watch_world.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <cstdint>
#include <string>

namespace vantrel::test {

inline constexpr int64_t kNullA = 30000001, kNullB = 30000002, kHighSec = 30000003, kWormhole = 31000001;

struct PanelWorld {
    WatchWorld world;

    PanelWorld() {
        app::reset_live_state_for_tests();
        app::reset_universe_map_for_tests();
    }
    ~PanelWorld() {
        app::reset_live_state_for_tests();
        app::reset_universe_map_for_tests();
    }
    PanelWorld(const PanelWorld&) = delete;
    PanelWorld& operator=(const PanelWorld&) = delete;

    // X-7OMU (-0.3) and 9-VO0Q (0.0) in null-sec, Jita in high-sec, J123450.
    void install_map() {
        write_installed_universe(MapFixture()
                                     .null_sec(kNullA, "X-7OMU")
                                     .system(kNullB, 0.0, std::nullopt, "9-VO0Q")
                                     .high_sec(kHighSec, "Jita")
                                     .wormhole(kWormhole, 3, "J123450")
                                     .sql());
        app::reset_universe_map_for_tests();
    }
    // A stored pilot (written at once), online in `system` when given.
    void pilot(int64_t id, std::string name, std::optional<int64_t> system = std::nullopt) {
        world.pilots.add(id, std::move(name), {});
        world.pilots.save();
        if (system) place(id, *system);
    }
    static void place(int64_t id, int64_t system) {
        app::LiveStateGuard state;
        app::PilotLive& p = state.create({}).pilots[id];
        p.online = true;
        p.location = domain::wormhole::PilotLocation{1'700'000'000, system, 0, false};
    }
};

}  // namespace vantrel::test
