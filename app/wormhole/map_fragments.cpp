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
            const std::string text = html_escape(wh::security_label_class(wh::wormhole_class_label(it->second)));
            if (!text.empty()) cell += " " + text;
        }
        out.push_back(std::move(cell));
    }
    return out;
}

std::vector<std::string> system_counts_text(std::span<const std::pair<int64_t, int64_t>> counts,
                                            const wh::UniverseMap& map, size_t limit) {
    std::vector<std::string> out;
    const size_t n = std::min(limit, counts.size());
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const auto& [system, count] = counts[i];
        const wh::MapSystem* s = map.system(system);
        out.push_back(fmt::format("{} {}", html_escape(s ? s->name : std::to_string(system)), count));
    }
    return out;
}

}  // namespace vantrel::app
