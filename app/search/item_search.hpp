// The "Item search" screen: market items whose name holds the typed text, each
// with a link to the hubs and a button that makes it a staple, then every
// matching stack in the signed-in pilots' hangars, read live from ESI. The
// screen dispatcher calls render_item_search for the "search" key.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr size_t kTypeMatchLimit = 25;
inline constexpr size_t kHangarRowLimit = 40;

inline constexpr std::string_view kNoMarketTypeRowHtml =
    "<tr><td colspan=\"3\">Nothing on the market has that name.</td></tr>";
inline constexpr std::string_view kTypeTwoCharactersHtml =
    "<p class=\"muted small\">Type at least two characters to search hangars.</p>";
inline constexpr std::string_view kSearchNoCharacterFileHtml = "<p>Couldn't open the character file.</p>";
inline constexpr std::string_view kNoHangarStackHtml = "<p>No hangar stack with that name.</p>";

// Letters, digits, "-", "." and "_" stay; a blank becomes "+"; every other
// byte becomes "%" and two upper-case hexadecimal digits.
std::string query_encode(std::string_view text);

// The whole screen for the query text `q`, as typed; never fails.
std::string render_item_search(std::string_view q);

}  // namespace vantrel::app
