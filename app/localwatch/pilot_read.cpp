/*
 * Turns one look at a pilot's Local window into a published status and, once the same tally has
 * repeated often enough, a decision on alarms. A read first rules out places and client states
 * where Local isn't read, then copies the window, finds the member rows and judges whether they
 * can be trusted. Trusted rows are tallied without the pilot's own row; untrusted ones keep the
 * last stable tally on show for a grace time and then report why Local can't be seen. What must
 * last between passes lives in the watcher's PilotReadState, as a PilotRead object serves one call
 * only.
 */
#include "app/localwatch/pilot_read.hpp"

#include "app/game_settings/settings_files.hpp"
#include "app/localwatch/kept_pictures.hpp"
#include "app/localwatch/local_alarms.hpp"
#include "app/localwatch/local_change.hpp"
#include "app/localwatch/local_location.hpp"
#include "app/localwatch/local_model_offer.hpp"
#include "app/localwatch/local_simulation.hpp"
#include "app/localwatch/own_rows.hpp"
#include "app/localwatch/watch_state.hpp"
#include "app/wormhole/live_state.hpp"
#include "app/wormhole/universe_map_loader.hpp"
#include "core/storage/logger.hpp"
#include "domain/localwatch/local_faults.hpp"
#include "domain/localwatch/local_frame.hpp"
#include "domain/localwatch/pictures.hpp"
#include "domain/wormhole/space_kinds.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace vantrel::app {

namespace {

namespace lw = domain::localwatch;
using lw::LocalReadFault;
using lw::MarkKind;

constexpr std::string_view kLog = "vantrel::localwatch";

// One pilot read: what the steps share.
class PilotRead {
public:
    PilotRead(LocalWatcher& w, const PilotReadCall& call)
        : w_(w), st_(w.read_state), call_(call), id_(call.pilot_id) {
        status_.pilot_name = call.pilot_name;
        status_.pilot_id = call.pilot_id;
        status_.read_at = now_;
    }

    // The checks run in a fixed order, each needing what the one before settled. The result sets
    // the pace: false when the read ended with a reason before any picture was at hand, true once
    // Local was looked at.
    bool run() {
        // Kept in scope for the whole read, because trusted_reading is handed a raw pointer taken
        // from it.
        const auto map = load_universe_map();
        const auto place = character_location(static_cast<int64_t>(id_));
        if (!place) {
            st_.forget_pilot(id_);
            return publish_reason(kWaitingLocationText, false);
        }
        const auto* system = map ? map->system(place->system_id) : nullptr;
        // Unlike the missing location above, a missing map or unknown system forgets nothing, so
        // the pilot's streaks and tallies survive it.
        if (!system) return publish_reason(kWaitingLocationText, false);
        system_id_ = static_cast<uint64_t>(place->system_id);
        status_.system_name = system->name;
        status_.security = system->security;
        // Comes before the security test, so a wormhole system gets its own reason whatever its
        // security is.
        if (domain::wormhole::is_wormhole_space(*system)) {
            st_.forget_pilot(id_);
            return publish_reason(kWormholeText, false);
        }
        // Exactly 0.0 and below goes on to be read; 0.1 stops here.
        if (system->security > 0.0) {
            st_.forget_pilot(id_);
            return publish_reason(kEmpireSpaceText, false);
        }
        // From here on the pilot is in a watched system, so the ways out below keep the reading
        // state.
        if (call_.minimised) return publish_reason(kClientMinimisedText, true);

        const auto path = char_settings_path(static_cast<int64_t>(id_));
        if (!path) return publish_reason(kLocalNotSavedText, true);
        saved_ = refresh_saved_local(st_, id_, *path);
        if (saved_.state == SavedLocalState::not_saved) return publish_reason(kLocalNotSavedText, true);

        shot_ = take_local_picture(st_, id_, call_.window, saved_);
        if (shot_.outcome == LocalPicture::Outcome::couldnt_copy) return publish_reason(kCouldntCopyPictureText, true);
        // Nothing is published for a skipped copy, yet true keeps the fast pace.
        if (shot_.outcome == LocalPicture::Outcome::skipped) return true;
        read_rows();
        if (trusted_)
            trusted_reading(map.get());
        else
            untrusted_reading();
        return true;
    }

private:
    bool publish_reason(std::string_view reason, bool alone) {
        PilotStatus s = status_;
        s.reason = reason;
        s.reason_alone = alone;
        publish_pilot_status(call_.lookout, id_, std::move(s));
        return false;
    }

