// A window system for the previews thread's rules without a display: the test
// sets the clients, the window in front, the monitors and the keys another
// program holds, and reads back the windows the thread made with their places,
// shapes, alphas, live pictures and painted steps, the pointer's holder and
// the keys taken. Texts are 6 pixels a character wide. Header-only.
#pragma once
#include "platform/preview_display.hpp"

#include <map>
#include <set>

namespace vantrel::test {

using platform::X11Window;

// Tests write the public fields that answer the queries and read those the commands fill. Commands
// on a window look it up with at(), so drawing on or moving one that was destroyed throws
// std::out_of_range instead of passing unnoticed.
class FakePreviewDisplay : public platform::PreviewDisplay {
public:
    struct Window {
        // Starts as the spec given at creation, then follows each move, resize and alpha change,
        // so it tells the present state.
        platform::PreviewWindowSpec spec;
        bool shown = false;
        size_t shape_rects = 0;
        int repaints = 0;
        int raises = 0;
    };
    struct Thumbnail {
        // The window the picture is drawn in and the client it shows. Target and visibility keep
        // their defaults until place_thumbnail is called.
        X11Window window = 0, client = 0;
        platform::ScreenRect target;
        bool visible = false;
    };

    std::vector<platform::game_clients::GameClient> clients;
    std::optional<X11Window> front;
    // The second rectangle ends 30 pixels above the first, so the two can be told apart in
    // results.
    std::vector<platform::Monitor> screens = {{1, {0, 0, 1920, 1080}, {0, 0, 1920, 1050}, true}};
    std::map<X11Window, std::pair<int32_t, int32_t>> client_sizes;
    std::map<X11Window, platform::ScreenRect> client_rects;
    std::map<X11Window, uint32_t> processes;
    std::set<X11Window> minimised_now;
    std::set<X11Window> failing_pictures;   // add_thumbnail fails for these clients
    std::map<X11Window, Window> windows;
    std::map<platform::ThumbnailId, Thumbnail> thumbnails;
    std::set<X11Window> watched;
    // Grows with every paint and is not emptied here; a test that wants the latest takes the last
    // entry.
    std::vector<std::pair<X11Window, std::vector<platform::PaintOp>>> paints;   // window, steps
    std::set<std::pair<uint8_t, uint16_t>> held_elsewhere;   // (modifiers, key) another program holds
    std::map<int32_t, platform::KeyCombination> hotkeys;     // taken, by id
    std::optional<X11Window> pointer_holder;
    bool keyboard_held = false;
    // The first also numbers the windows, so changing it from a test would disturb the ids.
    int created = 0, destroyed = 0;

    // Lists ids in ascending order, which is the order of creation.
    std::vector<X11Window> shown_windows() const {
        std::vector<X11Window> out;
        for (const auto& [id, w] : windows)
            if (w.shown) out.push_back(id);
        return out;
    }
    // Returns the earliest window with that title, or null. The pointer stays good while other
    // windows come and go, until this one is destroyed.
    const Window* titled(std::string_view title) const {
        for (const auto& [id, w] : windows)
            if (w.spec.title == title) return &w;
        return nullptr;
    }
    const Thumbnail* picture_of(X11Window client) const {
        for (const auto& [id, t] : thumbnails)
            if (t.client == client) return &t;
        return nullptr;
    }

