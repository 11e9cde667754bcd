/*
 * Counts the accounts and pilots in the fleet strip's JSON and words them as one line, passing
 * over entries of an unexpected shape.
 */
#include "app/shell/account_label.hpp"

#include "app/pagekit/fragments.hpp"

#include <boost/json/object.hpp>

#include <fmt/format.h>

namespace vantrel::app {

namespace json = boost::json;

std::string shell_account_label(const json::array& groups) {
    size_t accounts = 0, pilots = 0;
    for (const auto& g : groups) {
        const json::object* o = g.if_object();
        if (!o) continue;
        if (const json::value* list = o->if_contains("pilots"); list && list->is_array())
            pilots += list->get_array().size();
        const json::value* account = o->if_contains("account");
        // A missing or non-text account still counts as one. An unassigned group of 2 pilots and a
        // named one of 1 give "1 account · 3 pilots".
        if (!(account && account->is_string() && account->get_string() == kUnassignedAccount)) ++accounts;
    }
    if (pilots == 0) return {};
    return fmt::format("{} account{} · {} pilot{}", accounts, accounts == 1 ? "" : "s", pilots, pilots == 1 ? "" : "s");
}

}  // namespace vantrel::app
