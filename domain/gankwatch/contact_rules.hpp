// The small rules of a contact marking round that need no game or network: the
// writes grouped by standing, the gankers one character marks, the query of a
// deleting request, the names and colours of the round's notice, the problems
// the round keeps and the message it ends with. app/gankwatch/contact_marking
// runs the round with them.
#pragma once
#include "domain/gankwatch/gank_records.hpp"
#include "domain/gankwatch/ganker_ranking.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::domain {

// A request adds or changes at most 100 contacts and deletes at most 20.
inline constexpr size_t kContactsPerWrite = 100;
inline constexpr size_t kContactsPerDelete = 20;
// The notice names at most this many gankers of each colour.
inline constexpr size_t kNamesPerColour = 5;

inline constexpr std::string_view kReadContactsScope = "esi-characters.read_contacts.v1";
inline constexpr std::string_view kWriteContactsScope = "esi-characters.write_contacts.v1";

inline constexpr std::string_view kWatchOffText = "Gank watch is off; no contacts of ours to remove.";
inline constexpr std::string_view kAllowContactsNote = "{}: allow contacts by logging in again on EVE access.";
inline constexpr std::string_view kListFullNote = "{}: contact list full, {} gankers left off.";
inline constexpr std::string_view kRoundMessage = "{} contacts added, {} standings changed, {} removed.";
inline constexpr std::string_view kNoticeTitle = "Gank Watch";

// One group per distinct key, keys ascending, each with its items in input order.
std::vector<std::pair<int32_t, std::vector<int64_t>>> group_by_key(std::span<const std::pair<int64_t, int32_t>> pairs);

// The rows a character marks: none when it takes no part, else every row whose
// id the player has not taken over (`yours`, which may be absent).
std::vector<GankerRow> targets_for_character(std::span<const GankerRow> rows, bool takes_part,
                                             const std::vector<int64_t>* yours);

// ("contact_ids", id) once per id, in order.
std::vector<std::pair<std::string, std::string>> contact_ids_query(std::span<const int64_t> ids);

// The names of the ids in order; ids without a name are left out.
std::vector<std::string> names_for_ids(std::span<const int64_t> ids, const std::unordered_map<int64_t, std::string>& names);

// The history sweep's messages (those beginning with "zKillboard"), in order.
std::vector<std::string> keep_feed_errors(const std::vector<std::string>& errors);

// Adds the source's ids that are no NPC corporation.
void extend_without_npc(IdSet& target, const IdSet& source);

// The gankers the round newly added that its notice names, in ganker-list
// order: orange (a fixed -5, or unfixed with fewer than 2 ganks) and red, at
// most kNamesPerColour of each.
struct NoticeIds {
    std::vector<int64_t> red;
    std::vector<int64_t> orange;
};
NoticeIds notice_ids(std::span<const GankerRow> rows, const IdSet& newly_added);

// The notice's body: "Set red: {}" and "Set orange: {}" (names joined with ", ")
// joined with ". ", red first, a colour whose names join to nothing left out;
// empty when both do.
std::string notice_body(const std::vector<std::string>& red, const std::vector<std::string>& orange);

// "{} contacts added, {} standings changed, {} removed." and the notes after a space.
std::string round_message(size_t added, size_t changed, size_t removed, const std::vector<std::string>& notes);

}  // namespace vantrel::domain
