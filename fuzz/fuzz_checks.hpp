// What the fuzz targets share: the check that stops at a broken promise (so
// libFuzzer keeps the input) and the CR LF form of a text.
#pragma once
#include <cstdlib>
#include <string>
#include <string_view>

namespace vantrel::fuzz {

inline void check(bool ok) {
    if (!ok) std::abort();
}

inline std::string with_crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace vantrel::fuzz
