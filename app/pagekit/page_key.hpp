// Page keys: the one text that names a screen view in the snapshot cache
// ("page|character|tab|query"), made by the page loader and read back by the
// background renderer, the warm-pages job and /snap/fresh.
// Names, values and the tab are percent-encoded for "%", "&", "=" and "|", so
// every key reads back to the request it was made from.
#pragma once
#include "app/pagekit/forms.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

// A page key read back.
struct PageRequest {
    std::string page;
    std::optional<int64_t> character_id;   // none for 0
    std::optional<std::string> tab;        // none when empty
    QueryMap query;
};

// The key of a view, or none when the view must not be cached: the page is
// "library", the query holds `note`, `bad` or `refresh`, or the page is "pi" with a
// `view` (its render stores the view). The session token's
// `k` never becomes part of a key.
std::optional<std::string> page_snapshot_key(std::string_view page, std::optional<int64_t> character_id,
                                             std::optional<std::string_view> tab, const QueryMap& query);

std::optional<PageRequest> split_page_key(std::string_view key);

// The page of the key is one the background renderer may keep warm.
bool warmable_page(std::string_view key);

// False for one-off views (searches, mail being written or paged, ...), whose
// visits are not worth remembering.
bool visit_worth_recording(std::string_view key);

// A key the page loader could have written for a cacheable view, naming a page
// the background renderer may render: what /snap/fresh accepts before it starts work.
bool background_renderable_key(std::string_view key);

std::string page_key_escape(std::string_view text);
std::string page_key_unescape(std::string_view text);

}  // namespace vantrel::app
