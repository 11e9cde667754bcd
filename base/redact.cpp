/*
 * Replaces each listed secret, as written or URL-encoded, with a fixed text in one pass from left
 * to right.
 */
#include "base/redact.hpp"

#include "base/encoding.hpp"

#include <algorithm>
#include <vector>

namespace vantrel {

std::string redact_secrets(std::string_view text, std::span<const std::string_view> secrets) {
    std::vector<std::string> spellings;
    for (std::string_view secret : secrets) {
        // An empty spelling would match everywhere with length 0, and the scan below would never
        // advance.
        if (secret.empty()) continue;
        spellings.emplace_back(secret);
        spellings.push_back(url_encode(secret));
    }
    // Longest first, so that with "abc" and "abcdef" the longer is replaced whole and no "def"
    // stays behind. Sorting also puts equal spellings side by side for std::unique.
    std::sort(spellings.begin(), spellings.end(),
              [](const std::string& a, const std::string& b) { return a.size() != b.size() ? a.size() > b.size() : a < b; });
    spellings.erase(std::unique(spellings.begin(), spellings.end()), spellings.end());
    if (spellings.empty()) return std::string(text);

    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto found = std::find_if(spellings.begin(), spellings.end(),
                                        [&](const std::string& s) { return text.substr(i).starts_with(s); });
        if (found == spellings.end()) {
            out += text[i++];
            continue;
        }
        out += kRedactedText;
        i += found->size();
    }
    return out;
}

}  // namespace vantrel
