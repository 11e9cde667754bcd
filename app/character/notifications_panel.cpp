/*
 * Builds the alerts table in stages that must keep their order: sort newest first, cut to the
 * limit, classify, look up names, group neighbours, then write rows. Sorting comes before the cut
 * so that the oldest fall away, and grouping relies on the sort to meet a run's newest member
 * first. The kept pointers and their classified items share one index, and each group stores such
 * an index.
 */
#include "app/character/notifications_panel.hpp"

#include "app/pagekit/format.hpp"
#include "app/readmodel/id_names.hpp"
#include "base/json_util.hpp"
#include "domain/notices/notification_types.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace vantrel::app {
namespace {

namespace json = boost::json;

std::string_view timestamp_of(const json::value& v) {
    const json::value* ts = json_member(v, "timestamp");
    return ts && ts->is_string() ? std::string_view(ts->get_string()) : std::string_view();
}

// UTF-8 marks every byte after a character's first with the top bits 10: 0xA9, the second byte of
// "é" (0xC3 0xA9), masks to 0x80, while 0xC3 gives 0xC0.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The date part; empty when the text is too short or its tenth byte would cut a character.
std::string_view timestamp_day(const json::value& v) {
    const std::string_view ts = timestamp_of(v);
    // A text of exactly ten bytes has no byte at index 10, so the size is tested before that byte
    // is read.
    if (ts.size() < 10 || (ts.size() > 10 && is_continuation(ts[10]))) return {};
    return ts.substr(0, 10);
}

// "2026-03-01T18:04:11Z" shows as "2026-03-01 18:04".
std::string when_cell(const json::value& v) {
    std::string when(timestamp_of(v));
    std::replace(when.begin(), when.end(), 'T', ' ');
    while (!when.empty() && when.back() == 'Z') when.pop_back();
    // Sixteen bytes reach through the minutes: the example has 19 left after the Z goes, and the
    // resize drops ":11". A text whose cut would split a character is kept whole.
    if (when.size() > 16 && !is_continuation(when[16])) when.resize(16);
    return html_escape(when);
}

struct Group {
    size_t first = 0;   // the newest member
    int count = 1;
};

}  // namespace

std::vector<NotificationItem> notification_items_with_category(std::span<const json::value* const> notifications) {
    std::vector<NotificationItem> out;
    out.reserve(notifications.size());
    for (const json::value* v : notifications)
        out.push_back({v, domain::notification_type_category(json_string_or_empty(*v, "type"),
                                                             json_string_or_empty(*v, "text"))});
    return out;
}

// Swapped operands make the order descending, and equal texts are not before one another, as a
// sort's comparison requires.
bool cmp_json_by_timestamp(const json::value& a, const json::value& b) { return timestamp_of(b) < timestamp_of(a); }

std::string render_notifications_panel(const core::EsiClient& client, const json::value& reply) {
    std::vector<const json::value*> kept;
    if (const json::array* arr = reply.if_array())
        for (const auto& v : *arr) kept.push_back(&v);
    // Stable, so notifications with the same timestamp keep ESI's order.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const json::value* a, const json::value* b) { return cmp_json_by_timestamp(*a, *b); });
    if (kept.size() > kNotificationsShown) kept.resize(kNotificationsShown);

    const std::vector<NotificationItem> items = notification_items_with_category(kept);
    std::vector<int64_t> ids;
    for (const auto& item : items)
        for (const auto& ref : item.info.references) ids.push_back(ref.second);
    std::sort(ids.begin(), ids.end());
    // std::unique drops only neighbouring repeats, hence the sort just before; each id is then
    // asked for once.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const NameTable names = ids.empty() ? NameTable{} : resolve_type_names(client, ids);

    std::vector<Group> groups;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!groups.empty()) {
            const size_t head = groups.back().first;
            // Two notifications without a usable date both have the empty day, so they match on
            // title alone.
            if (items[i].info.title == items[head].info.title && timestamp_day(*kept[i]) == timestamp_day(*kept[head])) {
                ++groups.back().count;
                continue;
            }
        }
        groups.push_back({i, 1});
    }

    std::string rows;
    for (const Group& g : groups) {
        const json::value& v = *kept[g.first];
        const domain::NoticeInfo& info = items[g.first].info;
        std::string label = html_escape(info.title);
        if (g.count >= 2) label = fmt::format("{} &times;{}", label, g.count);
        // Bold needs an explicit false; a missing or non-boolean is_read leaves the label plain.
        // In a folded row the newest member decides.
        if (const json::value* read = json_member(v, "is_read"); read && read->is_bool() && !read->get_bool())
            label = "<b>" + label + "</b>";
        std::string details;
        // Puts the separator before each piece but the first, so a skipped name leaves no stray
        // dot.
        auto add = [&](std::string_view piece) {
            if (!details.empty()) details += " \u00B7 ";
            details += piece;
        };
        for (const auto& [role, id] : info.references)
            if (auto it = names.find(id); it != names.end()) add(fmt::format("{}: {}", role, html_escape(it->second)));
        if (info.has_amount) add(format_short_amount(info.amount));
        rows += fmt::format("<tr><td>{}</td><td class=\"muted\">{}</td><td>{}</td><td class=\"small\">{}</td></tr>",
                            when_cell(v), info.category, label, details);
    }
    if (rows.empty()) rows = fmt::format("<tr><td colspan=\"4\" class=\"muted\">{}</td></tr>", kNoNotificationsText);
    return fmt::format(
        "<table class=\"sortable alerts\"><thead><tr><th>When (EVE time)</th><th>Kind</th><th>Notification</th>"
        "<th>Details</th></tr></thead><tbody>{}</tbody></table><p class=\"muted small\">The {} most recent in-game "
        "notifications (ESI keeps 30 days and refreshes about every 10 minutes). Bold = not read in game yet; "
        "&times;n = the same notification n times that day (details from the newest).</p>",
        rows, kNotificationsShown);
}

}  // namespace vantrel::app
