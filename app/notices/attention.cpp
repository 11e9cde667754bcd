/*
 * Merges stored notifier alerts with items worked out from the current summaries, and renders what
 * is left as HTML. Keys hold the parts together: an item is hidden while its exact key is among
 * the read marks. mark_attention_read stores those marks, read_attention_marks loads them, and
 * open_attention_items filters by the set it is handed. The own items carry their figures in the
 * key, so a changed figure makes a new key and the item shows again.
 */
#include "app/notices/attention.hpp"

#include "app/pagekit/format.hpp"
#include "app/records/settings_values.hpp"
#include "domain/notices/attention_rules.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>

namespace vantrel::app {

std::vector<AttentionItem> own_attention_items(const PiSummary& pi, const std::optional<IndustrySummary>& industry) {
    std::vector<AttentionItem> out;
    // Both figures are in the key, so a reminder marked read returns when another colony stops or
    // falls due.
    if (pi.notice)
        out.push_back({.key = fmt::format("pi:{}:{}", pi.due, pi.stopped),
                       .title = pi.notice->title + ": extractor programs ending",
                       .detail = pi.notice->detail,
                       .css_class = pi.stopped > 0 ? "bad" : "warn",
                       .age = "now"});
    // The strict comparison means at least one slot is free inside this block, so neither "0 slots
    // free" nor a negative count can appear.
    if (industry && industry->has_slots && industry->busy < industry->slots) {
        const int64_t free = industry->slots - industry->busy;
        // With 7 of 10 slots busy the key is "slots:3". Marked read, it stays hidden until the
        // number of free slots changes, for example to "slots:4".
        out.push_back({.key = fmt::format("slots:{}", free),
                       .title = fmt::format("{} manufacturing slot{} free", free, free == 1 ? "" : "s"),
                       .detail = industry->best ? "best now: " + industry->best->title
                                                : fmt::format("{} of {} busy", industry->busy, industry->slots),
                       .css_class = "warn",
                       .age = "now"});
    }
    return out;
}

// Takes the keys from the very items the page shows, so the two can't drift apart. slots_known
// lets a caller tell "no slot is free" from "the slot figures are missing", since both give no
// slots key.
AttentionKeys attention_keys_of(const PiSummary& pi, const std::optional<IndustrySummary>& industry) {
    AttentionKeys out{.slots_known = industry && industry->has_slots};
    for (AttentionItem& item : own_attention_items(pi, industry)) out.keys.push_back(std::move(item.key));
    return out;
}

AttentionKeys attention_keys() { return attention_keys_of(pi_summary(), industry_summary()); }

// `own` is taken by value so that its items can be moved into the result. Notices come first and
// keep their order.
std::vector<AttentionItem> open_attention_items(std::span<const NotifyItem> notices, double now,
                                                std::vector<AttentionItem> own,
                                                const std::set<std::string, std::less<>>& read) {
    std::vector<AttentionItem> out;
    out.reserve(notices.size() + own.size());
    for (const NotifyItem& n : notices) {
        if (read.contains(n.key)) continue;
        // css_class is only a view, so the text attention_class returns has to outlive the item.
        out.push_back({.key = n.key,
                       .title = n.title,
                       .detail = n.body,
                       .css_class = domain::attention_class(n.key),
                       .age = domain::attention_age(now, n.first_seen)});
    }
    for (AttentionItem& item : own)
        if (!read.contains(item.key)) out.push_back(std::move(item));
    return out;
}

std::set<std::string, std::less<>> read_attention_marks() {
    std::set<std::string, std::less<>> out;
    const boost::json::value stored = settings_get(kAttentionReadKey);
    if (!stored.is_array()) return out;
    // An entry that is no string is skipped, and the other marks still count.
    for (const auto& key : stored.get_array())
        if (key.is_string()) out.emplace(key.get_string());
    return out;
}

// Title, detail and age are escaped because they carry free text. css_class is written as it
// stands, so it must remain one of the fixed class words.
std::string render_attention_item(std::span<const AttentionItem> open) {
    std::string out;
    for (const AttentionItem& item : open) {
        out += "<li class=\"k-";
        out += item.css_class;
        out += "\"><i aria-hidden=\"true\"></i><div><b>";
        out += html_escape(item.title);
        out += "</b><span class=\"muted small\">";
        out += html_escape(item.detail);
        out += "</span></div><span class=\"muted small when\">";
        out += html_escape(item.age);
        out += "</span></li>";
    }
    return out;
}

std::string render_needs_attention(std::span<const AttentionItem> open) {
    std::string out = fmt::format("<section class=\"panel\"><header><h2>Needs attention</h2><span class=\"count\">{}"
                                  "</span>",
                                  open.size());
    // Returns before the form is added, so the button appears only when there is something to
    // clear. Both paths close the header themselves.
    if (open.empty()) {
        out += "</header><div class=\"scroll\"><p class=\"muted empty-state\">";
        out += kNothingNeedsYouText;
        out += "</p></div></section>";
        return out;
    }
    out += "<form method=\"post\" action=\"/command/read\" class=\"inline\"><button class=\"btn sm\" "
           "title=\"Hide these until they change\">Clear read</button></form></header><div class=\"scroll\">"
           "<ul class=\"att-list\">";
    out += render_attention_item(open);
    out += "</ul></div></section>";
    return out;
}

// Collects the keys of all current items, not just the open ones, because the write replaces the
// old marks. Storing only the open ones would bring back items that were read earlier. Keys of
// items that no longer exist drop out in the same way.
Result<std::string> mark_attention_read() {
    boost::json::array keys;
    for (NotifyItem& item : load_notify_state()) keys.emplace_back(item.key);
    for (std::string& key : attention_keys().keys) keys.emplace_back(key);
    auto stored = settings_set(kAttentionReadKey, keys);
    if (!stored) return fail(db_error_text(std::move(stored.error())));
    return std::string(kClearedText);
}

}  // namespace vantrel::app
