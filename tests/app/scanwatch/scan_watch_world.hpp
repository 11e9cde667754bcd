// The scan watch's surroundings for its tests: the Local watch tests' world
// (a fresh home, the desk scripted: clients, their pictures, both clocks and
// the pauses), one stored pilot whose client shows its scanner windows at the
// places its settings file saves, the live location of that pilot set by the
// test, and the watch's work scripted and recorded: what the two readers give
// and what reached the chain map's stores. Header-only.
#pragma once
#include "app/scanwatch/scan_snapshot.hpp"
#include "app/scanwatch/scanner_watch.hpp"
#include "app/wormhole/live_state.hpp"
#include "tests/app/localwatch/watch_world.hpp"
#include "tests/support/eve_settings_file.hpp"
#include "tests/support/picture_paint.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

using app::Site;

inline constexpr int64_t kScanPilot = 91000001;
inline constexpr X11Window kScanWindow = 0x300;
inline constexpr int64_t kHomeSystem = 31000001, kNextSystem = 31000002;

// Where the game saved the two scanners, in a 1600 × 1200 canvas; the client is 800 × 600.
struct ScannerPlaces {
    std::optional<std::vector<int64_t>> probe = std::vector<int64_t>{200, 100, 600, 800, 1600, 1200};
    std::optional<std::vector<int64_t>> dscan = std::vector<int64_t>{900, 100, 600, 800, 1600, 1200};
};

struct AppliedScan {
    int64_t system_id = 0;
    std::vector<Site> signatures;
    bool complete = false;
    bool operator==(const AppliedScan&) const = default;
};

struct SavedScan {
    int64_t system_id = 0, character_id = 0;
    app::DscanReading scan;
    std::optional<int64_t> previous_id;
    bool operator==(const SavedScan&) const = default;
};

class ScanWatchWorld {
public:
    static constexpr uint32_t kClientW = 800, kClientH = 600;

    ScanWatchWorld() {
        world.pilots.add(kScanPilot, "Ann Pilot", {});
        world.pilots.save();
        world.env.home().set_env("LOCALAPPDATA", local_app_data().string());
        app::reset_live_state_for_tests();
        app::reset_scan_watch_snapshot_for_tests();
        place(kHomeSystem);
        set_client();
        world.set_client_picture(kScanWindow, filled_picture(kClientW, kClientH, {10, 12, 14}));
        save_places({});
    }
    ~ScanWatchWorld() {
        app::reset_live_state_for_tests();
        app::reset_scan_watch_snapshot_for_tests();
    }

    std::filesystem::path local_app_data() { return world.env.home().root() / "AppData" / "Local"; }

    void set_client(bool minimised = false, std::string pilot = "Ann Pilot") {
        world.set_clients({GameClient{std::move(pilot), kScanWindow, 4242, minimised}});
    }

    // The pilot's location, polled `age` seconds before the wall clock's now.
    void place(int64_t system, double age = 0) {
        app::LiveStateGuard state;
        app::PilotLive& p = state.create({}).pilots[kScanPilot];
        p.online = true;
        p.location = app::PilotLocation{world.now() - age, system, 0, false};
    }
    static void unplace() {
        app::LiveStateGuard state;
        state.create({}).pilots.erase(kScanPilot);
    }

    void save_places(const ScannerPlaces& places) {
        std::vector<std::pair<std::string, SettingsValue>> windows;
        if (places.probe) windows.emplace_back("probeScannerWindow", settings_numbers(*places.probe));
        if (places.dscan) windows.emplace_back("directionalScannerWindow", settings_numbers(*places.dscan));
        windows.emplace_back("chatchannel_local", settings_numbers({0, 0, 300, 400, 1600, 1200}));
        const auto tree = settings_dict({{"windows", settings_dict({{"windowSizesAndPositions_1", settings_dict(windows)}})}});
        const auto path = write_char_settings(local_app_data(), kScanPilot, encode_settings_file(tree));
        // A new modification time for every save, as the game's own writes give.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() +
                                                   std::chrono::seconds(++saves_));
    }

    // Something new shows in the window at that client position, so its picture's fingerprint changes.
    void change_picture(uint32_t x, uint32_t y) {
        Picture p = world_picture_;
        const auto shade = static_cast<uint8_t>(++changes_);
        paint(p, x, y, 4, 4, {shade, shade, shade});
        world_picture_ = p;
        world.set_client_picture(kScanWindow, std::move(p));
    }
    void change_probe_picture() { change_picture(110, 60); }
    void change_dscan_picture() { change_picture(460, 60); }
    void set_client_size(uint32_t width, uint32_t height) {
        world_picture_ = filled_picture(width, height, {10, 12, 14});
        world.set_client_picture(kScanWindow, world_picture_);
    }

    app::ScanWatchWork work() {
        return app::ScanWatchWork{
            [this](const Picture& p, double scale) -> Result<app::ProbeReading> {
                probe_reads.push_back({p.width, p.height, scale});
                if (throw_in_probe_read) throw std::runtime_error("the reader broke");
                if (during_probe_read) during_probe_read();
                return probe_answer;
            },
            [this](const Picture& p, double scale) -> Result<app::DscanReading> {
                dscan_reads.push_back({p.width, p.height, scale});
                return dscan_answer;
            },
            [this](int64_t system, std::span<const Site> signatures, bool complete) -> Status {
                applied.push_back({system, {signatures.begin(), signatures.end()}, complete});
                return apply_answer;
            },
            [this](int64_t system, int64_t character, const app::DscanReading& scan,
                   std::optional<int64_t> previous) -> Result<int64_t> {
                saved.push_back({system, character, scan, previous});
                if (!save_fails.empty()) return std::unexpected(Error{save_fails});
                return 100 + static_cast<int64_t>(saved.size());
            },
        };
    }

    // The pilot's published row, if any.
    static std::optional<app::ScanWatchRow> row() {
        const auto rows = app::scan_watch_snapshot();
        if (rows.empty()) return std::nullopt;
        return rows.front();
    }

    struct Read {
        uint32_t width = 0, height = 0;
        double scale = 0;
        bool operator==(const Read&) const = default;
    };

    WatchWorld world;
    Result<app::ProbeReading> probe_answer = app::ProbeReading{};
    Result<app::DscanReading> dscan_answer = std::unexpected(Error{std::string(app::kNoDscanText)});
    Status apply_answer;
    std::string save_fails;
    bool throw_in_probe_read = false;
    std::function<void()> during_probe_read;   // e.g. the pilot jumps while the picture is read
    std::vector<Read> probe_reads, dscan_reads;
    std::vector<AppliedScan> applied;
    std::vector<SavedScan> saved;

private:
    Picture world_picture_ = filled_picture(kClientW, kClientH, {10, 12, 14});
    int saves_ = 0, changes_ = 0;
};

}  // namespace vantrel::test