    void publish_tally(const Reading& tally, bool partial) {
        PilotStatus s = status_;
        s.tally = tally;
        s.partial = partial;
        publish_pilot_status(call_.lookout, id_, std::move(s));
    }

    // Looks up with find, so asking about a system without a stable tally adds no empty entry to
    // the map.
    Reading last_stable() const {
        const auto it = st_.stable_tallies.find({id_, system_id_});
        return it == st_.stable_tallies.end() ? Reading{} : it->second;
    }

    void read_rows() {
        const Picture& p = shot_.picture;
        const lw::LocalBox& b = shot_.box;
        geometry_ = lw::list_geometry_at_scale(b.scale);
        const uint32_t chat_width = b.list_left - b.left;
        bool found = false;
        uint32_t column = 0;
        // The narrow-chat search always answers with a column, while the cached search may find
        // none; then the full width is cropped and the reading can't become trusted.
        if (lw::chat_is_narrow(chat_width, b.scale)) {
            column = lw::find_vertical_divider(p, geometry_.rows_top, b.scale);
            found = true;
        } else {
            const DividerFound d = find_divider_cached(st_, id_, p, geometry_.rows_top, chat_width);
            found = d.found;
            column = d.column;
        }
        const uint32_t x = found ? column : 0;
        // A divider at or beyond the box's width gives 0 instead of wrapping: width 300 with
        // column 220 leaves 80, with column 300 nothing, and usable_ is then false.
        const uint32_t w = found ? (b.width > column ? b.width - column : 0) : b.width;
        list_ = lw::capture_crop(p, x, 0, w, b.height);
        rows_ = lw::find_local_rows(list_, geometry_);

        const auto own = own_mark(id_);
        // own_ can say that the mark is unknown; own0_ can't and falls back to none, so code that
        // must tell "no mark" from "not known yet" has to use own_.
        own_ = own ? static_cast<uint8_t>(*own) : lw::kOwnMarkUnknown;
        own0_ = own.value_or(MarkKind::none);
        usable_ = found && w != 0;
        fit_ = usable_ && !rows_.empty() && lw::local_rows_fit_scale(rows_, b.scale);
        partial_ = lw::last_row_cut(rows_, b) || lw::has_scrollbar(p, geometry_.rows_top, b.scale);
        // The pilot is always a member of their own Local, so a complete list without the known
        // own mark was misread. In a partial list that row may be out of view, and with no known
        // mark there is nothing to test, so both pass.
        trusted_ = fit_ && (!own || partial_ || has_mark(*own));

        if (w_.config.try_model) {
            std::vector<MarkKind> marks;
            for (const auto& r : rows_) marks.push_back(r.mark);
            // The marks go along only when trusted; otherwise the null pointer tells that this
            // picture has no reliable rows.
            offer_to_local_model(id_, p, b.scale, trusted_ ? &marks : nullptr, static_cast<uint8_t>(own0_),
                                 w_.config.hostile);
        }
    }

    bool has_mark(MarkKind m) const {
        return std::ranges::any_of(rows_, [&](const lw::LocalRow& r) { return r.mark == m; });
    }

    void own_mark_probe(double limit) {
        const double mono = watch_mono();
        const auto it = st_.sample_at.find(id_);
        // Strictly more than `limit` seconds must have passed; a pilot without an entry is probed
        // at once.
        if (it != st_.sample_at.end() && !(mono - it->second > limit)) return;
        // Noted before the start, so a probe that is still running or a thread that can't start
        // also waits out the limit instead of being tried on each pass.
        st_.sample_at[id_] = mono;
        start_own_mark_probe(id_, call_.pilot_name, list_, geometry_.mark_right, rows_);
    }

