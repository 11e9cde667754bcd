#include "app/pagekit/page_key.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <vector>

namespace vantrel::app {
namespace {

constexpr std::array<std::string_view, 25> kWarmablePages = {
    "pi",     "lp",      "map",     "mail",    "plex",     "alts",     "flips",     "access",   "orders",
    "market", "mining",  "clones",  "agents",  "routes",   "search",   "layouts",   "library",  "gankers",
    "previews", "overview", "industry", "finances", "fittings", "character", "dashboard",
};

// Searches, mail views being written or paged, and similar one-off views.
constexpr std::array<std::string_view, 7> kOneOffParams = {"q", "fwd", "all", "open", "reply", "older", "offer"};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<int64_t> parse_character_field(std::string_view s) {
    auto n = parse_form_int(s);
    if (!n) return std::nullopt;
    return *n;
}

// The pieces of a key's query part, decoded; a piece without "=" has no value.
template <class F>
void for_each_query_piece(std::string_view query, F&& f) {
    size_t start = 0;
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        std::string_view piece = query.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        size_t eq = piece.find('=');
        f(page_key_unescape(piece.substr(0, eq)),
          eq == std::string_view::npos ? std::optional<std::string>{} : page_key_unescape(piece.substr(eq + 1)));
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
}

// Everything after the third "|", or empty when the key has fewer.
std::string_view key_query(std::string_view key) {
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        at = key.find('|', at);
        if (at == std::string_view::npos) return {};
        ++at;
    }
    return key.substr(at);
}

}  // namespace

std::string page_key_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '%': out += "%25"; break;
            case '&': out += "%26"; break;
            case '=': out += "%3D"; break;
            case '|': out += "%7C"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string page_key_unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::optional<std::string> page_snapshot_key(std::string_view page, std::optional<int64_t> character_id,
                                             std::optional<std::string_view> tab, const QueryMap& query) {
    if (page == "library") return std::nullopt;
    for (std::string_view name : {"note", "bad", "refresh"})
        if (query.contains(name)) return std::nullopt;
    // Rendering /pi?view=... stores that view: a snapshot would answer a tab
    // click without storing it, and a warm-up of an old tab would store it later.
    if (page == "pi" && query.contains("view")) return std::nullopt;
    std::string key = fmt::format("{}|{}|{}|", page, character_id.value_or(0), page_key_escape(tab.value_or("")));
    bool first = true;
    // QueryMap holds one value per name in byte order of the names: the sort the key needs.
    for (const auto& [name, value] : query) {
        if (name == "k") continue;   // the session token stays out of stored keys and pages
        if (!first) key.push_back('&');
        first = false;
        key += page_key_escape(name);
        key.push_back('=');
        key += page_key_escape(value);
    }
    return key;
}

std::optional<PageRequest> split_page_key(std::string_view key) {
    size_t bar1 = key.find('|');
    if (bar1 == std::string_view::npos) return std::nullopt;
    size_t bar2 = key.find('|', bar1 + 1);
    std::string_view character = key.substr(bar1 + 1, bar2 == std::string_view::npos ? std::string_view::npos
                                                                                      : bar2 - bar1 - 1);
    auto id = parse_character_field(character);
    if (!id || bar2 == std::string_view::npos) return std::nullopt;
    size_t bar3 = key.find('|', bar2 + 1);
    if (bar3 == std::string_view::npos) return std::nullopt;

    PageRequest req;
    req.page = std::string(key.substr(0, bar1));
    if (*id != 0) req.character_id = *id;
    std::string tab = page_key_unescape(key.substr(bar2 + 1, bar3 - bar2 - 1));
    if (!tab.empty()) req.tab = std::move(tab);
    std::string_view query = key.substr(bar3 + 1);
    if (!query.empty()) {
        for_each_query_piece(query, [&](std::string name, std::optional<std::string> value) {
            if (value) req.query.insert_or_assign(std::move(name), std::move(*value));
        });
    }
    return req;
}

bool warmable_page(std::string_view key) {
    std::string_view page = key.substr(0, key.find('|'));
    return std::find(kWarmablePages.begin(), kWarmablePages.end(), page) != kWarmablePages.end();
}

bool visit_worth_recording(std::string_view key) {
    std::string_view query = key_query(key);
    if (query.empty()) return true;
    bool worth = true;
    for_each_query_piece(query, [&](const std::string& name, const std::optional<std::string>& value) {
        const std::string v = value.value_or("");
        if (v == "compose") worth = false;
        if (!v.empty() && std::find(kOneOffParams.begin(), kOneOffParams.end(), name) != kOneOffParams.end())
            worth = false;
    });
    return worth;
}

bool background_renderable_key(std::string_view key) {
    auto req = split_page_key(key);
    if (!req || !warmable_page(key)) return false;
    if (req->tab == "compose") return false;
    // Only the canonical text of a cacheable view: the key made again from what it
    // reads back to must be the very key, so nothing else can name a render.
    std::optional<std::string_view> tab;
    if (req->tab) tab = *req->tab;
    if (req->query.contains("k")) return false;
    auto again = page_snapshot_key(req->page, req->character_id, tab, req->query);
    return again && *again == key;
}

}  // namespace vantrel::app
