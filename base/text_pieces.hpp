// Plain-text pieces: cutting a text at every occurrence of a separator, joining
// pieces with one, and replacing every occurrence of a text. The non-pattern
// sides of the wiki readers and name matching; byte for byte, no Unicode rules.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// n separators give n + 1 pieces, empty ones included; `separator` is not empty.
std::vector<std::string_view> split_text(std::string_view text, std::string_view separator);

// Every occurrence of `from` (not empty), left to right, replaced by `to`.
std::string replace_text(std::string_view text, std::string_view from, std::string_view to);

// The pieces (any range of texts or views) with `separator` between them.
template <class Pieces>
std::string join_texts(const Pieces& pieces, std::string_view separator) {
    std::string out;
    bool first = true;
    for (const auto& piece : pieces) {
        if (!first) out += separator;
        out += piece;
        first = false;
    }
    return out;
}

}  // namespace vantrel
