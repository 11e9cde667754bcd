/*
 * Turns copied chain text into links, then picks those worth taking over. parse_chain_text cuts a
 * line into systems, signatures, code, "key=value" fields and an optional note; a line failing a
 * required step adds one problem and no link, and the parse goes on. System tokens go through the
 * caller's resolver. newer_links checks the times again itself, so it doesn't rely on the parse
 * having run with check_future.
 */
#include "domain/wormhole/chain_import.hpp"

#include "base/ascii.hpp"
#include "base/text_pieces.hpp"
#include "base/utf8.hpp"

#include <fmt/format.h>

#include <cmath>

namespace vantrel::domain::wormhole {

namespace {

constexpr std::string_view kFieldSeparator = " | ";
constexpr std::string_view kPairSeparator = " > ";
constexpr std::string_view kNone = "-";
constexpr size_t kLineParts = 5;
constexpr size_t kRequiredParts = 4;
constexpr double kFutureSlack = 86400;  // a day of clock difference between two players

// Cut at the first four separators; the note keeps any later ones.
std::vector<std::string_view> line_parts(std::string_view line) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < kLineParts) {
        const size_t at = line.find(kFieldSeparator);
        if (at == std::string_view::npos) break;
        parts.push_back(trim_white_space(line.substr(0, at)));
        line.remove_prefix(at + kFieldSeparator.size());
    }
    parts.push_back(trim_white_space(line));
    return parts;
}

std::string none_if_dash(std::string_view text) { return text == kNone ? std::string() : std::string(text); }

// The value of the first "key=" token; nothing when no token has the key.
std::optional<std::string_view> token_value(std::string_view fields, std::string_view key) {
    // The size test comes first to keep token[key.size()] in range. The "=" must follow the key
    // directly, so "last" doesn't match "lastly=1", and "eol=" gives an empty value, not nothing.
    for (std::string_view token : split_white_space(fields))
        if (token.size() > key.size() && token.starts_with(key) && token[key.size()] == '=')
            return token.substr(key.size() + 1);
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> split_pair(std::string_view text) {
    const size_t at = text.find(kPairSeparator);
    if (at == std::string_view::npos) return std::nullopt;
    return std::pair{std::string(trim_white_space(text.substr(0, at))),
                     std::string(trim_white_space(text.substr(at + kPairSeparator.size())))};
}

std::optional<double> line_number_field(std::string_view fields, std::string_view key) {
    auto value = token_value(fields, key);
    if (!value) return std::nullopt;
    // If the first token with the key has no readable number, a later token with that key isn't
    // tried.
    return parse_decimal_f64(*value);
}

std::optional<int64_t> resolve_system_token(const UniverseMap& map, std::string_view token) {
    // A number the map doesn't hold falls through to the name search, so a system named in digits
    // can still be found.
    if (auto id = parse_decimal_i64(token); id && map.system(*id)) return *id;
    std::optional<int64_t> best;
    // The walk doesn't stop at the first match, so the answer doesn't depend on the order of the
    // map.
    for (const auto& [id, system] : map.systems)
        if (ascii_iequals(system.name, token) && (!best || id < *best)) best = id;
    return best;
}

ChainParse parse_chain_text(std::string_view text, const SystemResolver& resolver, bool check_future, double now) {
    ChainParse out;
    size_t number = 0;
    for_each_line(text, [&](std::string_view raw) {
        ++number;
        // Trimming takes the last blank off a closing " | ", so an empty note isn't cut off as a
        // fifth part. The "|" left behind is one more token in the fields, which no key matches.
        const std::string_view line = trim_white_space(raw);
        // The returns in this lambda end one line, not the whole parse.
        if (line.empty() || line.starts_with(kChainTextHeader)) return;
        const std::vector<std::string_view> parts = line_parts(line);
        if (parts.size() < kRequiredParts) {
            out.problems.push_back(fmt::format("Line {}: not a chain line.", number));
            return;
        }
        auto systems = split_pair(parts[0]);
        if (!systems) {
            out.problems.push_back(fmt::format("Line {}: systems missing.", number));
            return;
        }
        const std::optional<int64_t> left = resolver(systems->first), right = resolver(systems->second);
        if (!left || !right) {
            out.problems.push_back(
                fmt::format("Line {}: unknown system {} or {}.", number, systems->first, systems->second));
            return;
        }
        const std::string_view fields = parts[3];
        const std::optional<double> first = line_number_field(fields, "first"),
                                    last = line_number_field(fields, "last");
        if (!first || !last) {
            out.problems.push_back(fmt::format("Line {}: times missing.", number));
            return;
        }
        // Equal times pass. With now at 1000000 and check_future set, a last time of 1086400 still
        // passes and 1086401 doesn't.
        if (*last < *first || (check_future && *last > now + kFutureSlack)) {
            out.problems.push_back(fmt::format("Line {}: times don't add up.", number));
            return;
        }

        std::pair<std::string, std::string> sigs;
        // Signatures are optional: a lone "-" has no " > " and leaves both ids empty without a
        // problem, and "ABC-123 > -" fills the first only.
        if (auto given = split_pair(parts[1])) sigs = {none_if_dash(given->first), none_if_dash(given->second)};
        Link link;
        link.a = *left;
        link.b = *right;
        link.sig_a = std::move(sigs.first);
        link.sig_b = std::move(sigs.second);
        // The lower id goes in a, and the signatures move along so that each stays with its own
        // system. Systems 7 > 3 with signatures X > Y become a=3, b=7, sig_a=Y, sig_b=X.
        if (link.b < link.a) {
            std::swap(link.a, link.b);
            std::swap(link.sig_a, link.sig_b);
        }
        link.code = none_if_dash(parts[2]);
        link.first_seen = *first;
        link.last_seen = *last;
        link.life = line_number_field(fields, "life").value_or(0);
        link.eol_at = line_number_field(fields, "eol");
        const std::optional<std::string_view> mass = token_value(fields, "mass");
        // Without a mass token the optional is empty and equals neither word, so both flags are
        // false.
        link.critical = mass == "critical";
        link.reduced = mass == "reduced";
        link.kind = std::string(token_value(fields, "kind").value_or(kImportedKind));
        link.note = parts.size() == kLineParts ? std::string(parts[4]) : std::string();
        link.character_id = 0;
        out.links.push_back(std::move(link));
    });
    return out;
}

std::vector<Link> newer_links(const LinkMap& existing, std::span<const Link> imported, double now) {
    std::vector<Link> out;
    for (const Link& l : imported) {
        // Negating the less-than also drops a link whose expiry is NaN, which a plain >= test
        // would let through.
        if (!(now < link_expiry(l))) continue;
        // NaN compares false, so without the isfinite tests it would pass both order checks.
        if (!std::isfinite(l.first_seen) || !std::isfinite(l.last_seen) || l.first_seen > l.last_seen ||
            l.last_seen > now + kFutureSlack)
            continue;
        // On equal last_seen the player's own link stays. Imported links aren't compared with each
        // other, so two for the same pair can both come through.
        if (auto own = existing.find({l.a, l.b}); own != existing.end() && !(l.last_seen > own->second.last_seen))
            continue;
        out.push_back(l);
    }
    return out;
}

}  // namespace vantrel::domain::wormhole
