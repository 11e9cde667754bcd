// The Local watch's surroundings for its tests: a fresh home with ESI on a
// loopback fake, the desk scripted (clients, the window in front, both clocks,
// notices, focus, pauses, and each client's picture for the screen and window
// copies), the sounds, the clipboard and the text recogniser recorded or
// scripted, and the shared state, own marks and answers empty.
// Alarm and check workers are joined with join_workers(). Header-only.
#pragma once
#include "app/localwatch/alarm_sounds.hpp"
#include "app/localwatch/own_rows.hpp"
#include "app/localwatch/watch_desk.hpp"
#include "app/localwatch/watch_state.hpp"
#include "app/ocr/ocr.hpp"
#include "app/server/workers.hpp"
#include "domain/localwatch/pictures.hpp"
#include "platform/clipboard.hpp"
#include "platform/sound_player.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/owned_threads.hpp"
#include "tests/support/saved_pilots.hpp"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::test {

using app::GameClient;
using app::X11Window;
using domain::localwatch::LocalRow;
using domain::localwatch::MarkKind;

// Every sound played and every stop, in order: a played sound is the bytes it
// was handed, a stop is null.
class SoundRecorder final : public platform::SoundPlayer {
public:
    void play(platform::SoundBytes wav) override {
        std::lock_guard lock(mutex_);
        heard_.push_back(std::move(wav));
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        heard_.push_back(nullptr);
    }
    std::vector<platform::SoundBytes> heard() const {
        std::lock_guard lock(mutex_);
        return heard_;
    }
    // "beeps 100", "klaxon 50", "stop": the cached sound each play handed over.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& wav : heard()) {
            if (!wav) {
                out.push_back("stop");
                continue;
            }
            std::string name = "unknown";
            for (auto s : domain::localwatch::kSounds) {
                // The sounds differ in length: only the one of this length has steps to compare.
                if (app::alarm_sound_bytes(s, 0)->size() != wav->size()) continue;
                for (int step = 0; step <= 100; step += 5)
                    if (app::alarm_sound_bytes(s, static_cast<uint8_t>(step)) == wav)
                        name = std::string(domain::localwatch::sound_word(s)) + " " + std::to_string(step);
            }
            out.push_back(name);
        }
        return out;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        heard_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<platform::SoundBytes> heard_;
};

// A member list whose rows are each painted in a grey of their own, with the
// name every row shows: the recogniser below reads a row's name back from its
// grey in the strip the text reader builds. Rows are 10 pixels high, 20 apart.
struct PaintedList {
    Picture picture;
    std::vector<LocalRow> rows;
    std::map<uint8_t, std::string> names;   // grey -> name

    static PaintedList of(const std::vector<std::pair<MarkKind, std::string>>& members, uint32_t width = 120) {
        PaintedList list;
        const uint32_t height = 20 + 20 * static_cast<uint32_t>(members.size());
        list.picture = Picture{std::vector<uint8_t>(size_t{width} * height * 3, 0), width, height};
        for (size_t i = 0; i < members.size(); ++i) {
            const uint32_t top = 10 + 20 * static_cast<uint32_t>(i);
            const auto grey = static_cast<uint8_t>(40 + 12 * i);
            list.rows.push_back({top, top + 10, members[i].first});
            list.names[grey] = members[i].second;
            for (uint32_t y = top - 4; y < top + 14; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c) list.picture.pixels[list.picture.offset(x, y) + c] = grey;
        }
        return list;
    }

    // One word per run of strip rows in a row's grey, named as that row.
    app::TextRecogniser recogniser() const {
        auto names_by_grey = names;
        app::TextRecogniser r;
        r.recognise = [names_by_grey](std::span<const uint8_t> grey, int width, int height)
            -> Result<std::vector<app::RecognisedWord>> {
            std::vector<app::RecognisedWord> words;
            int y = 0;
            while (y < height) {
                const uint8_t v = grey[static_cast<size_t>(y) * width];
                int end = y;
                while (end < height && grey[static_cast<size_t>(end) * width] == v) ++end;
                if (auto it = names_by_grey.find(v); it != names_by_grey.end() && end - y >= 8 && !it->second.empty())
                    words.push_back({it->second, 0, double(y), double(width), double(end - y), words.size()});
                y = end;
            }
            return words;
        };
        return r;
    }
};

