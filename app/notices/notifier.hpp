// The notifier job ("notifier", every 600 s): one pass reads every pilot's skill
// queue and recent losses from ESI, adds the market's outbid-order and staple
// alerts, compares the result with the last pass's state file, shows each new
// alert as a silent desktop notice (one per title), writes the state back and
// prunes the home page's read marks. The job table runs notify_poll through
// install_notifier; tests and the benchmark run notify_poll_with.
#pragma once
#include "app/market/order_check.hpp"
#include "app/notices/attention.hpp"

#include <functional>
#include <string_view>

namespace vantrel::app {

// (title, body, sound) as platform::show_toast takes them.
using NoticeSink = std::function<void(std::string_view title, std::string_view body, std::string_view sound)>;

// What a pass reads besides ESI and the files, so tests can hold each still.
struct NotifierSeams {
    std::function<double()> now;                  // seconds since 1970
    NoticeSink show;
    std::function<MarketAlerts()> orders;         // check_order_undercuts
    std::function<MarketAlerts()> staples;        // staple_stock_alerts
    std::function<AttentionKeys()> attention;     // attention_keys
};

// The wall clock, the desktop's notices and the market's own checks.
NotifierSeams live_notifier_seams();

// One pass. Every failure is absorbed: a pilot whose check can't run keeps the
// alerts it had, and the pass ends with nothing shown or written only when the
// characters file can't be read.
void notify_poll_with(const NotifierSeams& seams);
void notify_poll();

// Gives the job table's "notifier" its work.
void install_notifier();

}  // namespace vantrel::app
