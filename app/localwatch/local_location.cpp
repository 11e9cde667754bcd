#include "app/localwatch/local_location.hpp"

#include "core/storage/file_io.hpp"
#include "domain/game_settings/settings_reader.hpp"
#include "domain/localwatch/pictures.hpp"

#include <span>
#include <system_error>

namespace vantrel::app {

namespace fs = std::filesystem;
using domain::localwatch::place_local_box;

namespace {

constexpr double kNewEntryAge = 60;

}  // namespace

SavedLocalWindow read_saved_local(const fs::path& file) {
    const SavedLocalWindow not_saved;
    auto bytes = core::read_whole_file(file);
    if (!bytes) return not_saved;
    const auto parsed = domain::game_settings::parse_client_settings_blob(
        std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()));
    if (!parsed) return not_saved;
    return domain::game_settings::local_userlist_settings(*parsed).value_or(not_saved);
}

SavedLocalWindow refresh_saved_local(PilotReadState& state, uint64_t pilot_id, const fs::path& file) {
    const double now = watch_mono();
    auto [it, created] = state.saved_local.try_emplace(pilot_id);
    SavedLocalEntry& e = it->second;
    if (created) e.looked_at = now - kNewEntryAge;
    const bool unknown = e.saved.state == SavedLocalState::not_saved;
    if (now - e.looked_at <= kSavedLocalLookGap && !unknown) return e.saved;

    e.looked_at = now;
    std::error_code ec;
    const auto stamp = fs::last_write_time(file, ec);
    if (ec) {
        const bool had_stamp = e.file_stamp.has_value();
        e.file_stamp.reset();
        if (!had_stamp && !unknown) return e.saved;
    } else {
        const bool changed = !e.file_stamp || *e.file_stamp != stamp;
        e.file_stamp = stamp;
        if (!changed && !unknown) return e.saved;
    }
    e.saved = read_saved_local(file);
    state.divider_cache.erase(pilot_id);
    return e.saved;
}

std::string_view copy_kind_word(CopyKind kind) { return kind == CopyKind::screen ? "screen" : "window"; }

LocalPicture take_local_picture(PilotReadState& state, uint64_t pilot_id, X11Window window,
                                const SavedLocalWindow& saved) {
    LocalPicture out;
    const auto client = watch_client_size(window);
    if (!client || client->width < kMinClientSide || client->height < kMinClientSide) return out;
    out.client = *client;
    out.box = place_local_box(saved, client->width, client->height);

    const double now = watch_mono();
    const auto failed = state.screen_copy_failed_at.find(pilot_id);
    const bool screen_resting = failed != state.screen_copy_failed_at.end() && now - failed->second <= kScreenCopyRest;
    if (!screen_resting) {
        const LocalBox& b = out.box;
        if (auto p = watch_screen_copy(window, static_cast<int32_t>(b.left), static_cast<int32_t>(b.top), b.width,
                                       b.height)) {
            out.outcome = LocalPicture::Outcome::taken;
            out.picture = std::move(*p);
            out.kind = CopyKind::screen;
            return out;
        }
    }

    if (const auto last = state.window_copy_at.find(pilot_id);
        last != state.window_copy_at.end() && now - last->second < kWindowCopyGap) {
        out.outcome = LocalPicture::Outcome::skipped;
        return out;
    }
    state.window_copy_at[pilot_id] = now;
    const auto whole = watch_window_copy(window);
    if (!whole) return out;
    out.box = place_local_box(saved, whole->width, whole->height);
    out.picture = domain::localwatch::capture_crop(*whole, out.box.left, out.box.top, out.box.width, out.box.height);
    out.outcome = LocalPicture::Outcome::taken;
    out.kind = CopyKind::window;
    return out;
}

}  // namespace vantrel::app
