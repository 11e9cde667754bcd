// The small text functions every page uses to build HTML: escaping, grouped
// numbers and amounts, counts, UTC dates, time left until an expiry, and a few
// one-purpose helpers. All are pure (the clock aside) and never fail.
#pragma once
#include "base/number_text.hpp"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

// Safe for element content and quoted attribute values: & < > " ' become entities.
std::string html_escape(std::string_view text);

// Fixed-point with `decimals` digits (exact value, ties to even), "," between
// thousands; a value that rounds to zero prints without a sign. Non-finite
// values print "∞", "-∞" and "n/a".
std::string format_decimal(double value, unsigned decimals);

// The plain decimal that reads back to the same double, never with an exponent ("0", "2.5").
std::string shortest_plain_decimal(double value);

// Two decimals and a magnitude suffix (T, B, M, K) from 1000 up; below that no decimals.
std::string format_short_amount(double value);

// "1 pilot", "0 pilots", "1,234 orders".
std::string format_count(int64_t count, std::string_view noun);

// format_int_grouped (base/number_text.hpp) is reached through this header too.
using vantrel::format_int_grouped;

// "YYYY-MM-DD" of Unix seconds, UTC.
std::string format_unix_date(double unix_seconds);
// "YYYY-MM-DDTHH:MM:SSZ" of Unix seconds, UTC.
std::string format_utc_datetime(double unix_seconds);

// "expired", "5m", "3h", "1d 4h", "12d".
std::string format_expires_in(double expiry, double now);
// The moment from which format_expires_in(expiry, t) may give another text than
// at `now`: for every t from now up to (not including) it, the text stays.
double expires_in_text_holds_until(double expiry, double now);

// Undoes the u'...' or u"..." quoting with which ESI returns custom ship names;
// any text that is not such a literal, or holds a broken escape, comes back as it is.
std::string unquote_u_literal(std::string_view text);

struct DscanItem {
    std::string name;
    int64_t count = 0;
};
// "Structures: 2x Alpha, 1x Beta"; names are escaped, the label is not.
std::string dscan_group_line(std::string_view label, const std::vector<DscanItem>& items);

// A list of texts that worker threads append to (for example pilots whose data could not be read).
struct SharedNames {
    mutable std::mutex lock;
    std::vector<std::string> names;
};
void push_shared_name(SharedNames& list, std::string_view text);

}  // namespace vantrel::app
