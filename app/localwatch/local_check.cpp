#include "app/localwatch/local_check.hpp"

#include "app/game_settings/settings_files.hpp"
#include "app/localwatch/local_location.hpp"
#include "app/localwatch/own_rows.hpp"
#include "app/localwatch/pilot_read.hpp"
#include "app/localwatch/watch_config.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/logger.hpp"
#include "domain/localwatch/local_box.hpp"
#include "domain/localwatch/local_faults.hpp"
#include "domain/localwatch/local_frame.hpp"
#include "domain/localwatch/local_tally.hpp"
#include "domain/localwatch/pictures.hpp"
#include "domain/localwatch/pixel_terms.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <span>
#include <thread>

namespace vantrel::app {

namespace {

namespace lw = domain::localwatch;
using domain::game_settings::SavedLocalState;
using domain::game_settings::SavedLocalWindow;

constexpr std::string_view kLog = "vantrel::localwatch";
// Read afresh every time: the check keeps nothing.
std::optional<SavedLocalWindow> saved_local_of(int64_t pilot_id) {
    const auto path = char_settings_path(pilot_id);
    if (!path) return std::nullopt;
    SavedLocalWindow saved = read_saved_local(*path);
    if (saved.state == SavedLocalState::not_saved) return std::nullopt;
    return saved;
}

LocalCheckOutcome fault_outcome(lw::LocalReadFault fault, const SavedLocalWindow& saved) {
    if (saved.state == SavedLocalState::minimized) fault = lw::LocalReadFault{lw::LocalFaultKind::minimized};
    core::log_info(kLog, "local watch check: {}", lw::describe_local_fault(fault));
    return {true, fmt::format("Can't see Local: {}", lw::fault_hint(fault))};
}

}  // namespace

LocalCheckOutcome check_local_once(X11Window window, uint64_t pilot_id, bool minimised) {
    if (minimised) return {true, std::string(kCheckMinimisedText)};
    const auto saved = saved_local_of(static_cast<int64_t>(pilot_id));
    if (!saved) return {true, std::string(kLocalNotSavedText)};
    const auto copy = watch_window_copy(window);
    if (!copy) return {true, std::string(kCheckCouldntCopyText)};

    const lw::LocalBox b = lw::place_local_box(*saved, copy->width, copy->height);
    const Picture p = lw::capture_crop(*copy, b.left, b.top, b.width, b.height);
    const lw::ListGeometry g = lw::list_geometry_at_scale(b.scale);
    const uint32_t list = lw::round_u32(saved->list_width * b.scale);
    const uint32_t chat_width = b.width > list ? b.width - list : 0;
    bool found = true;
    uint32_t column = 0;
    if (lw::chat_is_narrow(chat_width, b.scale)) {
        column = lw::find_vertical_divider(p, g.rows_top, b.scale);
    } else {
        const auto c = lw::find_divider_line(p, g.rows_top, chat_width);
        found = c && lw::divider_line_test(p, g.rows_top, *c);
        if (found) column = *c;
    }
    const Picture member_list = lw::capture_crop(p, column, 0, b.width > column ? b.width - column : 0, b.height);
    const auto rows = lw::find_local_rows(member_list, g);
    const auto own = own_mark(pilot_id);

    bool partial = false;
    if (lw::last_row_cut(rows, b)) {
        if (!found) return fault_outcome({lw::LocalFaultKind::no_divider}, *saved);
        partial = true;
    } else {
        partial = lw::has_scrollbar(p, g.rows_top, b.scale);
        if (!found) return fault_outcome({lw::LocalFaultKind::no_divider}, *saved);
        if (rows.empty()) return fault_outcome({lw::LocalFaultKind::no_rows}, *saved);
    }
    if (!lw::local_rows_fit_scale(rows, b.scale)) {
        lw::LocalReadFault misfit{lw::LocalFaultKind::rows_misfit};
        for (const auto& r : rows) misfit.rows.emplace_back(r.top, r.bottom - r.top);
        return fault_outcome(std::move(misfit), *saved);
    }
    if (!partial && own && std::ranges::none_of(rows, [&](const lw::LocalRow& r) { return r.mark == *own; })) {
        lw::LocalReadFault missing{lw::LocalFaultKind::own_row_missing};
        missing.own = *own;
        for (const auto& r : rows) missing.marks.push_back(r.mark);
        return fault_outcome(std::move(missing), *saved);
    }
    const Reading tally = lw::mark_tally_except(rows, own.value_or(lw::MarkKind::none), local_watch_config_load().hostile);
    if (partial)
        return {true, fmt::format("Only {} names in Local fit its window, so anyone out of view is missed. Make the "
                                  "Local window taller.",
                                  tally.total)};
    return {false, fmt::format("Local reads fine: {} in it, {}.", tally.total,
                               tally.hostile != 0 ? lw::tally_summary_text(tally) : std::string("all blue"))};
}

std::optional<LocalCheckRow> check_client_local(const GameClient& client,
                                                const std::map<std::string, uint64_t, std::less<>>& names) {
    if (client.pilot.empty()) return std::nullopt;
    const auto it = names.find(client.pilot);
    if (it == names.end()) return LocalCheckRow{client.pilot, std::string(kCheckNotYourPilotText), false};
    LocalCheckOutcome o = check_local_once(client.window, it->second, client.minimised);
    return LocalCheckRow{client.pilot, std::move(o.text), !o.failed};
}

std::vector<LocalCheckRow> check_all_locals() {
    std::map<std::string, uint64_t, std::less<>> names;
    if (auto store = core::load_characters())
        for (const core::Character& c : core::list_characters(*store))
            names[c.name] = static_cast<uint64_t>(c.character_id);
    std::vector<LocalCheckRow> out;
    for (const GameClient& client : watch_clients())
        if (auto row = check_client_local(client, names)) out.push_back(std::move(*row));
    return out;
}

std::optional<std::vector<LocalCheckRow>> check_all_locals_on_own_thread() {
    std::optional<std::vector<LocalCheckRow>> rows;
    try {
        std::thread check([&rows] {
            try {
                rows = check_all_locals();
            } catch (const std::exception& e) {
                core::log_error(kLog, "local watch check failed: {}", e.what());
            } catch (...) {
                core::log_error(kLog, "local watch check failed");
            }
        });
        check.join();
    } catch (const std::system_error& e) {
        core::log_error(kLog, "local watch check couldn't start: {}", e.what());
        return std::nullopt;
    }
    return rows;
}

}  // namespace vantrel::app
