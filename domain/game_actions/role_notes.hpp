// The one-line note under each pilot of the alts page: the main, the roles the
// pilot is useful in now, or the role it comes closest to. The alts page calls
// it with the roles it has judged; pure.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::domain {

inline constexpr std::string_view kYourMainText = "Your main.";
inline constexpr std::string_view kNoSupportingRoleText = "No supporting role yet.";

struct RoleFit {
    std::string name;
    double gap = 0;       // above 0 while the pilot isn't useful yet; smaller is closer
    bool useful = false;  // useful in the role now
};

// The names of the roles the pilot is useful in now, in list order.
std::vector<std::string> useful_role_names(const std::vector<RoleFit>& roles);

// "Your main." for the main; else the useful roles; else the closest role by the
// smallest gap above 0 (the first of equals); else "No supporting role yet.".
std::string alt_role_note(const std::vector<RoleFit>& roles, bool is_main);

}  // namespace vantrel::domain
