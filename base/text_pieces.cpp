/*
 * Both functions search left to right and go on just past each hit, so hits never overlap: "aa"
 * replaced by "b" in "aaa" gives "ba". The pieces are views, so the text must outlive them.
 */
#include "base/text_pieces.hpp"

namespace vantrel {

std::vector<std::string_view> split_text(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    for (size_t from = 0;;) {
        const size_t hit = text.find(separator, from);
        if (hit == std::string_view::npos) {
            pieces.push_back(text.substr(from));
            return pieces;
        }
        pieces.push_back(text.substr(from, hit - from));
        // An empty separator would leave `from` where it is and the loop would not end.
        from = hit + separator.size();
    }
}

std::string replace_text(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (size_t hit; (hit = text.find(from, at)) != std::string_view::npos; at = hit + from.size()) {
        out.append(text, at, hit - at);
        out += to;
    }
    out.append(text, at);
    return out;
}

}  // namespace vantrel
