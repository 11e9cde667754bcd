// What the program still needs before it can read anything from EVE (an EVE
// application, a contact, the star map, a character) as a short checklist. The
// EVE access page and the home page render it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// CCP's site where EVE applications are registered (a setting of the build).
inline constexpr std::string_view kDevelopersSiteUrl = "https://developers.eveonline.com";

inline constexpr std::string_view kRegisterAppTitle = "Register an EVE application";
inline constexpr std::string_view kContactTitle = "Save a contact email or URL";
inline constexpr std::string_view kContactDetail =
    "CCP asks every tool to say who runs it. It goes with each request to EVE's servers, nowhere else.";
inline constexpr std::string_view kStarMapTitle = "Star map";
inline constexpr std::string_view kStarMapDetail =
    "Downloads by itself once the contact is saved (about 100 MB, once; then only when CCP changes it).";
inline constexpr std::string_view kCharactersTitle = "Add your characters";
inline constexpr std::string_view kCharactersDetail =
    "Add a character on EVE access and approve it in the browser. Give each EVE account a label so alts group "
    "together.";

// "At {site}: Authentication & API Access, the callback shown on EVE access, ..."
std::string register_app_detail();

struct SetupStep {
    std::string title;
    bool done = false;
    std::string detail;
};

// Three steps, or four in a build without a default client id (registering an
// application comes first then). Never fails: a problem leaves its step not done.
std::vector<SetupStep> render_esi_app_setup();

}  // namespace vantrel::app
