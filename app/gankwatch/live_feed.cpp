/*
 * Walks zKillboard's numbered feed files one by one and sorts each killmail into ganks, CONCORD
 * kills and fights. A run goes through the cheap checks, finds its starting place, reads files
 * until one is missing, a read fails or the run's limit is reached, and then saves. The place and
 * the remembered kills go to the watch state and the ganks to the kill store, before the alerts
 * are raised from them. Only the time of the last look at the sequence file lives in memory,
 * behind its own mutex, while feed_lock keeps two runs from overlapping.
 */
#include "app/gankwatch/live_feed.hpp"

#include "app/gankwatch/area_lookup.hpp"
#include "app/gankwatch/contact_marking.hpp"
#include "app/gankwatch/gank_alerts.hpp"
#include "app/gankwatch/gank_clock.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/kill_store.hpp"
#include "app/gankwatch/watch_hooks.hpp"
#include "app/gankwatch/zkill_client.hpp"
#include "app/sync/sync_jobs.hpp"
#include "base/json_util.hpp"
#include "domain/gankwatch/killmail_rules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace vantrel::app {

namespace json = boost::json;
using domain::Concorded;
using domain::Fight;

namespace {

std::mutex& feed_lock() {
    static auto* lock = new std::mutex;   // a job thread may still run at exit
    return *lock;
}

// When the feed last looked at the sequence file or moved on; 0 after the start.
struct CheckedAt {
    std::mutex lock;
    double at = 0;
};

CheckedAt& checked_at() {
    static auto* c = new CheckedAt;
    return *c;
}

double feed_checked_at() {
    std::lock_guard hold(checked_at().lock);
    return checked_at().at;
}

void set_feed_checked_at(double t) {
    std::lock_guard hold(checked_at().lock);
    checked_at().at = t;
}

// The newest published file, when the sequence file names one above 0.
std::optional<int64_t> newest_sequence(const std::string& feed_base) {
    auto got = zkill_get(feed_base + "/sequence.json");
    if (!got || !*got) return std::nullopt;
    const auto n = json_member_i64(**got, "sequence");
    if (!n || *n <= 0) return std::nullopt;
    return n;
}

// Where the walk starts: the stored place, or the newest file when the feed
// fell more than the threshold behind (or has no place yet).
int64_t walk_start(const std::string& feed_base, int64_t seq, double now) {
    const double checked = feed_checked_at();
    int64_t threshold = 0;
    // At the start a place 4500 files behind is kept and one 5001 behind jumps; later 60 behind is
    // kept and 61 jumps. A place of 0 is looked up on every run until a newest file is found.
    if (checked == 0) threshold = kFeedJumpAtStart;
    else if (seq == 0 || now - checked > kFeedRecheckSeconds) threshold = kFeedJumpLater;
    else return seq;
    if (auto n = newest_sequence(feed_base)) {
        // In 128 bits: a stored place far below 0 must not wrap the distance.
        if (seq == 0 || static_cast<__int128>(*n) - seq > threshold) seq = *n;
    }
    // The time is set even when the sequence file gave no number, so a feed that has a place waits
    // the full interval before it asks again.
    set_feed_checked_at(now);
    return seq;
}

// Seeding the set with the kept ids and inserting each fresh one drops repeats of both kinds:
// those already kept and those twice in the batch. The cutoff comes last and so applies to old and
// fresh records alike.
template <class Record>
void append_new(std::vector<Record>& kept, std::span<const Record> fresh, std::string_view cutoff) {
    std::unordered_set<int64_t> ids;
    for (const Record& r : kept) ids.insert(r.killmail_id);
    for (const Record& r : fresh)
        if (ids.insert(r.killmail_id).second) kept.push_back(r);
    std::erase_if(kept, [&](const Record& r) { return std::string_view(r.time) < cutoff; });
}

// Each early return before the walk leaves the stored place as it was, so the next run starts from
// the same file.
void poll_once() {
    if (!gank_pilot_in_empire_space()) return;
    const domain::Cfg cfg = gank_cfg_load();
    // The feed also runs with marking off as long as the alert area reaches at least one jump.
    if (!cfg.enabled && cfg.alert_jumps <= 0) return;
    if (character_count() == 0 || !gank_centre_known(cfg)) return;
    if (zkill_backoff_remaining(kZkillFeedKey) > 0) return;
    auto area = watch_area(cfg);
    if (!area) return;
    auto feed_base = zkill_feed_base();
    if (!feed_base) return;

    const std::string cutoff = window_start_text(cfg.days);
    const double now = gank_now();
    auto state = gank_state_read_current();
    if (!state) return;

    int64_t seq = walk_start(*feed_base, state->seq, now);
    if (seq == 0) return;

    const int64_t start = seq;
    bool caught_up = false;
    std::vector<domain::GankKill> kills;
    std::vector<Concorded> concord;
    std::vector<Fight> fights;
    for (int i = 0; i < kFeedFilesPerRun; ++i) {
        auto got = zkill_get(fmt::format("{}/{}.json", *feed_base, seq));
        // A failed read ends the walk without counting as caught up; the files read before it are
        // still saved below.
        if (!got) break;   // its wait is recorded already
        // A reply without a value means this number isn't published yet, so the walk has reached
        // the end and the next run asks for the same number.
        if (!*got) {
            caught_up = true;
            break;
        }
        const json::value& killmail = **got;
        for (auto& k : gank_kills_from_killmails(std::span(&killmail, 1), *area, cutoff)) kills.push_back(std::move(k));
        if (auto c = domain::read_concorded(killmail); c && area->alert.contains(c->system_id)) concord.push_back(*c);
        if (auto f = domain::read_fight(killmail); f && area->alert.contains(f->system_id)) fights.push_back(*f);
        // Whatever the file held, its number is used up.
        if (seq < std::numeric_limits<int64_t>::max()) ++seq;
        gank_sleep(kFeedFilePause);
    }
    // Progress puts off the next look at the sequence file. The clock is read again because the
    // pauses alone can take 300 * 0.1 = 30 seconds.
    if (seq > start) set_feed_checked_at(gank_now());

    feed_state_update(concord, fights, seq, caught_up, start, format_unix_time(now - kFeedMemorySeconds));
    // Kills the sweep had already stored count as 0 here and start no round. The alerts below
    // don't depend on this.
    if (insert_gank_kills(kills) > 0 && cfg.enabled) (void)gank_watch_tick(false);
    raise_gank_alerts(cfg, *area);
}

}  // namespace

void gank_feed_poll() {
    std::unique_lock running(feed_lock(), std::try_to_lock);
    if (!running.owns_lock()) return;
    poll_once();
}

void feed_state_update(std::span<const Concorded> concord, std::span<const Fight> fights, int64_t reached,
                       bool caught_up, int64_t start, std::string_view cutoff) {
    auto saved = gank_state_update([&](domain::State& s) {
        s.seq = reached;
        // A run that failed on its first file leaves the old time, so the panel's feed status
        // grows older and in the end warns.
        if (caught_up || start < reached) s.feed_at = format_unix_time(gank_now());
        append_new(s.concord, concord, cutoff);
        append_new(s.fights, fights, cutoff);
        return true;
    });
    if (!saved) log_state_not_saved(saved.error());
}

void reset_live_feed_for_tests() { set_feed_checked_at(0); }

}  // namespace vantrel::app
