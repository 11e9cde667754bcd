/*
 * Two stateless rules for stored signatures: one brings a typed wormhole code to its one accepted
 * form or rejects it, the other finds the stamp by which rows are judged missing.
 */
#include "domain/wormhole/signature_rules.hpp"

#include "base/utf8.hpp"

#include <cmath>

namespace vantrel::domain::wormhole {

namespace {

constexpr std::string_view kWormholeWord = "WORMHOLE";

bool capital(char c) { return c >= 'A' && c <= 'Z'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::string> normalize_wormhole_code(std::string_view text) {
    std::string code(trim_white_space(text));
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (code.size() >= kWormholeWord.size()) {
        if (!code.starts_with(kWormholeWord)) return std::nullopt;
        // "wormhole k162" leaves "K162" here; the bare word leaves an empty text, which the length
        // test below rejects.
        code = std::string(trim_white_space(std::string_view(code).substr(kWormholeWord.size())));
    }
    if (code.size() != 4 || !capital(code[0]) || !digit(code[1]) || !digit(code[2]) || !digit(code[3]))
        return std::nullopt;
    return code;
}

double latest_full_paste(std::span<const double> pasted_at) {
    double latest = 0;
    for (double t : pasted_at)
        if (!std::isnan(t) && t > latest) latest = t;
    size_t carrying = 0;
    // Counts exact equality, so rows of one paste must share an identical stamp: 100, 200, 200
    // gives 200, but 100, 200 gives 0.
    for (double t : pasted_at)
        if (t == latest) ++carrying;
    return carrying >= 2 ? latest : 0;
}

}  // namespace vantrel::domain::wormhole
