/*
 * Finds stored pilots by the words typed on the command line, reads ESI for them and lays out the
 * answers as text. The run functions parse what arguments they take and print what the matching
 * command function returns, so the commands themselves work without a console. get_command picks
 * its pilots through select_characters, which leaves single names to resolve_character, and then
 * fills the path and reads the route for one pilot after another. Nothing is kept between calls: a
 * command that needs the store loads it anew, and only set_command writes it back.
 */
#include "app/bin/character_commands.hpp"

#include "core/storage/config.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "base/json_text.hpp"
#include "base/utf8.hpp"

#include <boost/json/object.hpp>

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>

namespace vantrel::app::cli {

namespace json = boost::json;

namespace {

// These two reduce the store's and ESI's own errors to their user text, so the commands can all
// return the one Error type.
Error store_error(const core::StoreError& e) { return Error{e.text()}; }
Error esi_error(const core::EsiError& e) { return Error{core::esi_error_text(e)}; }

// A signed 64-bit decimal number with at most one leading sign; a sign alone is none.
std::optional<std::int64_t> parse_id(std::string_view text) {
    // std::from_chars reads a minus but no plus, so the plus is taken off by hand. Without the
    // second test "+-5" would be read as -5.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text has to be used up: "95a" stops at the "a" and is no id, so a name that starts
    // with digits goes on to the name search. A number too large for 64 bits sets `ec` and is no
    // id either.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

// Only A to Z are folded. Bytes of accented letters must match exactly, unlike in
// resolve_character, which compares through unicode_lower.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

// Columns are as wide as a count of characters, not bytes, so names with
// accented letters line up with the rest. A longer text is never cut.
std::string padded(std::string_view text, size_t width) {
    // In UTF-8 each byte after a character's first has the form 10xxxxxx. Those are skipped, so
    // "é" with its two bytes counts as one.
    size_t chars = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++chars;
    std::string out(text);
    if (chars < width) out.append(width - chars, ' ');
    return out;
}

// The marker is two characters wide, so the token has 2 + 28 + 12 + 14 = 56 characters before it,
// unless a longer text pushes it to the right.
std::string table_line(std::string_view marker, std::string_view name, std::string_view id,
                       std::string_view account, std::string_view token) {
    return fmt::format("{}{}{}{}{}", marker, padded(name, 28), padded(id, 12), padded(account, 14), token);
}

// The relogin flag is tested first, so a pilot that needs a new login shows that even while the
// stored token has time left.
std::string token_column(const core::Character& c, double now) {
    if (c.needs_relogin) return std::string(kReloginNeeded);
    if (c.expires_at > now) {
        // Cut toward zero; a hand-edited expiry far in the future must not overflow.
        const double minutes = std::trunc((c.expires_at - now) / 60);
        // The bound lies just under the largest long long, which keeps the cast defined. With 150
        // seconds left, 150 / 60 = 2.5 is cut to 2 and shows as "ok (2m left)"; 30 seconds show as
        // 0m.
        const long long shown = minutes >= 9.2e18 ? std::numeric_limits<long long>::max()
                                                  : static_cast<long long>(minutes);
        return fmt::format("ok ({}m left)", shown);
    }
    return std::string(kRefreshesOnUse);
}

// ESI's player count as a whole number; anything else counts as nobody.
long long players_of(const json::value& status) {
    const auto* obj = status.if_object();
    const json::value* players = obj ? obj->if_contains("players") : nullptr;
    if (!players) return 0;
    if (players->is_int64()) return players->get_int64();
    if (players->is_uint64()) {
        const auto n = players->get_uint64();
        // A value above the signed range would turn negative in the cast, so it counts as 0.
        return n > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()) ? 0 : static_cast<long long>(n);
    }
    if (players->is_double()) {
        const double d = players->get_double();
        // Only a finite whole number in range is cast: 31000.0 gives 31000, while 31000.5 falls
        // through to 0.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) return static_cast<long long>(d);
    }
    return 0;
}

std::string version_of(const json::value& status) {
    const auto* obj = status.if_object();
    const json::value* version = obj ? obj->if_contains("server_version") : nullptr;
    if (version && version->is_string()) return std::string(version->get_string());
    return "unknown";
}

// Takes the place of a pilot's reply that couldn't be read, so the output still has an entry for
// that pilot.
json::value error_entry(std::string_view text) { return json::object{{"error", text}}; }

std::string pretty(const json::value& v) { return json_text(v, {.pretty = true}); }

}  // namespace

std::string no_character_matching_text(std::string_view text) {
    return fmt::format("No character matching '{}'. Run `vantrel chars`.", text);
}

std::string ambiguous_text(std::string_view text, const std::vector<std::string>& names) {
    std::vector<std::string> shown;
    for (const auto& name : names) shown.push_back(console_text(name));
    return fmt::format("'{}' is ambiguous: {}", text, fmt::join(shown, ", "));
}

std::string no_account_text(std::string_view label) { return fmt::format("No characters on account '{}'.", label); }

std::string updated_text(std::string_view name) { return fmt::format("Updated {}.", console_text(name)); }

std::string server_status_text(long long players, std::string_view version) {
    return fmt::format("Tranquility: {} players online, server version {}", players, version);
}

Result<core::Character> resolve_character(const core::CharacterStore& store, std::string_view text) {
    if (auto id = parse_id(text)) {
        // A number that is no stored id isn't an error yet; it falls through to the names, so a
        // pilot whose name is made of digits can still be found.
        if (auto it = store.characters.find(*id); it != store.characters.end()) return it->second;
    }
    const std::string wanted = unicode_lower(text);
    // Points into the store, which the caller keeps alive for the call; the pilot that is returned
    // is a copy.
    std::vector<const core::Character*> prefixed;
    for (const auto& [id, c] : store.characters) {
        const std::string name = unicode_lower(c.name);
        if (name == wanted) return c;
        // Only collected here, because an exact name may still follow: with "Ann Lee" stored
        // before "Ann", the text "ann" collects the first and then returns the second. An empty
        // text begins every name, so it picks a lone pilot and is ambiguous among several.
        if (name.starts_with(wanted)) prefixed.push_back(&c);
    }
    if (prefixed.empty()) return fail(no_character_matching_text(text));
    if (prefixed.size() == 1) return *prefixed.front();
    std::vector<std::string> names;
    for (const auto* c : prefixed) names.push_back(c->name);
    return fail(ambiguous_text(text, names));
}

Result<std::vector<core::Character>> select_characters(const core::CharacterStore& store, std::string_view who) {
    // No pilots is a valid answer here, not an error. The fixed words match in lower case only and
    // come before names, so "all" is never looked up as a pilot but "All" is.
    if (who == "public") return std::vector<core::Character>{};
    if (who == "main") {
        std::vector<core::Character> mains;
        for (const auto& [id, c] : store.characters)
            if (c.main) mains.push_back(c);
        if (mains.empty()) return fail(std::string(kNoMainSet));
        return mains;
    }
    if (who == "all") return core::list_characters(store);
    if (who.starts_with('@')) {
        // A lone "@" leaves an empty label, which selects the pilots that have no account label.
        const std::string_view label = who.substr(1);
        std::vector<core::Character> on_account;
        for (auto& c : core::list_characters(store))
            if (equal_ignoring_ascii_case(c.account, label)) on_account.push_back(std::move(c));
        if (on_account.empty()) return fail(no_account_text(label));
        return on_account;
    }
    auto one = TRY(resolve_character(store, who));
    return std::vector<core::Character>{std::move(one)};
}

std::vector<std::string> character_table(const std::vector<core::Character>& pilots, double now) {
    std::vector<std::string> lines;
    lines.push_back(table_line("  ", "Character", "ID", "Account", "Token"));
    for (const auto& c : pilots) {
        // Tested for empty after console_text, so a label that it leaves without characters also
        // shows as "-".
        const std::string account = console_text(c.account);
        lines.push_back(table_line(c.main ? "* " : "  ", console_text(c.name), std::to_string(c.character_id),
                                   account.empty() ? "-" : account, token_column(c, now)));
    }
    return lines;
}

std::string fill_character_path(std::string_view path, std::int64_t character_id) {
    static constexpr std::string_view kPlaceholder = "{character_id}";
    const std::string id = std::to_string(character_id);
    std::string out;
    // Each round copies the text before the placeholder, adds the id and drops both from the
    // front, so an inserted id is never searched again. For id 42,
    // "/characters/{character_id}/assets" gives "/characters/", then "42", and "/assets" is added
    // after the loop. A path without the placeholder comes back unchanged.
    for (size_t at = path.find(kPlaceholder); at != std::string_view::npos; at = path.find(kPlaceholder)) {
        out.append(path.substr(0, at));
        out.append(id);
        path.remove_prefix(at + kPlaceholder.size());
    }
    out.append(path);
    return out;
}

Result<json::value> esi_get_json(const core::EsiClient& client, std::string_view path, const core::QueryPairs& query,
                                 bool one_page) {
    auto reply = one_page ? core::esi_get(client, path, query) : core::esi_get_paged(client, path, query);
    if (!reply) return std::unexpected(esi_error(reply.error()));
    return std::move(*reply);
}

Result<std::vector<std::string>> chars_command() {
    auto store = core::load_characters();
    if (!store) return std::unexpected(store_error(store.error()));
    auto pilots = core::list_characters(*store);
    // An empty store is answered with a hint as an ordinary line, not as an error.
    if (pilots.empty()) return std::vector<std::string>{std::string(kNoCharactersYet)};
    // The time is read once, so all rows are measured against the same moment.
    return character_table(pilots, core::unix_now_f64());
}

Result<std::string> set_command(const SetArgs& args) {
    auto store = core::load_characters();
    if (!store) return std::unexpected(store_error(store.error()));
    // Held as a copy, so the name for the closing text doesn't depend on the changes made to the
    // store below.
    const auto pilot = TRY(resolve_character(*store, args.name));
    // Changes go to the loaded store and reach the file only through save_characters, so a label
    // or role that is refused here leaves the file as it was.
    if (auto labelled = core::set_account_and_role(*store, pilot.character_id, args.account, args.role); !labelled)
        return std::unexpected(store_error(labelled.error()));
    // Without the main flag in the arguments, the main setting is left alone; it is not cleared.
    if (args.main) core::set_main_character(*store, pilot.character_id);
    if (auto saved = core::save_characters(*store); !saved) return std::unexpected(store_error(saved.error()));
    return updated_text(pilot.name);
}

Result<std::string> status_command() {
    auto client = core::esi_client();
    if (!client) return std::unexpected(esi_error(client.error()));
    auto status = core::esi_get(*client, "/status");
    if (!status) return std::unexpected(esi_error(status.error()));
    // A reply without usable fields still gives a status line, with 0 players and version
    // "unknown".
    return server_status_text(players_of(*status), version_of(*status));
}

Result<std::string> get_command(const GetArgs& args) {
    const std::string path = args.path.starts_with('/') ? args.path : "/" + args.path;

    // Answered before the store is loaded, so a public read works without a readable characters
    // file. The path is sent without filling in any pilot id, and the reply is printed without a
    // name around it.
    if (args.who == "public") {
        auto client = core::esi_client_public();
        if (!client) return std::unexpected(esi_error(client.error()));
        auto reply = TRY(esi_get_json(*client, path, args.params, args.one_page));
        return pretty(reply);
    }

    auto store = core::load_characters();
    if (!store) return std::unexpected(store_error(store.error()));
    const auto pilots = TRY(select_characters(*store, args.who));

    // One pilot's failure is noted and the loop goes on, so the replies of the others are still
    // printed.
    bool failed = false;
    // Keyed by name in ascending byte order; a second pilot of the same name replaces the first.
    std::map<std::string, json::value> entries;
    for (const auto& pilot : pilots) {
        const std::string filled = fill_character_path(path, pilot.character_id);
        json::value entry;
        // Only the pilot's own id is filled in. A path that still has one of these placeholders
        // gets an error entry and no request is sent.
        if (filled.find("{corporation_id}") != std::string::npos ||
            filled.find("{alliance_id}") != std::string::npos) {
            entry = error_entry(kPutIdInPath);
            failed = true;
        } else if (auto client = core::esi_client_for_character(pilot.character_id); !client) {
            entry = error_entry(core::esi_error_text(client.error()));
            failed = true;
        } else if (auto reply = esi_get_json(*client, filled, args.params, args.one_page); !reply) {
            entry = error_entry(reply.error().text);
            failed = true;
        } else {
            entry = std::move(*reply);
        }
        entries.insert_or_assign(pilot.name, std::move(entry));
    }

    std::string text;
    // Counts the pilots, not the entries: two pilots who share a name leave one entry, and it is
    // still printed under that name. One pilot always has one entry, so begin() is valid here.
    // When `all` finds no pilots, the result is an empty object.
    if (pilots.size() == 1) {
        text = pretty(entries.begin()->second);
    } else {
        json::object keyed;
        for (auto& [name, entry] : entries) keyed.emplace(name, std::move(entry));
        text = pretty(keyed);
    }
    if (failed) return fail(std::move(text));
    return text;
}

int run_chars(Args, Streams io) { return print_lines(io, chars_command()); }

int run_set(Args args, Streams io) {
    auto parsed = parse_set_args(args);
    // Wrong arguments end here, before the store is loaded or changed.
    if (!parsed) return print_usage(io, parsed.error().text);
    return print_result(io, set_command(*parsed));
}

int run_status(Args, Streams io) { return print_result(io, status_command()); }

int run_get(Args args, Streams io) {
    auto parsed = parse_get_args(args);
    if (!parsed) return print_usage(io, parsed.error().text);
    return print_result(io, get_command(*parsed));
}

}  // namespace vantrel::app::cli
