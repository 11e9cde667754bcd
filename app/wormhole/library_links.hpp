// What the chain map asks of the reference library: an entry's address, a link
// to an entry (or the escaped label), and a site's gas list. The Library fills
// the seam once it has loaded; until then every answer is "not loaded": no
// address, the escaped label, no gas list. The system panel and the map's
// fragments ask through the three functions below.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

// One gas of a site's page: the amount in units and the gas type's name.
using SiteGas = std::pair<double, std::string>;

struct LibraryLinks {
    // (section "systems" or "wh", name) to the entry's address.
    std::function<std::optional<std::string>(std::string_view section, std::string_view name)> lookup;
    // (section "sites" or "wh", label) to a link to the entry, or the escaped label.
    std::function<std::string(std::string_view section, std::string_view label)> link_or_text;
    // A site's name to its gas list, from the Library's page index.
    std::function<std::optional<std::vector<SiteGas>>(std::string_view site)> index_lookup;
};

// Puts the Library's answers in place (an empty member answers "not loaded");
// gives back the previous set.
LibraryLinks set_library_links(LibraryLinks links);

std::optional<std::string> library_lookup(std::string_view section, std::string_view name);
std::string library_link_or_text(std::string_view section, std::string_view label);
std::optional<std::vector<SiteGas>> library_index_lookup(std::string_view site);

}  // namespace vantrel::app
