// The console's words over the stored pilots and ESI: `chars` lists the pilots
// with the state of their logins, `set` changes a pilot's labels and main flag,
// `status` shows the game server's status and `get` reads any ESI route for no,
// one or several pilots and prints the reply as JSON. Reached from the command table (cli).
#pragma once
#include "app/bin/console.hpp"
#include "core/storage/character_store.hpp"
#include "core/esi/esi_client.hpp"
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app::cli {

inline constexpr std::string_view kNoCharactersYet = "No characters yet. Run `vantrel login`.";
inline constexpr std::string_view kNoMainSet = "No main set. Use `vantrel set <name> --main`.";
inline constexpr std::string_view kPutIdInPath = "Put the corporation or alliance id in the path.";
inline constexpr std::string_view kReloginNeeded = "RELOGIN NEEDED";
inline constexpr std::string_view kRefreshesOnUse = "ok (refreshes on use)";

std::string no_character_matching_text(std::string_view text);   // "No character matching '{}'. Run `vantrel chars`."
// ambiguous_text, updated_text and character_table show stored names and labels
// through console_text.
std::string ambiguous_text(std::string_view text, const std::vector<std::string>& names);   // "'{}' is ambiguous: {}"
std::string no_account_text(std::string_view label);              // "No characters on account '{}'."
std::string updated_text(std::string_view name);                  // "Updated {}."
std::string server_status_text(long long players, std::string_view version);   // "Tranquility: {} ..."

// One pilot named on the command line: its id, else its whole name ignoring
// case, else the one name that begins with the text (ignoring case). Walks the
// store in id order, so an exact name always wins over a longer one.
Result<core::Character> resolve_character(const core::CharacterStore& store, std::string_view text);

// The pilots of a who-word: `public` none, `main` the main pilots in id order,
// `all` every pilot in list order, "@label" the pilots of that account (ASCII
// case ignored) in list order, anything else the one pilot it resolves to.
Result<std::vector<core::Character>> select_characters(const core::CharacterStore& store, std::string_view who);

// The `chars` table for pilots in list order, with `now` in Unix seconds.
std::vector<std::string> character_table(const std::vector<core::Character>& pilots, double now);

// The path read for a pilot: every "{character_id}" filled in with its id.
std::string fill_character_path(std::string_view path, std::int64_t character_id);

// One read of a route for `get`: the first page only, or every page joined in
// page order. The error is the ESI failure's user text.
Result<boost::json::value> esi_get_json(const core::EsiClient& client, std::string_view path,
                                        const core::QueryPairs& query, bool one_page);

// The commands' results, as the command line prints them.
Result<std::vector<std::string>> chars_command();
Result<std::string> set_command(const SetArgs& args);
Result<std::string> status_command();
// Any failed entry makes the whole JSON text the error.
Result<std::string> get_command(const GetArgs& args);

int run_chars(Args args, Streams io);
int run_set(Args args, Streams io);
int run_status(Args args, Streams io);
int run_get(Args args, Streams io);

}  // namespace vantrel::app::cli
