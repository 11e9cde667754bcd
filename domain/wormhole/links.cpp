#include "domain/wormhole/links.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace vantrel::domain::wormhole {

namespace {

std::string dash_if_empty(std::string_view text) { return text.empty() ? "-" : std::string(text); }

// Rounded to the nearest whole number (ties to even), in plain digits however
// large. fmt's fixed form of a ten-digit time takes its slow exact path, and a
// copied chain writes four per link; in the 64-bit range the integer prints the same.
std::string whole(double v) {
    if (std::isfinite(v) && std::fabs(v) < 9.0e18) {
        const double r = std::nearbyint(v);
        if (r == 0 && std::signbit(v)) return "-0";
        return fmt::format("{}", static_cast<int64_t>(r));
    }
    return fmt::format("{:.0f}", v);
}

std::string_view mass_word(const Link& link) {
    if (link.critical) return "critical";
    if (link.reduced) return "reduced";
    return "fresh";
}

// The note is the line's last field: a "|" or a line feed in it would end the
// field or the line for the import.
std::string note_field(std::string_view note) {
    std::string out(note);
    for (char& c : out)
        if (c == '|' || c == '\n') c = ' ';
    return out;
}

}  // namespace

void Link::apply_code(std::string_view new_code, const WhTypeTable& wh_types) {
    auto it = wh_types.find(new_code);
    if (it == wh_types.end()) return;
    const WhType& type = it->second;
    // The exit side (K162) says nothing the far side's code didn't already.
    if (!type.target_class && !code.empty()) return;
    code = std::string(new_code);
    if (type.lifetime_min && *type.lifetime_min != 0) life = *type.lifetime_min * 60;
}

double link_expiry(const Link& link) {
    double expiry = link.first_seen + link.life;
    if (link.eol_at) {
        const double grace_end = *link.eol_at + kEndOfLifeGrace;
        if (std::isnan(expiry)) expiry = grace_end;
        else if (!std::isnan(grace_end)) expiry = std::min(expiry, grace_end);
    }
    return expiry;
}

bool link_alive(const Link& link, double now) {
    const double expiry = link_expiry(link);
    return std::isnan(now) || std::isnan(expiry) || now < expiry;
}

std::vector<Link> alive_links(std::span<const Link> links, double now) {
    std::vector<Link> out;
    out.reserve(links.size());
    for (const Link& l : links)
        if (link_alive(l, now)) out.push_back(l);
    return out;
}

void mark_probably_collapsed(Link& link) {
    if (link.note == kWhGoneNote) return;
    link.note = std::string(kProbablyCollapsedNote);
}

std::string chain_text(std::span<const Link> links, const std::function<std::string(int64_t)>& name_of) {
    std::string out(kChainTextHeader);
    for (const Link& l : links) {
        out += '\n';
        out += fmt::format("{} > {} | {} > {} | {} | first={} last={} life={} eol={} mass={} kind={} | {}", name_of(l.a),
                           name_of(l.b), dash_if_empty(l.sig_a), dash_if_empty(l.sig_b), dash_if_empty(l.code),
                           whole(l.first_seen), whole(l.last_seen), whole(l.life), l.eol_at ? whole(*l.eol_at) : "-",
                           mass_word(l), l.kind, note_field(l.note));
    }
    return out;
}

}  // namespace vantrel::domain::wormhole
