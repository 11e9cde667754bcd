/*
 * Keeps four process-wide stores in function-local statics, built on first use, each behind its
 * own mutex. The list and status functions lock, then copy, swap or append. The desktop channel
 * adds an atomic flag that registration sets last and posting tests first, so a post costs one
 * load until a sink exists.
 */
#include "app/server/server_state.hpp"

#include <atomic>
#include <mutex>

namespace vantrel::app {

namespace {

struct StatusStore {
    std::mutex lock;
    std::string text;
};
StatusStore& status_store() {
    static StatusStore s;
    return s;
}

struct ListStore {
    std::mutex lock;
    std::vector<std::string> items;
};
ListStore& unencrypted_store() {
    static ListStore s;
    return s;
}
ListStore& hotkey_store() {
    static ListStore s;
    return s;
}

struct DesktopChannel {
    std::mutex lock;
    DesktopEventSink sink;
    // Read without the lock so the console program never takes it.
    std::atomic<bool> registered{false};
};
DesktopChannel& desktop_channel() {
    static DesktopChannel c;
    return c;
}

}  // namespace

void set_status_text(const std::string& text) { set_status_string(std::string(text)); }

void set_status_string(std::string text) {
    auto& s = status_store();
    std::scoped_lock guard(s.lock);
    // After the swap the old text sits in the parameter, which outlives the guard, so it is freed
    // once the lock is released.
    s.text.swap(text);
}

std::string status_text() {
    auto& s = status_store();
    std::scoped_lock guard(s.lock);
    return s.text;
}

std::vector<std::string> unencrypted_files() {
    auto& s = unencrypted_store();
    std::scoped_lock guard(s.lock);
    return s.items;
}

void set_unencrypted_files(std::vector<std::string> files) {
    auto& s = unencrypted_store();
    std::scoped_lock guard(s.lock);
    s.items.swap(files);
}

void add_hotkey_conflict(std::string name) {
    auto& s = hotkey_store();
    std::scoped_lock guard(s.lock);
    s.items.push_back(std::move(name));
}

std::optional<std::vector<std::string>> hotkey_conflicts() {
    auto& s = hotkey_store();
    std::scoped_lock guard(s.lock);
    // An engaged result therefore holds at least one name; callers need no separate empty check.
    if (s.items.empty()) return std::nullopt;
    return s.items;
}

void register_desktop_event_sink(DesktopEventSink sink) {
    auto& c = desktop_channel();
    std::scoped_lock guard(c.lock);
    if (c.registered.load(std::memory_order_relaxed)) return;   // the first window stays
    c.sink = std::move(sink);
    // Set after the sink is stored, so a thread that sees true also finds the sink in place.
    c.registered.store(true, std::memory_order_release);
}

void post_desktop_event(const std::string& path) {
    auto& c = desktop_channel();
    if (!c.registered.load(std::memory_order_acquire)) return;
    std::string copy = path;
    std::scoped_lock guard(c.lock);
    try {
        // Tested again under the lock, since a reset may have cleared the sink after the flag was
        // read. The sink runs with the lock held, so it must not post or register from inside the
        // call.
        if (c.sink) (void)c.sink(std::move(copy));   // an ended loop hands the text back: dropped
    } catch (...) {
        // The caller learns nothing of the outcome, a failing window included.
    }
}

void reset_server_state_for_tests() {
    set_status_string({});
    set_unencrypted_files({});
    {
        auto& s = hotkey_store();
        std::scoped_lock guard(s.lock);
        // The inner block ends the hotkey lock before the channel's is taken, so two are never
        // held together.
        s.items.clear();
    }
    auto& c = desktop_channel();
    std::scoped_lock guard(c.lock);
    c.registered.store(false, std::memory_order_release);
    c.sink = nullptr;
}

}  // namespace vantrel::app