    void trusted_reading(const domain::wormhole::UniverseMap* map) {
        // Ends the blind spell: the next unreadable picture gets a full grace time and its own log
        // entry. The toast time is kept, so a flickering view doesn't toast each time.
        st_.unreadable_since.erase(id_);
        st_.blind_logged.erase(id_);
        own_mark_probe(own_ == lw::kOwnMarkUnknown ? kOwnProbeUnknown : kOwnProbeKnown);

        std::optional<size_t> own_row;
        if (partial_ && lw::counts_as_hostile(own0_, w_.config.hostile)) {
            // A hostile-looking own mark in a list that goes on below: only the
            // name tells whether the pilot's own row is among those in view.
            const OwnRow o = own_row_check(w_, id_, call_.pilot_name, own0_, rows_, list_, geometry_.mark_right);
            if (o.found) own_row = o.row;
        } else if (const auto it = std::ranges::find(rows_, own0_, &lw::LocalRow::mark); it != rows_.end()) {
            // The first row with the mark stands for the pilot. While the mark is unknown own0_ is
            // none, so that is the first unmarked row.
            own_row = static_cast<size_t>(it - rows_.begin());
        }
        const Reading reading = lw::mark_tally(rows_, own_row, w_.config.hostile);

        // The lookout test comes first, so a lookout's read never takes the request meant for the
        // pilot being flown.
        if (!call_.lookout && take_simulated_neutral()) {
            AlarmRaise test;
            test.pilot_id = id_;
            test.pilot_name = call_.pilot_name;
            test.system_id = system_id_;
            test.system_name = status_.system_name;
            // With 7 members read, the test alarm says 7 before and 8 now, one more hostile and
            // one more grey. Only this copy is raised; `reading` itself goes on unchanged.
            test.members_before = reading.total;
            test.tally = reading;
            ++test.tally.total;
            ++test.tally.hostile;
            ++test.tally.grey;
            test.reading = AlarmReading{{}, list_, geometry_.mark_right, std::nullopt};
            test.test = true;
            raise_local_alarm(std::move(test));
        }

        RepeatedReading& seen = st_.last_reading[id_];
        // Counts equal readings in a row: A, A, B, B gives 1, 2, 1, 2. The count > 0 test keeps a
        // new entry's default reading from passing as a repeat of an empty tally.
        seen.count = seen.count > 0 && seen.reading == reading ? seen.count + 1 : 1;
        seen.reading = reading;
        if (seen.count < kStableRepeats) {
            // Keyed by pilot and system, so after a jump the old system's tally isn't shown; the
            // fresh reading stands in until one is stable here.
            const auto stable = st_.stable_tallies.find({id_, system_id_});
            publish_tally(stable == st_.stable_tallies.end() ? reading : stable->second, partial_);
            return;
        }
        StableReading stable;
        stable.status = status_;
        stable.system_id = system_id_;
        stable.lookout = call_.lookout;
        stable.reading = reading;
        stable.partial = partial_;
        stable.rows = rows_;
        stable.own_row = own_row;
        // These point into this object and hold only during the call below; whatever is needed
        // longer must be copied.
        stable.member_list = &list_;
        stable.local = &shot_.picture;
        stable.geometry = geometry_;
        // Reached again on each pass while the reading stays the same, not just when it first
        // becomes stable.
        decide_stable_reading(st_, w_.config, map, stable);
    }

