/*
 * Builds one login request, shows its address, tries to open it in the browser and waits for that
 * request's callback; a second command prints the scope string.
 */
#include "app/bin/login_commands.hpp"

#include "app/login/sso_callback.hpp"
#include "app/login/sso_request.hpp"
#include "platform/browser.hpp"

namespace vantrel::app::cli {

Result<std::string> login_command(std::string_view account_label, std::ostream& out) {
    // The same login object must serve the address and the callback. A failure in either of these
    // two steps returns before anything is printed.
    const SsoLogin login = TRY(sso_new_auth_request(account_label));
    const std::string url = TRY(sso_authorize_url(login));
    out << kOpeningLoginText << '\n' << url << '\n';
    out.flush();
    // The address is on the screen, so a browser that doesn't open costs nothing.
    (void)platform::open_in_browser(url);
    return handle_sso_callback(login, false);
}

int run_login(Args args, Streams io) {
    auto name = login_command(parse_login_args(args).account, io.out);
    if (!name) return print_error(io, name.error().text);
    return print_result(io, "Logged in " + *name);
}

int run_scopes(Args, Streams io) { return print_result(io, sso_scope_string()); }

}  // namespace vantrel::app::cli
