// A pilot the Local watch can read, for the pilot read, Local check and bench
// tests: a stored pilot placed by the live locations in a null-sec system of an
// installed universe map, its settings file with a saved Local window under a
// LOCALAPPDATA of the test home, and its client's picture with a synthetic
// Local drawn at that place, all on a WatchWorld. Header-only.
#pragma once
#include "app/localwatch/local_watcher.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "synth/local_window.hpp"
#include "tests/app/localwatch/watch_world.hpp"
#include "tests/support/eve_settings_file.hpp"
#include "tests/support/installed_universe.hpp"
#include "tests/support/picture_paint.hpp"
#include "tests/support/wormhole_fixture.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::test {

inline constexpr uint64_t kAnn = 90000001, kBea = 90000002;
inline constexpr X11Window kAnnWindow = 0x100, kBeaWindow = 0x200;
inline constexpr int64_t kNull = 30000001, kOtherNull = 30000002, kLow = 30000003, kHigh = 30000004,
                         kBorder = 30000005, kWormhole = 31000001;
inline constexpr uint32_t kLocalLeft = 100, kLocalTop = 80;
inline constexpr Rgb kDesktop = {5, 6, 7};

class PilotReadWorld {
public:
    // The client area's size: the game's area the saved place refers to.
    explicit PilotReadWorld(uint32_t client_width = 1000, uint32_t client_height = 700)
        : client_width_(client_width), client_height_(client_height) {
        world.pilots.add(static_cast<int64_t>(kAnn), "Ann Pilot", {});
        world.pilots.add(static_cast<int64_t>(kBea), "Bea Pilot", {});
        world.pilots.save();
        world.env.home().set_env("LOCALAPPDATA", local_app_data().string());
        app::reset_universe_map_for_tests();
        write_installed_universe(MapFixture()
                                     .null_sec(kNull, "X-7OMU")
                                     .null_sec(kOtherNull, "Y-2ANO")
                                     .system(kLow, 0.05, std::nullopt, "Oijanen")
                                     .high_sec(kHigh, "Jita")
                                     .null_sec(kBorder, "Aunia")
                                     .gate(kBorder, kHigh)
                                     .gate(kNull, kOtherNull)
                                     .wormhole(kWormhole, 3, "J100001")
                                     .sql());
        app::reset_live_state_for_tests();
        place(kAnn, kNull);
        place(kBea, kNull);
        // No text recognition in these tests: the own-row workers and alarm workers read nothing.
        app::set_text_recogniser(app::TextRecogniser{[](std::span<const uint8_t>, int, int)
                                                         -> Result<std::vector<app::RecognisedWord>> {
            return std::vector<app::RecognisedWord>{};
        }});
    }
    ~PilotReadWorld() {
        world.join_workers();
        app::reset_live_state_for_tests();
        app::reset_universe_map_for_tests();
    }

    std::filesystem::path local_app_data() { return world.env.home().root() / "AppData" / "Local"; }

    static void place(uint64_t pilot, int64_t system) {
        app::LiveStateGuard state;
        app::PilotLive& p = state.create({}).pilots[static_cast<int64_t>(pilot)];
        p.online = true;
        p.location = app::PilotLocation{1'700'000'000, system, 0, false};
    }
    static void unplace(uint64_t pilot) {
        app::LiveStateGuard state;
        state.create({}).pilots.erase(static_cast<int64_t>(pilot));
    }

    // The Local window with these members, at scale 1.0, tall enough for them
    // all with room below unless a height is given.
    static synth::DrawnLocal local_window(const std::vector<synth::Member>& members, uint32_t height = 0) {
        synth::LocalWindowSpec spec;
        spec.scale = 1.0;
        spec.members = members;
        spec.height = height ? height : 40 + 22 * static_cast<uint32_t>(members.size()) + 40;
        return synth::draw_local_window(spec);
    }
    static std::vector<synth::Member> members(size_t blue, size_t red = 0, size_t neutral = 0, uint32_t seed = 7) {
        const auto names = synth::pilot_names(blue + red + neutral, seed);
        std::vector<synth::Member> out;
        for (size_t i = 0; i < names.size(); ++i)
            out.push_back({names[i], i < blue ? synth::MarkKind::blue
                                     : i < blue + red ? synth::MarkKind::red
                                                      : synth::MarkKind::grey});
        return out;
    }

    // The settings file saving Local at its place, the client area's size as the game's area.
    void save_local(const synth::DrawnLocal& drawn, bool minimized = false, uint64_t pilot = kAnn) {
        save_settings(SavedLocalFixture{{kLocalLeft, kLocalTop, drawn.picture.width, drawn.picture.height,
                                         client_width_, client_height_},
                                        drawn.picture.width - drawn.divider_x, minimized},
                      pilot);
    }
    void save_settings(const SavedLocalFixture& f, uint64_t pilot = kAnn) {
        const auto path = write_char_settings(local_app_data(), static_cast<int64_t>(pilot),
                                              encode_settings_file(local_settings_tree(f)));
        // A new modification time for every save, as the game's own writes give.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(++saves_));
    }

    // The client shows the desktop's colour with the Local window at its place.
    void show(const synth::DrawnLocal& drawn, X11Window window = kAnnWindow) {
        world.set_client_picture(window, client_picture(drawn));
    }
    Picture client_picture(const synth::DrawnLocal& drawn) const {
        Picture client = filled_picture(client_width_, client_height_, kDesktop);
        for (uint32_t y = 0; y < drawn.picture.height && kLocalTop + y < client_height_; ++y)
            for (uint32_t x = 0; x < drawn.picture.width && kLocalLeft + x < client_width_; ++x)
                for (int c = 0; c < 3; ++c)
                    client.pixels[client.offset(kLocalLeft + x, kLocalTop + y) + c] =
                        drawn.picture.pixels[drawn.picture.offset(x, y) + c];
        return client;
    }
    // The client shows no Local where it was saved.
    void show_nothing(X11Window window = kAnnWindow) {
        world.set_client_picture(window, filled_picture(client_width_, client_height_, kDesktop));
    }

    // Saves and shows the window.
    void put_local(const synth::DrawnLocal& drawn, bool minimized = false) {
        save_local(drawn, minimized);
        show(drawn);
    }

    WatchWorld world;

private:
    uint32_t client_width_, client_height_;
    int saves_ = 0;
};

}  // namespace vantrel::test