    void untrusted_reading() {
        // Fitting rows get here only when the known own mark is missing from a complete list. The
        // remembered mark may be out of date, so it is probed at the pace used for an unknown one.
        if (fit_) own_mark_probe(kOwnProbeUnknown);
        if (shot_.kind == CopyKind::screen) st_.screen_copy_failed_at[id_] = watch_mono();
        // Breaks the streak, so readings from before and after a bad picture don't add up to a
        // stable one.
        st_.last_reading.erase(id_);
        // try_emplace keeps the time already stored, so the grace time runs from the first bad
        // picture of the spell and not from the latest.
        const double first = st_.unreadable_since.try_emplace(id_, now_).first->second;
        const Reading last = last_stable();
        if (now_ - first < kUnreadableGrace) {
            publish_tally(last, false);
            return;
        }
        // The remembered column may be what spoils the reading, so the next pass searches for the
        // divider afresh.
        st_.divider_cache.erase(id_);
        const lw::LocalBox& b = shot_.box;
        LocalReadFault fault{lw::LocalFaultKind::minimized};
        // A window saved as minimised explains the fault by itself; otherwise the rows are
        // diagnosed, with no_rows when the diagnosis names nothing.
        if (saved_.state != SavedLocalState::minimized)
            fault = lw::diagnose_local_reading(usable_, rows_, b.scale, own_, partial_)
                        .value_or(LocalReadFault{lw::LocalFaultKind::no_rows});
        const std::string_view hint = lw::fault_hint(fault);
        // The insert succeeds once per spell, which limits the log line and the kept picture to
        // one until a trusted reading clears the mark.
        if (st_.blind_logged.insert(id_).second) {
            core::log_info(kLog, "local watch: can't see Local: {}; {} copy, box {}x{} at {},{} scale {:.2f}, client {}x{}",
                           lw::describe_local_fault(fault), copy_kind_word(shot_.kind), b.width, b.height, b.left,
                           b.top, b.scale, shot_.client.width, shot_.client.height);
            const Picture& p = shot_.picture;
            keep_local_picture("blind", p.pixels, p.width, p.height, kKeepBlindPictures, watch_now());
        }
        const auto toasted = st_.blind_toast_at.find(id_);
        // Spaced per pilot on its own clock, independent of the log; a pilot never toasted counts
        // as toasted at time 0.
        if (now_ - (toasted == st_.blind_toast_at.end() ? 0.0 : toasted->second) > kBlindToastGap) {
            st_.blind_toast_at[id_] = now_;
            watch_toast(kBlindToastTitle, fmt::format("Can't see Local on {}: {}", call_.pilot_name, hint));
        }
        PilotStatus s = status_;
        s.reason = fmt::format("can't see Local on {}: {}", call_.pilot_name, hint);
        s.reason_alone = true;
        s.tally = last;
        publish_pilot_status(call_.lookout, id_, std::move(s));
    }

    LocalWatcher& w_;
    PilotReadState& st_;
    const PilotReadCall& call_;
    const uint64_t id_;
    // Set by its initialiser before the constructor's body runs, which already uses it for
    // read_at. One value serves the whole read, so its comparisons agree.
    const double now_ = watch_now();
    PilotStatus status_;
    uint64_t system_id_ = 0;
    SavedLocalWindow saved_;
    LocalPicture shot_;
    lw::ListGeometry geometry_;
    Picture list_;
    std::vector<lw::LocalRow> rows_;
    uint8_t own_ = lw::kOwnMarkUnknown;
    MarkKind own0_ = MarkKind::none;
    bool usable_ = false, fit_ = false, partial_ = false, trusted_ = false;
};

}  // namespace

bool read_pilot_local(LocalWatcher& watcher, const PilotReadCall& call) { return PilotRead(watcher, call).run(); }

// A cached column is reused only while recent and while the line still tests true in the new
// picture. Reuse doesn't renew the time, so a full search comes round again even when the divider
// never moves.
DividerFound find_divider_cached(PilotReadState& state, uint64_t pilot_id, const Picture& local, uint32_t rows_top,
                                 uint32_t expected) {
    const double now = watch_mono();
    if (const auto it = state.divider_cache.find(pilot_id); it != state.divider_cache.end() &&
                                                            now - it->second.at < kDividerReuse &&
                                                            lw::divider_line_test(local, rows_top, it->second.column))
        return {true, it->second.column};
    const auto column = lw::find_divider_line(local, rows_top, expected);
    if (!column) return {};
    // A found column must pass the same test before it is stored, or the cache would hold one that
    // the next pass rejects.
    if (!lw::divider_line_test(local, rows_top, *column)) return {};
    state.divider_cache[pilot_id] = DividerSeen{*column, now};
    return {true, *column};
}

PilotReader local_pilot_reader() {
    // Neither callback captures anything; their state arrives with the watcher, so one reader can
    // serve several.
    return PilotReader{
        [](LocalWatcher& w, const PilotReadCall& call) { return read_pilot_local(w, call); },
        [](LocalWatcher& w, uint64_t pilot_id) { w.read_state.forget_pilot(pilot_id); },
    };
}

}  // namespace vantrel::app
