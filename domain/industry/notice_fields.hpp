// The text steps of reading an in-game notification: a readable title made
// from its camel-case type word, the top-level key/value pairs of its body, and
// a value without its quotes. The notification reader (domain/notices) calls them.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain {

// "StructureUnderAttack" -> "Structure under attack", "NPCStandingsLost" ->
// "NPC standings lost": trailing digits and one suffix (Msg, Notification,
// Notice) go, and capitals start lower-case words unless they form an acronym.
std::string humanize_notice_type(std::string_view type_word);

// The (key, value) pairs of a body's top-level "key: value" lines, both trimmed,
// in body order; indented lines and list items ("- ...") belong to nested values.
std::vector<std::pair<std::string, std::string>> parse_notice_fields(std::string_view body);

// Without every leading and trailing ' and "; quotes inside stay.
std::string_view trim_quotes(std::string_view text);

}  // namespace vantrel::domain
