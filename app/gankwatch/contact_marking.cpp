/*
 * Brings the characters' in-game contacts in line with the current list of gankers, one round at a
 * time. A tick reads the settings and the stored state, fetches the targets, then works through
 * the characters, comparing each one's live contacts with the ids recorded as placed by the
 * program and sending the difference as adds, changes and deletes. The record in `applied` is what
 * separates the program's contacts from the player's own, so it is saved after each accepted add
 * or delete. Problems are gathered as notes, stored in the state at the end and summed up in the
 * returned message.
 */
#include "app/gankwatch/contact_marking.hpp"

#include "app/character/character_lookups.hpp"
#include "app/gankwatch/gank_clock.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/gank_targets.hpp"
#include "app/gankwatch/kill_store.hpp"
#include "app/gankwatch/watch_hooks.hpp"
#include "app/readmodel/id_names.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "domain/gankwatch/contact_rules.hpp"
#include "domain/gankwatch/ganker_ranking.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <span>
#include <vector>

namespace vantrel::app {

namespace json = boost::json;
using domain::GankerRow;
using domain::IdSet;

namespace {

// Totals over all characters of one round. A ganker added for two characters counts twice in
// `added` but stands once in `newly_added`, so the notice names them once.
struct Round {
    size_t added = 0, changed = 0, removed = 0;
    IdSet newly_added;
    std::vector<std::string> notes;

