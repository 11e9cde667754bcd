/*
 * Builds small text pieces for pages. The two list builders return escaped markup, while
 * system_name_or_id returns the raw name, so its callers must escape it before putting it in a
 * page.
 */
#include "app/wormhole/map_fragments.hpp"

#include "app/pagekit/format.hpp"
#include "app/wormhole/library_links.hpp"
#include "domain/wormhole/space_kinds.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace wh = domain::wormhole;

std::vector<std::string> wormhole_site_cells(std::span<const std::string> names, const SiteClasses& classes) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (const std::string& name : names) {
        std::string cell = library_link_or_text("wh", name);
        if (auto it = classes.find(name); it != classes.end()) {
            // A name can be listed with a class that has no label; the check then avoids a
            // trailing blank after the link.
            const std::string text = html_escape(wh::security_label_class(wh::wormhole_class_label(it->second)));
            if (!text.empty()) cell += " " + text;
        }
        out.push_back(std::move(cell));
    }
    return out;
}

std::string system_name_or_id(const wh::UniverseMap* map, int64_t system) {
    const wh::MapSystem* s = map ? map->system(system) : nullptr;
    return s ? s->name : std::to_string(system);
}

std::vector<std::string> system_counts_text(std::span<const std::pair<int64_t, int64_t>> counts,
                                            const wh::UniverseMap& map, size_t limit) {
    std::vector<std::string> out;
    // Caps the work at what is there: a limit of 5 with 3 pairs gives 3 texts, and a limit of 0
    // gives none.
    const size_t n = std::min(limit, counts.size());
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const auto& [system, count] = counts[i];
        out.push_back(fmt::format("{} {}", html_escape(system_name_or_id(&map, system)), count));
    }
    return out;
}

}  // namespace vantrel::app
