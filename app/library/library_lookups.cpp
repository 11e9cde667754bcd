/*
 * Answers name lookups and word searches over a LibraryIndex. A lookup trims and lower-cases the
 * name, finds its link in one section and turns the link's id into a dashboard address; the ore
 * and link forms are built on that one step. A search takes its positions from the index's table
 * or from a walk over every name, and both ways share the same word test, sort and removal of
 * repeats. The hooks set by install_library_lookups ask for the shared index on each call, so a
 * newly put index is used from the next call on.
 */
#include "app/library/library_lookups.hpp"

#include "app/market/market_item_view.hpp"
#include "app/mining/mining_screen.hpp"
#include "app/pagekit/format.hpp"
#include "app/wormhole/library_links.hpp"
#include "base/encoding.hpp"
#include "base/utf8.hpp"

#include <boost/json/object.hpp>

#include <algorithm>
#include <set>
#include <tuple>

namespace vantrel::app {

namespace {

namespace json = boost::json;

constexpr std::array<std::string_view, 5> kItemSections = {"ore", "moon", "ice", "gas", "pi"};

// One matching name with its sort keys. The link points into the index, so a Hit must not outlive
// it.
struct Hit {
    bool not_first = false;   // the name doesn't begin with the first word
    size_t length = 0;        // of the name, in bytes
    const LibraryLink* link = nullptr;
};

// Words match anywhere in the name, in any order, and may overlap: "dark ochre" holds both "ark"
// and "dark".
bool holds_every_word(std::string_view name, const std::vector<std::string>& words) {
    return std::all_of(words.begin(), words.end(),
                       [&](const std::string& w) { return name.find(w) != std::string_view::npos; });
}

boost::json::array find_hits(const LibraryIndex& index, std::string_view text, size_t limit, bool use_table) {
    std::vector<std::string> words;
    for (std::string_view w : split_white_space(text)) words.push_back(unicode_lower(w));
    json::array out;
    // Without this, a blank text would match every name, since all_of over no words is true, and
    // words.front() would have nothing to read.
    if (words.empty()) return out;

    std::vector<Hit> hits;
    const auto consider = [&](size_t at) {
        const std::string& name = index.names[at];
        if (!holds_every_word(name, words)) return;
        hits.push_back({!name.starts_with(words.front()), name.size(), &index.links[at]});
    };
    // The table may give no answer, and then every name is walked. Its candidates may include
    // names that don't match, because consider tests the words again; a match it left out would be
    // lost.
    std::optional<std::vector<uint32_t>> narrowed;
    if (use_table) narrowed = index.search.candidates(words);
    if (narrowed)
        for (uint32_t at : *narrowed) consider(at);
    else
        for (size_t at = 0; at < index.names.size(); ++at) consider(at);

    const auto section_key = [](const Hit& h) { return kLibrarySections[h.link->section].key; };
    // False sorts before true, so for "ark" the name "arkonor" (false, 7) comes before "dark"
    // (true, 4) although it is longer.
    std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
        return std::make_tuple(a.not_first, a.length, std::string_view(a.link->id), section_key(a)) <
               std::make_tuple(b.not_first, b.length, std::string_view(b.link->id), section_key(b));
    });
    // An entry matched by both its name and its alias is in hits twice; the better ranked one is
    // met first and the later one dropped. The limit counts rows put out, so dropped repeats don't
    // use it up.
    std::set<std::pair<std::string_view, uint8_t>> listed;
    for (const Hit& h : hits) {
        if (out.size() >= limit) break;
        if (!listed.emplace(h.link->id, h.link->section).second) continue;
        const LibrarySection& s = kLibrarySections[h.link->section];
        json::object row;
        row["href"] = library_entry_address(s.key, h.link->id);
        row["kind"] = std::string(kLibraryKindPrefix) + std::string(s.kind);
        row["label"] = h.link->id;
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace

std::string library_entry_address(std::string_view section, std::string_view id) {
    return "/library?v=" + std::string(section) + "&p=" + url_encode(id);
}

std::optional<std::string> library_lookup_in(const LibraryIndex* index, std::string_view section,
                                             std::string_view name) {
    if (!index) return std::nullopt;
    const LibraryLink* link = index->find(section, unicode_lower(trim_white_space(name)));
    if (!link) return std::nullopt;
    // The address is made from the link's id, not from the name asked for, so an alias leads to
    // the same address as the entry's own name.
    return library_entry_address(section, link->id);
}

std::string library_link_or_text_in(const LibraryIndex* index, std::string_view section, std::string_view name) {
    std::string escaped = html_escape(name);
    auto address = library_lookup_in(index, section, name);
    if (!address) return escaped;
    // Safe unescaped: a hit is under one of the fixed section keys, and the id is url_encode'd.
    return "<a href=\"" + *address + "\" title=\"" + std::string(kLibraryLinkTitle) + "\">" + escaped + "</a>";
}

std::optional<std::string> library_entry_for_ore_in(const LibraryIndex* index, std::string_view item_name) {
    // The prefix is 11 characters, so "more than 10" admits a name just long enough to hold it.
    // The match is case-sensitive and made before trimming: "Compressed Arkonor" becomes
    // "Arkonor", while "compressed Arkonor" is looked up whole.
    if (item_name.size() > 10 && item_name.starts_with(kCompressedPrefix)) item_name.remove_prefix(kCompressedPrefix.size());
    for (std::string_view section : kItemSections)
        if (auto address = library_lookup_in(index, section, item_name)) return address;
    return std::nullopt;
}

std::optional<std::string> library_entry_for_ore(std::string_view item_name) {
    // The temporary shared_ptr keeps the index alive until the call has returned, and the result
    // owns its text.
    return library_entry_for_ore_in(library_index().get(), item_name);
}

std::optional<SiteGasList> library_site_gas_in(const LibraryIndex* index, std::string_view site) {
    if (!index) return std::nullopt;
    auto it = index->gas_sites.find(unicode_lower(trim_white_space(site)));
    if (it == index->gas_sites.end() || it->second.empty()) return std::nullopt;
    SiteGasList out{std::string(site), {}};
    // The index stores (name, units) and the answer is (units, name), so the pair is turned round
    // here.
    for (const auto& [name, units] : it->second) out.gas.emplace_back(units, name);
    return out;
}

boost::json::array library_find_in(const LibraryIndex* index, std::string_view text, size_t limit) {
    if (!index) return {};
    return find_hits(*index, text, limit, true);
}

boost::json::array library_find(std::string_view text, size_t limit) {
    // No words, no index asked for.
    if (split_white_space(text).empty()) return {};
    return library_find_in(library_index().get(), text, limit);
}

boost::json::array library_find_by_scan(const LibraryIndex& index, std::string_view text, size_t limit) {
    return find_hits(index, text, limit, false);
}

void install_library_lookups() {
    set_library_links({
        .lookup = [](std::string_view section, std::string_view name) {
            return library_lookup_in(library_index().get(), section, name);
        },
        .link_or_text = [](std::string_view section, std::string_view label) {
            return library_link_or_text_in(library_index().get(), section, label);
        },
        .index_lookup = [](std::string_view site) -> std::optional<std::vector<SiteGas>> {
            auto found = library_site_gas_in(library_index().get(), site);
            if (!found) return std::nullopt;
            std::vector<SiteGas> gas;
            // `found` is this lambda's own copy, so its names can be moved out without touching
            // the index.
            for (auto& [units, name] : found->gas) gas.emplace_back(static_cast<double>(units), std::move(name));
            return gas;
        },
    });
    // The market's hook also gets the generation counter, which tells it when an earlier answer
    // may no longer hold.
    set_library_entry_for_ore([](std::string_view name) { return library_entry_for_ore(name); });
    (void)set_library_lookup([](std::string_view name) { return library_entry_for_ore(name); },
                             library_index_generation);
}

}  // namespace vantrel::app
