// The gank watch's plain records: the settings the player chose (Cfg, with its
// hand-marked entries), the state the watch keeps between runs (State, with the
// CONCORD kills, fights and zKillboard back-off it remembers) and the watch area
// around the centre. Every other module of the watch works on these; how they are
// stored lives in app/gankwatch/gank_state.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vantrel::domain {

using IdSet = std::unordered_set<int64_t>;

// What an id names; stored as "alliance", "corporation" or "character".
enum class Kind { alliance, corporation, character };

std::string_view kind_name(Kind kind);
// Exactly the stored texts (case included); nothing for any other text.
std::optional<Kind> kind_from_name(std::string_view text);

// An entry the player marked by name: always marked, whatever its ganks.
struct Manual {
    int64_t id = 0;
    Kind kind = Kind::character;
    std::string name;
    int32_t standing = -5;   // -10 (red) or -5 (orange)
    bool operator==(const Manual&) const = default;
};

// The settings record (key "gank_watch"); the defaults are a record never saved.
struct Cfg {
    bool enabled = false;                 // keep gankers marked automatically
    std::string center;                   // system name as typed; empty: the home system
    int32_t jumps = 10;                   // watch radius, used clamped to 0..30
    int64_t days = 30;                    // history window, used as at least 1
    uint64_t min_group = 2;               // kept and written back as read
    std::vector<int64_t> characters;      // managed characters; empty: every one
    std::vector<int64_t> never;           // pilots and groups never marked
    std::vector<Manual> manual;           // marked by the player
    int32_t alert_jumps = 3;              // live-alert radius; 0 or below: no alerts
    int64_t alert_hours = 2;              // recent-activity window, used clamped to 1..24
    bool operator==(const Cfg&) const = default;
};

// One CONCORD kill seen on the live feed: the victim was the aggressor.
struct Concorded {
    int64_t killmail_id = 0;
    std::string time;             // the killmail's own time text
    int64_t system_id = 0;        // 0 when the killmail has none
    int64_t character_id = 0;     // the victim
    int64_t corporation_id = 0;   // 0 when none
    int64_t alliance_id = 0;      // 0 when none
    bool operator==(const Concorded&) const = default;
};

// One player-versus-player kill that is no gank.
struct Fight {
    int64_t killmail_id = 0;
    std::string time;
    int64_t system_id = 0;
    std::vector<int64_t> attackers;   // attacking pilots' character ids, killmail order
    bool operator==(const Fight&) const = default;
};

// A zKillboard request key's back-off: no request before `until` (Unix seconds);
// `wait` is the wait last used, in seconds.
struct BackoffEntry {
    double until = 0;
    double wait = 0;
    bool operator==(const BackoffEntry&) const = default;
};

// Per character (the id in decimal): a list of contact ids, ascending.
using IdListMap = std::map<std::string, std::vector<int64_t>>;

// The state record (key "gank_watch_state"). Times are "YYYY-MM-DDTHH:MM:SSZ"
// texts compared as bytes; the empty text means never.
struct State {
    int64_t seq = 0;                    // next live-feed file to read; 0: none yet
    std::string loaded;                 // area key whose history load completed
    std::string loading_key;            // area key of the load under way
    uint64_t loading_done = 0;          // systems of that load done, ascending id order
    IdListMap applied;                  // contacts the watch placed, per character
    IdListMap yours;                    // placed, then turned blue by the player
    std::string feed_at;
    std::string sweep_at;
    std::string apply_at;
    std::vector<std::string> errors;    // the current problems, one message each
    std::vector<Concorded> concord;     // last 24 hours
    std::vector<Fight> fights;          // last 24 hours
    std::string toasted;                // killmail time of the newest event announced
    std::string errors_at;
    std::vector<int64_t> own_groups;    // corporations and alliances, ascending, only grows
    std::map<std::string, BackoffEntry> backoff;   // by key: "feed", "api"
    bool operator==(const State&) const = default;
};

// The area the watch looks at, as the area lookup builds it.
struct WatchArea {
    std::string name;                               // the centre as the map spells it
    std::vector<int64_t> regions;                   // of the systems in `area`, ascending, distinct
    std::string key;                                // "v2:{centre}:{jumps}:{days}"
    IdSet area;                                     // high-security systems within `jumps`
    std::unordered_map<int64_t, int32_t> alert;     // alert-area systems with their jump count
    int32_t jumps = 0;                              // the range used, clamped to 0..30
};

}  // namespace vantrel::domain