class WatchWorld {
public:
    WatchWorld() : env(esi.base_url()) {
        previous_desk_ = app::set_watch_desk(app::WatchDesk{
            [this] {
                std::lock_guard lock(mutex_);
                return clients_;
            },
            [this] {
                std::lock_guard lock(mutex_);
                return foreground_;
            },
            [this](X11Window w) {
                std::lock_guard lock(mutex_);
                focused_.push_back(w);
                return true;
            },
            [this](std::string_view title, std::string_view body) {
                std::lock_guard lock(mutex_);
                toasts_.push_back(std::string(title) + " | " + std::string(body));
            },
            [this] {
                std::lock_guard lock(mutex_);
                return wall_;
            },
            [this] {
                std::lock_guard lock(mutex_);
                return mono_;
            },
            [this](double seconds) {
                std::lock_guard lock(mutex_);
                pauses_.push_back(seconds);
            },
            [this](X11Window w) -> std::optional<platform::ClientSize> {
                std::lock_guard lock(mutex_);
                const auto it = pictures_.find(w);
                if (it == pictures_.end()) return std::nullopt;
                return platform::ClientSize{it->second.width, it->second.height};
            },
            [this](X11Window w, int32_t x, int32_t y, uint32_t width, uint32_t height) -> std::optional<Picture> {
                std::lock_guard lock(mutex_);
                ++screen_copies_;
                const auto it = pictures_.find(w);
                if (!screen_copy_works_ || it == pictures_.end() || width < 8 || height < 8 || x < 0 || y < 0)
                    return std::nullopt;
                Picture crop = domain::localwatch::capture_crop(it->second, static_cast<uint32_t>(x),
                                                                static_cast<uint32_t>(y), width, height);
                if (crop.pixels.empty()) return std::nullopt;
                return crop;
            },
            [this](X11Window w) -> std::optional<Picture> {
                std::lock_guard lock(mutex_);
                ++window_copies_;
                const auto it = pictures_.find(w);
                if (!window_copy_works_ || it == pictures_.end() || it->second.width < 200 || it->second.height < 200)
                    return std::nullopt;
                return it->second;
            },
        });
        previous_player_ = platform::set_sound_player(sounds);
        previous_writer_ = platform::set_clipboard_writer([this](std::string_view text) {
            std::lock_guard lock(mutex_);
            if (!clipboard_works_) return false;
            clipboard_.emplace_back(text);
            return true;
        });
        app::reset_local_watch_for_tests();
        app::reset_own_rows_for_tests();
        esi.reply("POST", "/universe/ids", FakeReply::json(200, "{}"));
    }
    ~WatchWorld() {
        join_owned_threads_now();
        app::set_text_recogniser({});
        platform::set_clipboard_writer(std::move(previous_writer_));
        platform::set_sound_player(previous_player_);
        app::set_watch_desk(std::move(previous_desk_));
        app::reset_local_watch_for_tests();
        app::reset_own_rows_for_tests();
    }
    WatchWorld(const WatchWorld&) = delete;
    WatchWorld& operator=(const WatchWorld&) = delete;

    // Waits for the workers to finish on their own: a shutdown would cut their ESI lookups short.
    void join_workers() {
        app::join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    }

    // Text recognition reads the names the list was painted with.
    void set_text_recogniser(const PaintedList& list) { app::set_text_recogniser(list.recogniser()); }

    void set_clients(std::vector<GameClient> clients) {
        std::lock_guard lock(mutex_);
        clients_ = std::move(clients);
    }
    void set_foreground(std::optional<X11Window> w) {
        std::lock_guard lock(mutex_);
        foreground_ = w;
    }
    // Both clocks move on together.
    void advance(double seconds) {
        std::lock_guard lock(mutex_);
        wall_ += seconds;
        mono_ += seconds;
    }
    double now() const {
        std::lock_guard lock(mutex_);
        return wall_;
    }
    // What the client's area shows, for both copies; its size is the client area's.
    void set_client_picture(X11Window w, Picture picture) {
        std::lock_guard lock(mutex_);
        pictures_[w] = std::move(picture);
    }
    // A failing screen copy is one another window covers.
    void set_screen_copy_works(bool works) {
        std::lock_guard lock(mutex_);
        screen_copy_works_ = works;
    }
    void set_window_copy_works(bool works) {
        std::lock_guard lock(mutex_);
        window_copy_works_ = works;
    }
    // Copies asked for since the last call: (screen, window).
    std::pair<int, int> take_copies() {
        std::lock_guard lock(mutex_);
        return {std::exchange(screen_copies_, 0), std::exchange(window_copies_, 0)};
    }
    void set_clipboard_works(bool works) {
        std::lock_guard lock(mutex_);
        clipboard_works_ = works;
    }
    std::vector<std::string> clipboard() const {
        std::lock_guard lock(mutex_);
        return clipboard_;
    }
    std::vector<std::string> toasts() const {
        std::lock_guard lock(mutex_);
        return toasts_;
    }
    std::vector<X11Window> focused() const {
        std::lock_guard lock(mutex_);
        return focused_;
    }
    std::vector<double> pauses() const {
        std::lock_guard lock(mutex_);
        return pauses_;
    }
    void forget_outputs() {
        std::lock_guard lock(mutex_);
        clipboard_.clear();
        toasts_.clear();
        focused_.clear();
        pauses_.clear();
        sounds->clear();
    }

    HttpFake esi;
    EsiTestEnv env;
    SavedPilots pilots;
    std::shared_ptr<SoundRecorder> sounds = std::make_shared<SoundRecorder>();

private:
    mutable std::mutex mutex_;
    std::vector<GameClient> clients_;
    std::optional<X11Window> foreground_;
    std::vector<X11Window> focused_;
    std::vector<std::string> toasts_, clipboard_;
    std::vector<double> pauses_;
    double wall_ = 1'700'000'000;
    double mono_ = 5'000;
    bool clipboard_works_ = true;
    std::map<X11Window, Picture> pictures_;
    bool screen_copy_works_ = true, window_copy_works_ = true;
    int screen_copies_ = 0, window_copies_ = 0;
    app::WatchDesk previous_desk_;
    std::shared_ptr<platform::SoundPlayer> previous_player_;
    platform::ClipboardWriter previous_writer_;
};

}  // namespace vantrel::test
