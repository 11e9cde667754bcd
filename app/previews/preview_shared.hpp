// The values the previews threads publish for each other and for the previews
// page, each process-wide behind a lock of its own, held only to copy or
// replace it whole: what each preview shows (preview_flags), the pilots with a
// client window, the strip index, the lookout names, the pilots' label data and
// the switch keys another program holds.
#pragma once
#include "app/wormhole/preview_status.hpp"
#include "domain/previews/preview_order.hpp"

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

// One value; nothing until the first publication.
template <class T>
class Published {
public:
    std::optional<T> get() const {
        std::scoped_lock lock(mutex_);
        return value_;
    }
    void set(T value) {
        std::optional<T> old;
        {
            std::scoped_lock lock(mutex_);
            old = std::exchange(value_, std::move(value));
        }
        // The old value goes after the lock is released.
    }
    void reset() {
        std::scoped_lock lock(mutex_);
        value_.reset();
    }

private:
    mutable std::mutex mutex_;
    std::optional<T> value_;
};

struct PreviewFlag {
    std::string key;        // the row key
    bool in_front = false;  // the active client
    bool shown = false;
    bool operator==(const PreviewFlag&) const = default;
};

using PilotStatusMap = std::unordered_map<std::string, PreviewStatus>;

// Written by the previews thread, read by the page.
Published<std::vector<PreviewFlag>>& preview_flags();
// Written by the previews thread, read by the preview-labels thread.
Published<std::vector<std::string>>& preview_shown_pilots();
// Written by both previews threads, read by the previews thread.
Published<domain::previews::StripIndex>& preview_strip_index();
// Written by the preview-labels thread, read by the previews thread.
Published<std::vector<std::string>>& preview_lookouts();
Published<PilotStatusMap>& preview_pilot_status();
// Written by the previews thread at every registration of its switch keys, read
// by the page and its save: the key texts that could not be read or taken.
Published<std::vector<std::string>>& preview_taken_hotkeys();

// Tests: nothing published.
void reset_preview_shared_for_tests();

}  // namespace vantrel::app
