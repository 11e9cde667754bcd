// How the home page's Needs attention list shows an item: its colour class from
// the key's beginning and its age from when it was first seen. The attention
// panel (app/notices/attention) calls them.
#pragma once
#include <string>
#include <string_view>

namespace vantrel::domain {

// "bad" for keys beginning "order:" or "loss:", "warn" for any beginning
// "queue", "info" for every other key.
std::string_view attention_class(std::string_view key);

// Whole minutes since `first_seen` (seconds since 1970, as `now`): "now" below
// one, "{m}m" below 60, "{h}h" below 2880 and "{d}d" from there, hours and days
// being the minutes / 60 and / 1440 rounded to whole numbers.
std::string attention_age(double now, double first_seen);

}  // namespace vantrel::domain
