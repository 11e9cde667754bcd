// The home page's Needs attention panel: the notifier's alerts from its state
// file plus the page's own two checks (colonies to restart, free manufacturing
// slots), less the ones the player marked read. attention_keys gives the own
// checks' keys (the notifier prunes the read marks with them); "Clear read"
// (POST /command/read) runs mark_attention_read.
#pragma once
#include "app/industry/industry_summary.hpp"
#include "app/notices/notify_state.hpp"
#include "app/planetary/pi_summary.hpp"
#include "base/result.hpp"

#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// The setting holding the keys marked read, a JSON array of texts.
inline constexpr std::string_view kAttentionReadKey = "attention_read";

inline constexpr std::string_view kClearedText = "Cleared. They come back if they change.";
inline constexpr std::string_view kNothingNeedsYouText =
    "Nothing needs you right now. The check runs every 10 minutes while the app is open.";

struct AttentionItem {
    std::string key;
    std::string title;
    std::string detail;
    std::string_view css_class;   // "bad", "warn" or "info"
    std::string age;
    bool operator==(const AttentionItem&) const = default;
};

// The page's own items: colonies ("pi:{ending}:{stopped}") while the planets
// summary has its restart reminder, then free slots ("slots:{free}") while the
// industry summary's slot figures show some free. Their age is "now".
std::vector<AttentionItem> own_attention_items(const PiSummary& pi, const std::optional<IndustrySummary>& industry);

struct AttentionKeys {
    std::vector<std::string> keys;   // the own items' keys, colonies first
    bool slots_known = false;        // the industry summary has slot figures
    bool operator==(const AttentionKeys&) const = default;
};
AttentionKeys attention_keys_of(const PiSummary& pi, const std::optional<IndustrySummary>& industry);
// From the planets and industry summaries as they are now.
AttentionKeys attention_keys();

// The notifier's items (newest first) at `now`, then the own items, without the
// ones whose key is marked read.
std::vector<AttentionItem> open_attention_items(std::span<const NotifyItem> notices, double now,
                                                std::vector<AttentionItem> own,
                                                const std::set<std::string, std::less<>>& read);

// The texts of the stored read marks; none when the setting is absent or no array.
std::set<std::string, std::less<>> read_attention_marks();

// Per item: <li class="k-{class}"> with its marker, title, detail and age.
std::string render_attention_item(std::span<const AttentionItem> open);
// The panel, with the "Clear read" form while anything is open.
std::string render_needs_attention(std::span<const AttentionItem> open);

// Marks every notifier item and every own item read, replacing the stored marks:
// kClearedText, or the storage error's text.
Result<std::string> mark_attention_read();

}  // namespace vantrel::app
