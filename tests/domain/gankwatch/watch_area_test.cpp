/*
 * Checks how a centre name, a jump range and an alert range become a watch area on a small
 * hand-built gate map. neighbourhood() builds the map and settings() the configuration;
 * watch_area_on() turns both into an area, an alert map, regions, a name and a key, or into an
 * error with a text for the user. Its last argument is a callback that supplies the home system
 * when the centre is blank, so tests that type a centre can pass nullptr.
 */
#include "domain/gankwatch/watch_area.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace vantrel::domain {
namespace {

namespace wh = wormhole;

// Hub (0.9) with a line Hub-Near-Mid-Far, a low-sec Gap beyond Hub leading to
// Over (high-sec, region 2), and Lone (high-sec, no gates). Near and Over share
// region 2 with Mid; Hub and Far are in region 1.
wh::UniverseMap neighbourhood() {
    auto sys = [](int64_t id, std::string name, int64_t region, double security) {
        return wh::MapSystem{id, std::move(name), 20000001, region, "", security, std::nullopt};
    };
    // Mid at 0.45 ends up in the watched area while Gap at 0.4 does not, so these two values mark
    // both sides of the high-sec boundary.
    std::vector<wh::MapSystem> systems = {
        sys(1, "Hub", 1, 0.9),  sys(2, "Near", 2, 0.5), sys(3, "Mid", 2, 0.45), sys(4, "Far", 1, 0.8),
        sys(5, "Gap", 3, 0.4),  sys(6, "Over", 2, 0.7), sys(7, "Lone", 1, 1.0),  sys(8, "Low Start", 3, 0.2),
    };
    const std::vector<std::pair<int64_t, int64_t>> gates = {{1, 2}, {2, 3}, {3, 4}, {1, 5}, {5, 6}, {8, 1}};
    return wh::build_universe_map(std::move(systems), gates, {});
}

// Neither overload's input has an order a test may rely on, so both are put in order before
// comparing.
std::vector<int64_t> sorted(const IdSet& ids) {
    std::vector<int64_t> out(ids.begin(), ids.end());
    std::ranges::sort(out);
    return out;
}

std::map<int64_t, int32_t> sorted(const std::unordered_map<int64_t, int32_t>& m) { return {m.begin(), m.end()}; }

Cfg settings(std::string center, int32_t jumps, int32_t alert_jumps) {
    Cfg c;
    c.center = std::move(center);
    c.jumps = jumps;
    c.alert_jumps = alert_jumps;
    return c;
}

TEST(WatchArea, FindsTheCentreAndKeepsHighSecuritySystemsWithinRange) {
    const wh::UniverseMap map = neighbourhood();
    struct Case {
        Cfg cfg;
        std::vector<int64_t> area;
        std::map<int64_t, int32_t> alert;
        std::vector<int64_t> regions;
        std::string key;
        int32_t jumps;
    };
    // The key is built from the centre's id, the clamped jumps and the days. Jumps are held to
    // 0..30: 45 becomes 30 and -3 becomes 0. An alert range of 0 gives an empty map, without even
    // the centre. A low-sec centre is left out of its own area and alert map, but distances still
    // start from it, so Hub is at 1 from Low Start.
    const Case cases[] = {
        // Typed with spaces and in other case; Over counts through the low-sec gate.
        {settings("  hUB \t", 2, 3), {1, 2, 3, 6}, {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {6, 2}}, {1, 2}, "v2:1:2:30", 2},
        {settings("Hub", 45, 25), {1, 2, 3, 4, 6}, {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {6, 2}}, {1, 2}, "v2:1:30:30", 30},
        {settings("Hub", -3, 0), {1}, {}, {1}, "v2:1:0:30", 0},
        {settings("Low Start", -3, 1), {}, {{1, 1}}, {}, "v2:8:0:30", 0},
        {settings("Lone", 5, 5), {7}, {{7, 0}}, {1}, "v2:7:5:30", 5},
    };
    for (const Case& c : cases) {
        auto got = watch_area_on(map, c.cfg, nullptr);
        ASSERT_TRUE(got) << c.cfg.center;
        EXPECT_EQ(sorted(got->area), c.area) << c.cfg.center;
        EXPECT_EQ(sorted(got->alert), c.alert) << c.cfg.center;
        EXPECT_EQ(got->regions, c.regions) << c.cfg.center;
        EXPECT_EQ(got->key, c.key) << c.cfg.center;
        EXPECT_EQ(got->jumps, c.jumps) << c.cfg.center;
    }
    // Ten is the most an alert reaches: a line of 12 jumps shows it.
    std::vector<wh::MapSystem> line;
    std::vector<std::pair<int64_t, int64_t>> gates;
    for (int64_t id = 1; id <= 13; ++id) {
        line.push_back({id, "L" + std::to_string(id), 1, 1, "", 0.9, std::nullopt});
        if (id > 1) gates.emplace_back(id - 1, id);
    }
    auto far = watch_area_on(wh::build_universe_map(line, gates, {}), settings("L1", 0, 25), nullptr);
    ASSERT_TRUE(far);
    // Ids 1 to 11 lie 0 to 10 jumps from L1, which makes 11 entries. L12 and L13 stay out although
    // 25 jumps were asked for.
    EXPECT_EQ(far->alert.size(), 11u);
    EXPECT_EQ(far->alert.at(11), 10);
}

TEST(WatchArea, TheKeyKeepsDaysAsStoredAndTheNameAsTheMapSpellsIt) {
    Cfg cfg = settings("far", 1, 1);
    // Zero days goes into the key unchanged, whereas a jump count is clamped before it is written
    // there.
    cfg.days = 0;
    auto got = watch_area_on(neighbourhood(), cfg, nullptr);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->key, "v2:4:1:0");
    EXPECT_EQ(got->name, "Far");
}

TEST(WatchArea, ABlankCentreIsTheHomeSystem) {
    const wh::UniverseMap map = neighbourhood();
    int asked = 0;
    // Makes a callback that answers with the given id and counts its calls. The counter is held by
    // reference, so it has to outlive the callbacks.
    auto home = [&](std::optional<int64_t> id) {
        return [&asked, id] {
            ++asked;
            return id;
        };
    };
    auto at_home = watch_area_on(map, settings(" ", 1, 1), home(4));
    ASSERT_TRUE(at_home);
    EXPECT_EQ(at_home->name, "Far");
    EXPECT_EQ(asked, 1);

    // A typed centre never asks for the home.
    ASSERT_TRUE(watch_area_on(map, settings("Hub", 1, 1), home(4)));
    EXPECT_EQ(asked, 1);

    struct Case {
        std::string center;
        std::optional<int64_t> home;
        std::string want;
    };
    // A typed name must match a whole system name: Hu does not find Hub. An unknown name is an
    // error even when a valid home exists, as in the Jita row with home 1, and the message quotes
    // it trimmed.
    const Case failures[] = {
        {"", std::nullopt, std::string(kNoHomeText)},
        {"", 99, std::string(kNoHomeText)},   // a home the map doesn't know
        {"  Jita ", 1, "No system called Jita."},
        {"Hu", std::nullopt, "No system called Hu."},
    };
    for (const Case& c : failures) {
        auto got = watch_area_on(map, settings(c.center, 1, 1), home(c.home));
        ASSERT_FALSE(got) << c.center;
        EXPECT_EQ(got.error().text, c.want) << c.center;
    }
}

}  // namespace
}  // namespace vantrel::domain
