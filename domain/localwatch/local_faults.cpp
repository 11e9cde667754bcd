/*
 * Turns the results of reading the Local list into at most one fault, and a fault into two texts:
 * a detailed one for the log and a hint for the player. The diagnosis fills only the fields that
 * belong to its kind, and the log text reads those same fields back. A new kind therefore needs a
 * case in both switches as well as a rule that produces it.
 */
#include "domain/localwatch/local_faults.hpp"

#include "domain/localwatch/local_frame.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::domain::localwatch {

namespace {

constexpr std::string_view kMinimizedHint = "the Local window is minimized in EVE. Open it again.";
constexpr std::string_view kNoLocalHint =
    "no Local window where EVE last saved it. Normal in planet view, the map or a loading screen. Otherwise open "
    "Local in EVE; after moving it, wait a minute for EVE to save its new place.";
constexpr std::string_view kMisfitHint =
    "Local is there, but its names can't be made out. Move other windows off it; if space shows through it, make "
    "EVE's windows less transparent (EVE settings).";
constexpr std::string_view kOwnRowHint =
    "your own row couldn't be made out. Vantrel looks for it again every minute; if this stays, move other windows "
    "off Local.";

}  // namespace

std::optional<LocalReadFault> diagnose_local_reading(bool divider_usable, std::span<const LocalRow> rows, double scale,
                                                     uint8_t own, bool partial) {
    // The order matters: without a divider the rows mean little, and an empty list would pass the
    // scale test because there is no row to fail it.
    if (!divider_usable) return LocalReadFault{LocalFaultKind::no_divider};
    if (rows.empty()) return LocalReadFault{LocalFaultKind::no_rows};
    if (local_rows_fit_scale(rows, scale)) {
        // In a partial list the pilot's own row may simply be out of view, so its absence proves
        // nothing. With an unknown own mark there is nothing to look for.
        if (partial || own == kOwnMarkUnknown) return std::nullopt;
        const auto own_mark = static_cast<MarkKind>(own);
        // Only the mark is compared, so any row with the pilot's mark is enough, even if it
        // belongs to someone else.
        if (std::ranges::any_of(rows, [&](const LocalRow& r) { return r.mark == own_mark; })) return std::nullopt;
        LocalReadFault f{LocalFaultKind::own_row_missing};
        f.own = own_mark;
        for (const LocalRow& r : rows) f.marks.push_back(r.mark);
        return f;
    }
    LocalReadFault f{LocalFaultKind::rows_misfit};
    // Rows are stored as top and height, so a row from 10 to 24 becomes (10, 14), the form the log
    // text prints.
    for (const LocalRow& r : rows) f.rows.emplace_back(r.top, r.bottom - r.top);
    return f;
}

std::string mark_names_list(std::span<const MarkKind> marks) {
    std::string out = "[";
    // The separator goes before every item but the first, so an empty list gives [].
    for (size_t i = 0; i < marks.size(); ++i) fmt::format_to(std::back_inserter(out), "{}\"{}\"", i ? ", " : "", mark_name(marks[i]));
    return out + "]";
}

std::string describe_local_fault(const LocalReadFault& fault) {
    switch (fault.kind) {
        case LocalFaultKind::minimized: return "Local is minimized";
        case LocalFaultKind::no_divider: return "no chat/member-list divider line";
        case LocalFaultKind::no_rows: return "no rows in the member list";
        case LocalFaultKind::rows_misfit: {
            std::string out = "rows don't look like a member list (y, height: [";
            for (size_t i = 0; i < fault.rows.size(); ++i)
                fmt::format_to(std::back_inserter(out), "{}({}, {})", i ? ", " : "", fault.rows[i].first,
                               fault.rows[i].second);
            return out + "])";
        }
        case LocalFaultKind::own_row_missing:
            return fmt::format("own row ({}) not in the list {}", mark_name(fault.own), mark_names_list(fault.marks));
    }
    return {};
}

std::string_view fault_hint(const LocalReadFault& fault) {
    switch (fault.kind) {
        case LocalFaultKind::minimized: return kMinimizedHint;
        // Both kinds share one hint, since a missing divider and an empty list both suggest that
        // the window isn't where it was expected.
        case LocalFaultKind::no_divider:
        case LocalFaultKind::no_rows: return kNoLocalHint;
        case LocalFaultKind::rows_misfit: return kMisfitHint;
        case LocalFaultKind::own_row_missing: return kOwnRowHint;
    }
    return kNoLocalHint;
}

}  // namespace vantrel::domain::localwatch
