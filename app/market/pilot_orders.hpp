// The open market orders of every pilot stored on this machine, as ESI lists
// them, read one pilot after another. The flip scan takes their ids to set the
// player's own orders aside; the staple check also counts the units still open.
#pragma once
#include <boost/json/value.hpp>

#include <vector>

namespace vantrel::app {

// Every order (a JSON object) of every pilot not marked to log in again, in pilot order.
// A pilot whose client or read fails adds none; no characters file, nothing.
std::vector<boost::json::value> pilots_open_orders();

}  // namespace vantrel::app
