// The top bar's fleet line: how many accounts and pilots the fleet strip holds,
// "2 accounts · 5 pilots". The shell (app/page_frame) shows it beside the clock.
#pragma once
#include <boost/json/array.hpp>

#include <string>

namespace vantrel::app {

// The groups are the fleet strip's {"account", "pilots"} objects. Empty when they
// hold no pilot; the group "Unassigned" counts as no account.
std::string shell_account_label(const boost::json::array& groups);

}  // namespace vantrel::app
