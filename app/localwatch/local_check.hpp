// The Local check: on the player's demand, one reading of the Local window in
// every running client with a pilot, worded for people: what is wrong and what
// to do, or how many it sees. It keeps nothing (no caches, grace times, repeat
// counts, alarms or pictures), reads every settings file afresh and always
// copies the whole client area, so it can run beside the watch. The route
// /localwatch/check runs it on a thread of its own.
#pragma once
#include "app/localwatch/watch_desk.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kCheckNotYourPilotText = "Not one of your pilots in Vantrel. Add them on EVE access.";
inline constexpr std::string_view kCheckMinimisedText = "The EVE window is minimized: EVE draws nothing then. Restore it.";
inline constexpr std::string_view kCheckCouldntCopyText =
    "Couldn't copy the EVE window's picture. Try EVE in Window or Fixed Window mode (EVE settings, Display).";

struct LocalCheckRow {
    std::string name;   // the pilot the window's title names
    std::string text;   // the outcome
    bool good = false;  // read, and everyone in Local shows

    bool operator==(const LocalCheckRow&) const = default;
};

struct LocalCheckOutcome {
    bool failed = true;
    std::string text;

    bool operator==(const LocalCheckOutcome&) const = default;
};

// A row per client window with a pilot, in list order.
std::vector<LocalCheckRow> check_all_locals();

// None for a client without a pilot (login or character selection). `names`
// maps stored pilot names, byte for byte, to character ids.
std::optional<LocalCheckRow> check_client_local(const GameClient& client,
                                                const std::map<std::string, uint64_t, std::less<>>& names);

// The reading itself; the first outcome that applies.
LocalCheckOutcome check_local_once(X11Window window, uint64_t pilot_id, bool minimised);

// check_all_locals on a thread started for it, waited for; none when the
// thread couldn't start or the check failed.
std::optional<std::vector<LocalCheckRow>> check_all_locals_on_own_thread();

}  // namespace vantrel::app