    void note(std::string_view name, std::string_view why) { notes.push_back(fmt::format("{}: {}", name, why)); }
};

json::array id_array(std::span<const int64_t> ids) {
    json::array out;
    out.reserve(ids.size());
    for (int64_t id : ids) out.push_back(id);
    return out;
}

core::QueryPairs standing_query(int32_t standing) { return {{"standing", std::to_string(standing)}}; }

// Calls `send` with each slice of at most `per` ids in order; stops at the
// first slice it refuses.
template <class Send>
bool in_slices(std::span<const int64_t> ids, size_t per, Send send) {
    // 250 ids at 100 per slice go out as 100, 100 and 50. With no ids, `send` isn't called and the
    // result is true, so an empty step counts as done.
    for (size_t at = 0; at < ids.size(); at += per)
        if (!send(ids.subspan(at, std::min(per, ids.size() - at)))) return false;
    return true;
}

// One character's part of the round; a problem becomes a note and the round goes on.
void mark_character(const core::Character& c, const domain::Cfg& cfg, const domain::State& read,
                    std::span<const GankerRow> rows, Round& round) {
    const std::string key = std::to_string(c.character_id);
    // The ids recorded as placed for this character when the round began; it is updated alongside
    // the accepted writes below and saved from here.
    IdSet placed;
    if (auto it = read.applied.find(key); it != read.applied.end()) placed.insert(it->second.begin(), it->second.end());
    // An empty character list in the settings means every character takes part.
    const bool takes_part =
        cfg.enabled && (cfg.characters.empty() || std::ranges::find(cfg.characters, c.character_id) != cfg.characters.end());
    // A character that no longer takes part still goes on while it has placed contacts recorded,
    // so they can be dealt with.
    if (!takes_part && placed.empty()) return;
    // Both scopes are needed, since the contacts are read before they are written. The player is
    // asked to allow them just for characters that take part.
    if (c.needs_relogin || !core::has_scope(c, domain::kReadContactsScope) ||
        !core::has_scope(c, domain::kWriteContactsScope)) {
        if (takes_part) round.notes.push_back(fmt::format(fmt::runtime(domain::kAllowContactsNote), c.name));
        return;
    }
    auto client = core::esi_client_for_character(c.character_id);
    if (!client) return round.note(c.name, core::esi_error_text(client.error()));
    const std::string route = fmt::format("/characters/{}/contacts", c.character_id);
    auto contacts = core::esi_get_paged(*client, route);
    if (!contacts) return round.note(c.name, core::esi_error_text(contacts.error()));

    auto [current, others] = split_contacts(*contacts, placed);
    // The released ids are saved to `yours` before `applied` is saved, so a failure between the
    // two can't lose them. If either save fails, the character is left before any contact is
    // written.
    if (const auto released = domain::release_blue_contacts(current, placed, others); !released.empty()) {
        Status kept = gank_state_update([&](domain::State& s) {
            auto& list = s.yours[key];
            list.insert(list.end(), released.begin(), released.end());
            // Sorting comes first because std::unique drops only equal neighbours; an id released
            // twice is then kept once.
            std::ranges::sort(list);
            list.erase(std::unique(list.begin(), list.end()), list.end());
            return true;
        });
        if (kept) kept = save_applied(key, placed);
        if (!kept) return round.note(c.name, kept.error().text);
    }

    const auto yours = read.yours.find(key);
    const auto targets = domain::targets_for_character(rows, takes_part, yours == read.yours.end() ? nullptr : &yours->second);
    const domain::ContactPlan plan = domain::plan_contacts(targets, placed, others, current);

    // An accepted add or delete is stored at once, so a round cut short still
    // knows every contact it placed.
    const auto store_or_note = [&] {
        auto saved = save_applied(key, placed);
        if (!saved) round.note(c.name, saved.error().text);
        return saved.has_value();
    };
    // A write ESI refused ends the character's writes with its note.
    const auto accepted = [&](const auto& sent) {
        if (!sent) round.note(c.name, core::esi_error_text(sent.error()));
        return sent.has_value();
    };
    // One request carries a single standing for all its ids, so the adds are grouped by standing
    // before they are sliced.
    for (const auto& [standing, ids] : domain::group_by_key(plan.add)) {
        const bool sent = in_slices(ids, domain::kContactsPerWrite, [&](std::span<const int64_t> slice) {
            if (!accepted(core::esi_post_json(*client, route, id_array(slice), standing_query(standing)))) return false;
            // Recorded only once ESI has accepted the slice. A failed save stops the character's
            // remaining writes, so no more than this one slice can be on the contact list and
            // missing from the stored record.
            placed.insert(slice.begin(), slice.end());
            if (!store_or_note()) return false;
            round.added += slice.size();
            round.newly_added.insert(slice.begin(), slice.end());
            return true;
        });
        if (!sent) return;
    }
    // A new standing doesn't alter which ids are placed, so there is nothing to save after these
    // slices.
    for (const auto& [standing, ids] : domain::group_by_key(plan.change)) {
        const bool sent = in_slices(ids, domain::kContactsPerWrite, [&](std::span<const int64_t> slice) {
            if (!accepted(core::esi_put_json(*client, route, id_array(slice), standing_query(standing)))) return false;
            round.changed += slice.size();
            return true;
        });
        if (!sent) return;
    }
    const bool removed = in_slices(plan.remove, domain::kContactsPerDelete, [&](std::span<const int64_t> slice) {
        if (!accepted(core::esi_delete(*client, route, domain::contact_ids_query(slice)))) return false;
        // Erased after ESI accepts the delete: a refused one stays in the record, and a later
        // round still knows the contact as placed.
        for (int64_t id : slice) placed.erase(id);
        if (!store_or_note()) return false;
        round.removed += slice.size();
        return true;
    });
    // An earlier refusal has already left its own note, so the overflow is mentioned only when all
    // the writes went through.
    if (removed && plan.overflow > 0)
        round.notes.push_back(fmt::format(fmt::runtime(domain::kListFullNote), c.name, plan.overflow));
}

// The notice of newly marked gankers: up to five names of each colour.
void notify_new_gankers(std::span<const GankerRow> rows, const IdSet& newly_added) {
    const domain::NoticeIds ids = domain::notice_ids(rows, newly_added);
    auto client = core::esi_client_public();
    // The contacts are already marked by now, so without a client just the notice is dropped.
    if (!client) return;
    std::vector<int64_t> asked = ids.red;
    asked.insert(asked.end(), ids.orange.begin(), ids.orange.end());
    const NameTable names = resolve_type_names(*client, asked);
    const std::string body =
        domain::notice_body(domain::names_for_ids(ids.red, names), domain::names_for_ids(ids.orange, names));
    if (!body.empty()) gank_notify(domain::kNoticeTitle, body);
}

// The state's problem list: the sweep's messages kept, the round's own after
// them, stamped when there are any; a finished round also sets `apply_at`.
void record_round(const std::vector<std::string>& problems, bool finished) {
    auto saved = gank_state_update([&](domain::State& s) {
        const std::string now_text = format_unix_time(gank_now());
        if (finished) s.apply_at = now_text;
        s.errors = domain::keep_feed_errors(s.errors);
        s.errors.insert(s.errors.end(), problems.begin(), problems.end());
        // A round without problems leaves the earlier stamp alone, since messages kept from the
        // sweep may still stand in the list.
        if (!problems.empty()) s.errors_at = now_text;
        return true;
    });
    if (!saved) log_state_not_saved(saved.error());
}

}  // namespace

std::mutex& gank_apply_lock() {
    static auto* lock = new std::mutex;   // rounds on owned threads may still run at exit
    return *lock;
}

Status save_applied(std::string_view key, const IdSet& placed) {
    std::vector<int64_t> list(placed.begin(), placed.end());
    // Sorted so that the stored list doesn't depend on the order in which the set gives its ids.
    std::ranges::sort(list);
    return gank_state_update([&](domain::State& s) {
        s.applied.insert_or_assign(std::string(key), std::move(list));
        return true;
    });
}

SplitContacts split_contacts(const json::value& contacts, const IdSet& placed) {
    SplitContacts out;
    // Anything but an array gives two empty groups.
    if (!contacts.is_array()) return out;
    for (const json::value& contact : contacts.get_array()) collect_contact_standings(placed, out.current, out.others, contact);
    return out;
}

RoundOutcome gank_watch_tick(bool quiet) {
    // Held for the whole round: the state read below is used as a snapshot for every character,
    // and a second round running alongside would plan from the same record and send the same adds.
    std::lock_guard round_lock(gank_apply_lock());
    const domain::Cfg cfg = gank_cfg_load();
    auto read = gank_state_read_current();
    if (!read) return {false, read.error().text};
    const bool placed_before = std::ranges::any_of(read->applied, [](const auto& kv) { return !kv.second.empty(); });
    // A watch that is switched off still runs a round while contacts are recorded as placed; it
    // then works with no ganker rows.
    if (!cfg.enabled && !placed_before) return {true, std::string(domain::kWatchOffText)};

    auto store = core::load_characters();
    if (!store) return {false, store.error().text()};
    const std::vector<core::Character> characters = core::list_characters(*store);

    std::vector<GankerRow> rows;
    if (cfg.enabled) {
        auto targets = gank_targets(cfg);
        if (!targets) {
            // Marked as unfinished, so `apply_at` keeps the time of the last round that ran
            // through.
            record_round({targets.error().text}, false);
            return {false, targets.error().text};
        }
        rows = std::move(*targets);
    }
    // Taken from the state before this round, so a first round that marks 40 gankers at once sends
    // no notice; later ones do, unless the call is quiet.
    const bool may_notify = !quiet && placed_before;

    Round round;
    for (const core::Character& c : characters) mark_character(c, cfg, *read, rows, round);

    record_round(round.notes, true);

    if (may_notify && !round.newly_added.empty()) notify_new_gankers(rows, round.newly_added);
    const bool nothing_done = round.added == 0 && round.changed == 0 && round.removed == 0;
    // Fails only when nothing was done and there are notes: three adds and one note is a success,
    // no writes and one note a failure, no writes and no notes a success.
    return {!(nothing_done && !round.notes.empty()), domain::round_message(round.added, round.changed, round.removed, round.notes)};
}

}  // namespace vantrel::app
