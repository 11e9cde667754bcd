// The twelve ESI permission groups a pilot's login may cover, each with the
// scopes it needs, and the rule that picks the groups a pilot lacks. The EVE
// access page and the home page's attention panel call missing_scope_groups.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

struct ScopeGroup {
    std::string_view key;
    std::string_view title;
    std::string_view description;
    std::span<const std::string_view> scopes;
};

extern const std::array<ScopeGroup, 12> scope_groups;

// The groups, in table order, that the granted scopes don't fully cover (names
// compare exactly); every group when the pilot must log in again, since none of
// its permissions work until then.
std::vector<const ScopeGroup*> missing_scope_groups(std::span<const std::string> granted, bool needs_relogin);

}  // namespace vantrel::domain
