#include "app/desktop/start_up.hpp"

#include "app/desktop/data_repair.hpp"
#include "app/desktop/desktop_window.hpp"
#include "app/desktop/server_wait.hpp"
#include "app/localmodel/local_model.hpp"
#include "app/localwatch/local_watcher.hpp"
#include "app/localwatch/pilot_read.hpp"
#include "app/previews/previews_thread.hpp"
#include "app/previews/ticket_hotkeys.hpp"
#include "app/previews/window_focus.hpp"
#include "app/scanwatch/scanner_watch.hpp"
#include "app/server/server.hpp"
#include "app/server/server_state.hpp"
#include "app/server/workers.hpp"
#include "base/shutdown.hpp"
#include "core/db/db.hpp"
#include "core/db/dbcrypt.hpp"
#include "core/db/plain_copies.hpp"
#include "core/db/settings.hpp"
#include "core/storage/sealed_log.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"
#include "platform/instance_lock.hpp"
#include "platform/process.hpp"

#include <atomic>
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace vantrel::app {

namespace fs = std::filesystem;
using platform::BoxIcon;

namespace {

constexpr std::string_view kLogTarget = "vantrel::desktop";
constexpr std::string_view kTimingTarget = "vantrel::timing";

// The lock is the process's for its whole life: never released before exit.
platform::FileLock& instance_lock() {
    static auto* lock = new platform::FileLock;
    return *lock;
}

// Set once the program itself is closing: the server's end is then no news.
std::atomic<bool> g_closing{false};

// Decides whether the server's end should close the window: only after the wait
// succeeded (before, the wait reports it), whichever of the two comes first.
class ServerEndWatch {
public:
    void server_ended(platform::ShellWindow& window) {
        std::scoped_lock lock(mutex_);
        ended_ = true;
        if (ready_) close(window);
    }
    void ready(platform::ShellWindow& window) {
        std::scoped_lock lock(mutex_);
        ready_ = true;
        if (ended_) close(window);
    }

private:
    // `vantrel stop` or a signal ended the server (the signal also asks the whole
    // process to stop): the window follows, as a close does.
    static void close(platform::ShellWindow& window) {
        if (!g_closing) window.post({platform::WindowEvent::Kind::CloseRequested, {}});
    }
    std::mutex mutex_;
    bool ended_ = false, ready_ = false;
};

ServerEndWatch& server_end_watch() {
    static auto* watch = new ServerEndWatch;
    return *watch;
}

// Step 2: nothing in the result means another copy runs and this one ends quietly.
Result<bool> this_is_the_only_copy(platform::MessageBoxes& boxes, platform::WindowSystem& windows) {
    const std::string name = platform::instance_lock_name(std::getenv("VANTREL_HOME") != nullptr, dashboard_port());
    auto taken = platform::take_instance_lock(platform::instance_lock_folder(), name);
    if (!taken) return fail(instance_lock_failed_text(taken.error().text));
    if (*taken) {
        instance_lock() = std::move(**taken);
        return true;
    }
    if (!windows.raise_window_titled(kWindowTitle)) boxes.show(BoxIcon::Information, kAlreadyRunningText);
    return false;
}

Status start_server_and_wait(platform::ShellWindow& window) {
    StartupChannel channel;
    const bool started = spawn_detached("dashboard server", [channel, &window] {
        server_thread(channel, [&window] { server_end_watch().server_ended(window); });
    });
    if (!started) {
        channel.drop_sender();
    }
    TRY_VOID(wait_for_dashboard(channel, dashboard_port(), system_server_wait_deps()));
    server_end_watch().ready(window);
    return ok();
}

std::optional<boost::json::value> read_page_memory(const fs::path& db_file) {
    auto value = core::setting_get(db_file, kPageMemoryKey);
    if (!value) return std::nullopt;
    return std::move(*value);
}

void stop_everything() {
    g_closing = true;
    request_shutdown();
    stop_desktop_server();
    end_owned_work(std::chrono::steady_clock::now() + kShutdownWait);
}

}  // namespace

std::string start_failed_text(std::string_view reason) {
    return fmt::format(
        "Vantrel couldn't start.\n\n{}\n\nRestarting the PC clears most causes. If it stays, press Ctrl+C now to "
        "copy this message, and paste it when you ask for help.",
        reason);
}

std::string no_display_text(std::string_view display) {
    return fmt::format("Vantrel needs a desktop, but the display \"{}\" can't be opened.", display);
}

std::string instance_lock_failed_text(std::string_view error) { return fmt::format("flock: {}", error); }

Result<int> run_desktop(DesktopSystem& system) {
    core::install_file_logger();
    TRY_VOID(system.start_display());
    if (!TRY(this_is_the_only_copy(system.boxes, system.windows))) return 0;

    core::log_info(kTimingTarget, "app started {}", core::kVersion);
    if (TRY(repair_data_folder(system.boxes)) == RepairEnd::Quit) return 0;

    fs::path home, data_dir;
    {
        auto cfg = core::config();
        home = cfg->home_dir;
        data_dir = cfg->data_dir;
    }
    if (!core::plain_copy_names(data_dir).empty()) {
        spawn_detached("old database copies", [data_dir] {
            seal_old_copies_later(data_dir, [](std::chrono::seconds d) { return sleep_unless_shutdown(d); });
        });
    }
    TRY_VOID(start_server_and_wait(system.window));
    // Only the desktop program watches Local and the scanners: the console's server never does.
    set_pilot_reader(local_pilot_reader());
    install_local_model();
    start_local_watch_thread();
    spawn_scanner_watch();
    install_game_window_raiser();
    if (system.list_monitors) (void)platform::set_monitor_lister(system.list_monitors);
    if (system.open_ticket_keys) (void)start_ticket_hotkeys(system.open_ticket_keys);
    if (system.open_previews) (void)start_previews(system.open_previews);

    platform::ShellWindow& window = system.window;
    register_desktop_event_sink(
        [&window](std::string path) { return window.post({platform::WindowEvent::Kind::User, std::move(path)}); });
    const fs::path db_file = core::db_path();
    const std::uint16_t port = dashboard_port();
    const WindowOpening opening = window_opening(load_window_place(db_file), system.windows.monitors());
    if (auto opened = window.open(opening.spec); !opened) return fail(window_failed_text(opened.error().text));

    TRY_VOID(start_web_view(window, {
        .home = home,
        .port = port,
        .token = session_token(),
        .page_memory = read_page_memory(db_file),
        .pid = platform::current_process_id(),
        .browser = system.browser,
        .start_cleanup =
            [](std::function<void()> pass) {
                spawn_detached("profile clean-up", [pass = std::move(pass)] {
                    clean_profiles_in_passes(pass, [](std::chrono::seconds d) { return sleep_unless_shutdown(d); });
                });
            },
    }));

    WindowHandler handler(window, db_file, port, opening.place, [] { return std::chrono::steady_clock::now(); });
    return window.run([&handler](const platform::WindowEvent& event) { return handler.handle(event); });
}

int desktop_main(DesktopSystem& system) {
    bool display = false;
    auto start_display = std::move(system.start_display);
    system.start_display = [&]() -> Status {
        TRY_VOID(start_display());
        display = true;
        return ok();
    };
    int status = 1;
    auto outcome = run_desktop(system);
    if (outcome) {
        status = *outcome;
    } else {
        core::append_log_line(outcome.error().text);
        if (display) {
            system.boxes.show(BoxIcon::Error, start_failed_text(outcome.error().text));
        } else {
            std::fprintf(stderr, "%s\n", outcome.error().text.c_str());
        }
    }
    stop_everything();
    return status;
}

}  // namespace vantrel::app
