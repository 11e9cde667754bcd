// The permission groups a pilot lacks: exact scope names, table order, and every
// group for a pilot who must log in again.
#include "domain/access/scope_groups.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::domain {
namespace {

// Flattens the real table, so a scope added to a group is part of the full grant here without an
// edit.
std::vector<std::string> every_scope() {
    std::vector<std::string> out;
    for (const auto& g : scope_groups)
        for (auto s : g.scopes) out.emplace_back(s);
    return out;
}

// Keeps the order of the result, which makes the comparisons below check table order as well as
// content.
std::vector<std::string> keys(const std::vector<const ScopeGroup*>& groups) {
    std::vector<std::string> out;
    for (const auto* g : groups) out.emplace_back(g->key);
    return out;
}

// Must list the keys in table order. A new or moved group in the table needs the same change here,
// or the last two cases fail.
const std::vector<std::string> kAllKeys = {"wallet", "assets", "skills", "location", "structure_market", "mail",
                                           "mining", "fittings", "window", "route", "fleet", "contacts"};

// A name that isn't in the list changes nothing, so a misspelt scope shows up as a failed case.
std::vector<std::string> without(std::vector<std::string> scopes, const std::string& gone) {
    std::erase(scopes, gone);
    return scopes;
}

// The cast to unsigned char is needed because toupper is undefined for negative char values.
std::vector<std::string> upper_cased(std::vector<std::string> scopes, const std::string& which) {
    for (auto& s : scopes)
        if (s == which)
            for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return scopes;
}

// One absent scope is enough to report its whole group: without the loyalty scope alone, "assets"
// is named though the grant still holds the rest. Scopes compare byte for byte, so capitals or a
// trailing blank count as absent, while unknown extra scopes are ignored.
TEST(MissingScopeGroups, NamesTheGroupsTheGrantedScopesDontCover) {
    struct Case {
        std::string name;
        std::vector<std::string> granted;
        bool needs_relogin;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"every scope", every_scope(), false, {}},
        {"every scope and more", [] { auto s = every_scope(); s.push_back("esi-planets.manage_planets.v1"); return s; }(),
         false, {}},
        {"no fleet write", without(every_scope(), "esi-fleets.write_fleet.v1"), false, {"fleet"}},
        {"no loyalty and no mining", without(without(every_scope(), "esi-characters.read_loyalty.v1"),
                                             "esi-industry.read_character_mining.v1"),
         false, {"assets", "mining"}},
        {"a scope in capitals", upper_cased(every_scope(), "esi-ui.open_window.v1"), false, {"window"}},
        {"a scope with a blank", [] { auto s = without(every_scope(), "esi-mail.send_mail.v1"); s.push_back("esi-mail.send_mail.v1 "); return s; }(),
         false, {"mail"}},
        {"nothing granted", {}, false, kAllKeys},
        {"must log in again", every_scope(), true, kAllKeys},
    };
    for (const auto& c : cases) EXPECT_EQ(keys(missing_scope_groups(c.granted, c.needs_relogin)), c.want) << c.name;
}

}  // namespace
}  // namespace vantrel::domain
