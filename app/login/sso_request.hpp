// The first half of adding a character through EVE SSO (OAuth 2.0 code flow
// with PKCE, S256): the started login with its verifier and state, the scopes
// asked for, the authorize address, and the one slot that hands a started login
// to its login thread. The login flow, the login thread and `vantrel login` use it.
#pragma once
#include "base/result.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kSsoAuthorizePath = "/v2/oauth/authorize";

inline constexpr std::string_view kNoClientIdText =
    "No EVE application is set up. Fill in the setup box on EVE access first.";

// One started login. Every member is a text the record owns.
struct SsoLogin {
    std::string state;           // 22 characters: base64url of 16 fresh random bytes
    std::string code_verifier;   // 43 characters: base64url of 32 fresh random bytes
    std::string account_label;   // may be empty; becomes the pilot's account
    std::string client_id;
    std::string callback_url;    // sent as redirect_uri; its port is where the listener waits
};

// The ESI scopes every login asks for, in the order they are sent.
inline constexpr std::array<std::string_view, 35> SSO_SCOPES = {
    "esi-alliances.read_contacts.v1",
    "esi-assets.read_assets.v1",
    "esi-characters.read_blueprints.v1",
    "esi-characters.read_contacts.v1",
    "esi-characters.write_contacts.v1",
    "esi-characters.read_loyalty.v1",
    "esi-characters.read_notifications.v1",
    "esi-characters.read_standings.v1",
    "esi-clones.read_clones.v1",
    "esi-clones.read_implants.v1",
    "esi-contracts.read_character_contracts.v1",
    "esi-corporations.read_contacts.v1",
    "esi-fittings.read_fittings.v1",
    "esi-fittings.write_fittings.v1",
    "esi-fleets.read_fleet.v1",
    "esi-fleets.write_fleet.v1",
    "esi-industry.read_character_jobs.v1",
    "esi-industry.read_character_mining.v1",
    "esi-killmails.read_killmails.v1",
    "esi-location.read_location.v1",
    "esi-location.read_online.v1",
    "esi-location.read_ship_type.v1",
    "esi-mail.read_mail.v1",
    "esi-mail.send_mail.v1",
    "esi-mail.organize_mail.v1",
    "esi-markets.read_character_orders.v1",
    "esi-markets.structure_markets.v1",
    "esi-search.search_structures.v1",
    "esi-planets.manage_planets.v1",
    "esi-skills.read_skillqueue.v1",
    "esi-skills.read_skills.v1",
    "esi-universe.read_structures.v1",
    "esi-ui.open_window.v1",
    "esi-ui.write_waypoint.v1",
    "esi-wallet.read_character_wallet.v1",
};

// RFC 4648 section 5 alphabet, no "=" padding.
std::string base64url_encode(std::string_view bytes);

// SSO_SCOPES joined with single blanks.
std::string sso_scope_string();

// A new login for the label, with fresh random values and the configured client
// id and callback address. Fails with kNoClientIdText when no client id is set,
// or with the random source's text.
Result<SsoLogin> sso_new_auth_request(std::string_view account_label);

// base64url of the SHA-256 of the verifier's text: 43 characters.
std::string sso_code_challenge(std::string_view code_verifier);

// The address that starts the login in the browser: EVE SSO's authorize path and
// seven query pairs in a fixed order. Fails only when VANTREL_SSO_BASE is unusable.
Result<std::string> sso_authorize_url(const SsoLogin& login);

// The one slot between a started login and its thread. Putting a login drops
// one still waiting there.
void put_pending_login(SsoLogin login);
std::optional<SsoLogin> take_pending_login();
// Takes the login of that state back out, when the slot still holds it.
bool withdraw_pending_login(std::string_view state);

}  // namespace vantrel::app
