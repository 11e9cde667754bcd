// The Alerts tab's body: a pilot's newest in-game notifications, repeats of one
// notification on one day folded into a row with a count, and the pilots,
// corporations, systems and items their texts name. The character page calls it
// with ESI's notifications reply.
#pragma once
#include "core/esi/esi_client.hpp"
#include "domain/notices/notification_types.hpp"

#include <boost/json/value.hpp>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

// No more notifications than this are shown; the note under the table names it.
inline constexpr size_t kNotificationsShown = 50;
inline constexpr std::string_view kNoNotificationsText = "No notifications in the last 30 days.";

// Newest first: true when b's "timestamp" text is smaller than a's (bytes; a
// record without a text timestamp has the empty text and so goes last).
bool cmp_json_by_timestamp(const boost::json::value& a, const boost::json::value& b);

// One notification of the reply with what its "type" and "text" say.
struct NotificationItem {
    const boost::json::value* notification = nullptr;   // in the caller's reply
    domain::NoticeInfo info;
};
// In the order given. A "type" or "text" that is no JSON string reads as "", so a
// notification without text is told by its type alone.
std::vector<NotificationItem> notification_items_with_category(std::span<const boost::json::value* const> notifications);

// Never fails: a reply that is not an array lists nothing, and names that
// can't be had leave the details without them.
std::string render_notifications_panel(const core::EsiClient& client, const boost::json::value& reply);

}  // namespace vantrel::app