    int connection_fd() override { return -1; }
    // Nothing is ever queued: tests hand events to the preview code directly.
    std::vector<platform::PreviewEvent> take_events() override { return {}; }
    bool events_queued() override { return false; }
    int fonts_missing() override { return 0; }
    std::vector<platform::game_clients::GameClient> game_clients() override { return clients; }
    std::optional<X11Window> foreground() override { return front; }
    uint32_t window_process(X11Window w) override {
        auto it = processes.find(w);
        return it == processes.end() ? 0 : it->second;
    }
    std::vector<platform::Monitor> monitors() override { return screens; }
    // Looks among the created windows first, then the clients. Right and bottom are worked out
    // from the current place and size: x 1612 with width 300 ends at 1912.
    std::optional<platform::ScreenRect> window_rect(X11Window w) override {
        if (auto it = windows.find(w); it != windows.end())
            return platform::ScreenRect{it->second.spec.x, it->second.spec.y, it->second.spec.x + it->second.spec.w,
                                        it->second.spec.y + it->second.spec.h};
        if (auto it = client_rects.find(w); it != client_rects.end()) return it->second;
        return std::nullopt;
    }
    std::optional<std::pair<int32_t, int32_t>> client_size(X11Window w) override {
        auto it = client_sizes.find(w);
        if (it == client_sizes.end()) return std::nullopt;
        return it->second;
    }
    bool minimised(X11Window w) override { return minimised_now.contains(w); }
    void watch_client(X11Window client) override { watched.insert(client); }
    Result<X11Window> create_window(const platform::PreviewWindowSpec& spec) override {
        // Ids start at 0x1001 and are not reused after a destroy, so a stale id can't match a
        // newer window.
        const X11Window id = 0x1000 + static_cast<X11Window>(++created);
        windows[id] = {spec};
        return id;
    }
    // Leaves the window's thumbnails in place, so pictures that were not removed remain visible to
    // a test.
    void destroy_window(X11Window w) override {
        ++destroyed;
        windows.erase(w);
    }
    void set_alpha(X11Window w, uint8_t alpha) override { windows.at(w).spec.alpha = alpha; }
    void show_window(X11Window w, bool shown) override { windows.at(w).shown = shown; }
    void move_window(X11Window w, int32_t x, int32_t y) override {
        windows.at(w).spec.x = x;
        windows.at(w).spec.y = y;
    }
    void resize_window(X11Window w, int32_t width, int32_t height) override {
        windows.at(w).spec.w = width;
        windows.at(w).spec.h = height;
    }
    void raise_window(X11Window w) override { ++windows.at(w).raises; }
    // Keeps the number of rectangles alone; their places are not recorded.
    void set_shape(X11Window w, std::span<const platform::ScreenRect> rects) override {
        windows.at(w).shape_rects = rects.size();
    }
    void repaint(X11Window w) override { ++windows.at(w).repaints; }
    int32_t text_width(platform::PreviewFont, std::string_view text) override {
        int32_t points = 0;
        // Skips UTF-8 continuation bytes, whose top bits are 10, so "·" with its two bytes counts
        // as one character and 6 pixels.
        for (unsigned char c : text) points += (c & 0xc0) != 0x80;
        return 6 * points;
    }
    void paint(X11Window w, std::span<const platform::PaintOp> ops) override {
        // Copies the steps, since a span doesn't keep the caller's buffer alive after the call.
        paints.emplace_back(w, std::vector<platform::PaintOp>(ops.begin(), ops.end()));
    }
    bool grab_pointer(X11Window w, bool keyboard) override {
        pointer_holder = w;
        keyboard_held = keyboard;
        return true;
    }
    void ungrab_pointer() override {
        pointer_holder.reset();
        keyboard_held = false;
    }
    bool grab_hotkey(int32_t id, platform::KeyCombination keys) override {
        // A refusal leaves the taken keys as they were, as with a combination another program
        // owns.
        if (held_elsewhere.contains({keys.modifiers, keys.key})) return false;
        hotkeys[id] = keys;
        return true;
    }
    void ungrab_hotkey(int32_t id) override { hotkeys.erase(id); }
    Result<platform::ThumbnailId> add_thumbnail(X11Window w, X11Window client) override {
        // Fails before an id is drawn, so a refused picture leaves no gap in the numbering.
        if (failing_pictures.contains(client)) return fail("the window can't be composed");
        const platform::ThumbnailId id = next_thumbnail_++;
        thumbnails[id] = {w, client};
        return id;
    }
    void place_thumbnail(platform::ThumbnailId t, platform::ScreenRect target, bool visible) override {
        thumbnails.at(t).target = target;
        thumbnails.at(t).visible = visible;
    }
    void remove_thumbnail(platform::ThumbnailId t) override { thumbnails.erase(t); }
    void flush() override {}

private:
    platform::ThumbnailId next_thumbnail_ = 1;
};

}  // namespace vantrel::test
