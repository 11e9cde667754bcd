// The finances screen (net worth, earnings by period and source, pilots) and
// the wallet tab of a character page, both from the local wallet archive. The
// route table adds them through add_finance_routes.
#pragma once
#include "app/pagekit/screens.hpp"
#include "app/server/router.hpp"
#include "domain/finance/finance_summary.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kWalletReadFailedHtml = "<p>Couldn't read the wallet archive.</p>";
inline constexpr std::string_view kRemovedPilot = "a removed pilot";

// "spent {short amount}" for spending below 0, else "nothing spent".
std::string spent_label(double spending);

// "" when |x| < 0.005, else "good" above 0 and "bad" below.
std::string_view sign_class(double x);

// What the page says of the last sync: "never", else the first 16 characters
// of the stored time with each "T" as a blank.
std::string last_sync_text(const std::optional<std::string>& synced_at);

std::string render_finances_screen();

struct WalletPilot {
    std::string name;
    int64_t character_id = 0;
    std::string account;
};
std::string render_wallet_tab(const WalletPilot& pilot);

// The screens "finances" and "character:wallet".
void add_finance_routes(Router& router, ScreenTable& screens);

}  // namespace vantrel::app
