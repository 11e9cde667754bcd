// Links to the public killboard's pages, as the gank watch's page and panel
// show them: a killmail's time and class (the panel's kills row), and pilots,
// corporations and alliances by name (the panel's "Who" cell, the gankers and
// the names marked by hand). Each gives one finished piece per item, in order.
#pragma once
#include "app/pagekit/fragments.hpp"
#include "domain/gankwatch/gank_records.hpp"
#include "domain/gankwatch/system_summaries.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

// The site's address the links start with: the checked override, or the
// program's own address when the override can't be used.
std::string killboard_site();

// The names the links show: the ids (sorted, each once) named through a public
// ESI client; none at all when no client can be built.
NameTable linked_names(std::vector<int64_t> ids);

// "HH:MM" cut from a killmail time text (its bytes 12 to 16); empty when the
// text is shorter or the cut would split a character.
std::string kill_hour_minute(std::string_view time);

// `<a href="{site}/kill/{id}/" target="_blank" title="Open this killmail on
// zKillboard">{HH:MM} <span class="{class}">{label}</span></a>` for at most the
// first `limit` kills: "gank" (bad), "CONCORD" (warnc) or "fight" (muted).
std::vector<std::string> kill_time_links(std::string_view site, std::span<const domain::SystemKill> kills,
                                         size_t limit);

// `<a href="{site}/{kind}/{id}/" target="_blank">{name}</a>` for at most the
// first `limit` entries: the escaped name, or the id when `names` lacks it.
std::vector<std::string> killboard_entity_links(std::string_view site,
                                                std::span<const std::pair<domain::Kind, int64_t>> entities,
                                                const NameTable& names, size_t limit);

}  // namespace vantrel::app
