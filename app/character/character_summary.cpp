/*
 * Builds a pilot's summary from ESI and shares it through one process-wide cache. A build finds
 * the pilot in the characters file, lets SummaryReader fill the fields route by route, and then
 * derives the notices from those fields, so the notices must come last. One mutex guards the cache
 * map and is not held while ESI is read, so two threads may build the same pilot at once and the
 * later one to store wins. The functions after character_summary_cached work on the cache alone
 * and start no ESI read themselves.
 */
#include "app/character/character_summary.hpp"

#include "app/pagekit/format.hpp"
#include "app/pagekit/fragments.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/readmodel/id_names.hpp"
#include "base/json_util.hpp"
#include "base/utf8.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/character_store.hpp"
#include "domain/notices/attention_filters.hpp"
#include "domain/trade/dates.hpp"

#include <boost/json/value.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <mutex>

namespace vantrel::app {
namespace {

namespace json = boost::json;

// ESI's levels and attributes are small; a wild value keeps its low 32 bits.
int32_t low_32(int64_t v) { return static_cast<int32_t>(v); }

// An id that wasn't resolved gives an empty string, so the field stays blank instead of showing a
// number.
std::string name_or_empty(const NameTable& names, int64_t id) {
    auto it = names.find(id);
    return it != names.end() ? it->second : std::string();
}

// Null stands both for a missing member and for one that isn't an array, so callers need a single
// test.
const json::array* array_member(const json::value& v, std::string_view key) {
    const json::value* m = json_member(v, key);
    return m ? m->if_array() : nullptr;
}

// The integers of an array, in order; other elements are skipped.
std::vector<int64_t> integer_elements(const json::value* v) {
    std::vector<int64_t> out;
    if (const json::array* a = v ? v->if_array() : nullptr)
        for (const auto& e : *a)
            if (auto id = json_opt_i64(e)) out.push_back(*id);
    return out;
}

// A date given as JSON null counts as missing, like any other member that isn't a string.
std::optional<double> datetime_member(const json::value& v, std::string_view key) {
    const json::value* m = json_member(v, key);
    if (!m || !m->is_string()) return std::nullopt;
    return domain::parse_esi_datetime(m->get_string());
}

// Training speed of a queue entry with both dates: the points between its start
// and its level's end over the hours between. The points are ESI's integers and
// may lie anywhere in 64 bits, so their difference is taken exactly.
std::optional<double> sp_per_hour(const json::value& e) {
    auto start = datetime_member(e, "start_date");
    auto finish = datetime_member(e, "finish_date");
    if (!start || !finish) return std::nullopt;
    const double hours = (*finish - *start) / 3600.0;
    // A level that was already partly trained starts above level_start_sp, so training_start_sp is
    // preferred when present. With 10000 there, a level_end_sp of 45000 and dates 20 hours apart,
    // the speed is 35000 / 20 = 1750 points per hour.
    const int64_t start_sp = json_member_i64(e, "training_start_sp").value_or(json_i64_or_zero(e, "level_start_sp"));
    const __int128 gained = static_cast<__int128>(json_i64_or_zero(e, "level_end_sp")) - start_sp;
    // The negated comparison also turns away NaN, and equal dates, which would divide by zero.
    if (!(hours > 0) || gained < 1) return std::nullopt;
    return static_cast<double>(gained) / hours;
}

// Fills a summary it holds only by reference, so both the client and the summary must outlive it.
// The static cache is opened once and used for all place lookups. Each handler writes its own
// fields and reads none of another's, so a failed route just leaves its fields at their defaults.
class SummaryReader {
public:
    SummaryReader(int64_t id, const core::EsiClient& client, CharacterSummary& s)
        : id_(id), client_(client), cache_(core::open_static_cache()), s_(s) {}

    // The empty suffix reads /characters/{id} itself. The order of the reads is also the order of
    // the error texts, and so of the error notices.
    void read_all() {
        if (auto v = read("")) identity(*v);
        if (auto v = read("/online")) s_.online = json_bool_or(*v, "online", false);
        // ESI answers this route with a bare number, not an object, so the whole reply is
        // converted.
        if (auto v = read("/wallet")) s_.wallet = json_opt_f64(*v);
        if (auto v = read("/location")) location(*v);
        if (auto v = read("/ship")) ship(*v);
        if (auto v = read("/mail/labels")) s_.unread_mail = json_i64_or_zero(*v, "total_unread_count");
        if (auto v = read("/skills")) skills(*v);
        if (auto v = read("/attributes")) attributes(*v);
        if (auto v = read("/skillqueue")) queue(*v);
        if (auto v = read("/clones")) clones(*v);
        if (auto v = read("/implants")) implants(*v);
    }

private:
    // Records the failure itself, so callers only test for a value. add_notices later searches
    // these texts for a route's name.
    std::optional<json::value> read(std::string_view suffix) {
        auto v = core::esi_get(client_, fmt::format("/characters/{}{}", id_, suffix));
        if (!v) {
            s_.errors.push_back(core::esi_error_text(v.error()));
            return std::nullopt;
        }
        return std::move(*v);
    }

    NameTable names(std::span<const int64_t> ids) { return resolve_type_names(client_, ids); }

    std::string place(int64_t place_id) {
        return describe_character_location(client_, cache_, place_id, names(std::span(&place_id, 1)));
    }

    void identity(const json::value& v) {
        const int64_t corp = json_i64_or_zero(v, "corporation_id");
        const int64_t alliance = json_i64_or_zero(v, "alliance_id");
        // A pilot outside any alliance has no alliance_id, which reads as 0. Such ids are kept out
        // of the lookup, and their names stay empty.
        std::vector<int64_t> ids;
        for (int64_t id : {corp, alliance})
            if (id > 0) ids.push_back(id);
        if (ids.empty()) return;
        const NameTable found = names(ids);
        if (corp > 0) s_.corporation = name_or_empty(found, corp);
        if (alliance > 0) s_.alliance = name_or_empty(found, alliance);
    }

    void location(const json::value& v) {
        s_.solar_system_id = json_i64_or_zero(v, "solar_system_id");
        // The system's name is a nicety: a failed lookup leaves it empty and is no error of the summary.
        if (s_.solar_system_id > 0)
            if (auto sys = core::static_fetch(cache_, client_, fmt::format("/universe/systems/{}", s_.solar_system_id)))
                s_.system = json_string_or_empty(*sys, "name");
        // A docked pilot has a station_id or a structure_id. In space both are missing, place_id
        // becomes 0 and the location stays empty.
        const int64_t place_id = json_member_i64(v, "station_id").value_or(json_i64_or_zero(v, "structure_id"));
        if (place_id > 0) s_.location = place(place_id);
    }

    void ship(const json::value& v) {
        const int64_t type = json_i64_or_zero(v, "ship_type_id");
        const std::string type_name = name_or_empty(names(std::span(&type, 1)), type);
        // ESI may send the name as a Python literal: u'Nightjar' on a Rifter is shown as "Rifter
        // (Nightjar)".
        const std::string own = unquote_u_literal(json_string_or_empty(v, "ship_name"));
        s_.ship = own.empty() ? type_name : fmt::format("{} ({})", type_name, own);
    }

    void skills(const json::value& v) {
        s_.total_sp = json_i64_or_zero(v, "total_sp");
        s_.unallocated_sp = json_i64_or_zero(v, "unallocated_sp");
        const json::array* list = array_member(v, "skills");
        if (!list) return;
        std::vector<int64_t> ids;
        // Every element adds an id, even 0 for one without a skill_id, so ids[i] belongs to
        // element i in the loop below. Skipping one here would give all later skills the wrong
        // names.
        for (const auto& e : *list) ids.push_back(json_i64_or_zero(e, "skill_id"));
        const NameTable found = names(ids);
        for (size_t i = 0; i < list->size(); ++i) {
            const json::value& e = (*list)[i];
            const int32_t level = low_32(json_i64_or_zero(e, "trained_skill_level"));
            // A skill that appears twice keeps its last level in the map but gets two lines in the
            // list.
            s_.skill_levels.insert_or_assign(ids[i], level);
            s_.skills.push_back({name_or_id(found, ids[i]), level, json_i64_or_zero(e, "skillpoints_in_skill")});
        }
        std::stable_sort(s_.skills.begin(), s_.skills.end(),
                         [](const SkillLine& a, const SkillLine& b) { return a.name < b.name; });
    }

    void attributes(const json::value& v) {
        // The fixed list sets the order on the page. An attribute missing from the reply shows as
        // 0.
        for (std::string_view name : {"intelligence", "perception", "charisma", "willpower", "memory"})
            s_.attributes.push_back({std::string(name), low_32(json_i64_or_zero(v, name))});
        s_.bonus_remaps = low_32(json_i64_or_zero(v, "bonus_remaps"));
    }

    void queue(const json::value& v) {
        const double now = page_now();
        // These point into the reply, which the caller keeps alive and unchanged until this
        // handler returns.
        std::vector<const json::value*> kept;
        // Stays 0 when no pending entry has a readable finish date, which then gives 0 minutes
        // left.
        double latest = 0;
        if (const json::array* list = v.if_array())
            for (const auto& e : *list) {
                if (!domain::skill_entry_pending(now, e)) continue;
                kept.push_back(&e);
                auto finish = datetime_member(e, "finish_date");
                if (finish) latest = std::max(latest, *finish);
            }
        std::vector<int64_t> ids;
        for (const json::value* e : kept) ids.push_back(json_i64_or_zero(*e, "skill_id"));
        const NameTable found = names(ids);
        for (size_t i = 0; i < kept.size(); ++i) {
            const json::value& e = *kept[i];
            s_.queue.push_back({name_or_id(found, ids[i]), json_string_or_empty(e, "finish_date"),
                                low_32(json_i64_or_zero(e, "finished_level")), sp_per_hour(e)});
        }
        // The test for an empty queue is needed because all_of is true for an empty range, which
        // would report an empty queue as paused.
        s_.queue_paused = !s_.queue.empty() && std::all_of(s_.queue.begin(), s_.queue.end(), [](const QueueItem& q) {
            return q.finish_date.empty();
        });
        // Both times are in seconds: a last finish 5400 seconds from now gives 90 minutes.
        s_.queue_minutes_left = latest > now ? (latest - now) / 60.0 : 0.0;
    }

    void clones(const json::value& v) {
        if (const json::value* home = json_member(v, "home_location")) s_.home_location_id = json_i64_or_zero(*home, "location_id");
        if (s_.home_location_id > 0) s_.home = place(s_.home_location_id);

        const json::array* list = array_member(v, "jump_clones");
        if (!list) return;
        // The implants of all clones are gathered first, so one lookup names them all instead of
        // one per clone.
        std::vector<int64_t> all_implants;
        for (const auto& c : *list)
            for (int64_t id : integer_elements(json_member(c, "implants"))) all_implants.push_back(id);
        const NameTable implant_names = names(all_implants);
        for (const auto& c : *list) {
            std::string where = place(json_i64_or_zero(c, "location_id"));
            const std::string label = json_string_or_empty(c, "name");
            // A label of nothing but white space counts as none. Otherwise it follows the place in
            // parentheses, and the view must not outlive `label`.
            if (std::string_view name = trim_white_space(label); !name.empty()) where = fmt::format("{} ({})", where, name);
            std::vector<std::string> fitted;
            for (int64_t id : integer_elements(json_member(c, "implants"))) fitted.push_back(name_or_id(implant_names, id));
            s_.jump_clones.push_back({std::move(where), fmt::format("{}", fmt::join(fitted, ", "))});
        }
    }

    void implants(const json::value& v) {
        const std::vector<int64_t> ids = integer_elements(&v);
        const NameTable found = names(ids);
        for (int64_t id : ids) s_.implants.push_back(name_or_id(found, id));
    }

    int64_t id_;
    const core::EsiClient& client_;
    core::StaticCache cache_;
    CharacterSummary& s_;
};

// Adds at most one notice about the queue, the most serious that applies, and puts the read errors
// last.
void add_notices(CharacterSummary& s) {
    auto add = [&](std::string_view kind, std::string text) { s.notices.push_back({std::string(kind), std::move(text)}); };
    // A failed queue read leaves the queue empty too. Error texts name their route, so finding
    // "skillqueue" in one holds back the "queue is empty" notice, and the error itself is listed
    // instead.
    const bool queue_unread = std::any_of(s.errors.begin(), s.errors.end(),
                                          [](const std::string& e) { return e.find("skillqueue") != std::string::npos; });
    if (s.queue.empty() && !queue_unread) {
        add("bad", std::string(kQueueEmptyText));
    } else if (s.queue_paused) {
        add("bad", std::string(kQueuePausedText));
    } else if (s.queue_minutes_left > 0 && s.queue_minutes_left < 1440) {
        // 1440 minutes are one day: a queue with 90 minutes left is announced, one with two days
        // left is not.
        add("warn", fmt::format("Skill queue runs out in {:.0f} minutes.", s.queue_minutes_left));
    }
    if (s.unallocated_sp > 0) add("warn", fmt::format("{} unallocated SP.", format_int_grouped(s.unallocated_sp)));
    if (s.unread_mail && *s.unread_mail > 0) add("info", fmt::format("{} unread mail.", *s.unread_mail));
    if (s.bonus_remaps > 0) add("info", format_count(s.bonus_remaps, "attribute remap") + " available.");
    for (const std::string& e : s.errors) add("bad", e);
}

// Age alone never removes an entry. It stays until it is replaced, dropped or cleared, so readers
// that accept any age still find it.
struct SummaryCache {
    std::mutex mutex;
    std::map<int64_t, CharacterSummary> entries;
};

// Created on first use; the language makes sure that happens once, even when several threads
// arrive together.
SummaryCache& summary_cache() {
    static SummaryCache c;
    return c;
}

}  // namespace

Result<CharacterSummary> build_character_summary(int64_t character_id) {
    auto store = core::load_characters();
    if (!store) return fail(store.error().text());
    auto pilot = core::get_character(*store, character_id);
    if (!pilot) return fail(std::string(kPilotNotLoggedInText));

    CharacterSummary s;
    s.name = pilot->name;
    s.account = pilot->account.empty() ? std::string(kUnassignedAccount) : pilot->account;
    s.role = pilot->role;
    s.fetched_at = page_now();
    // An expired login still yields a summary, with this one notice and the ESI fields at their
    // defaults. Returning before add_notices keeps the unread queue from being reported as empty.
    if (pilot->needs_relogin) {
        s.notices.push_back({"bad", std::string(kLoginExpiredText)});
        return s;
    }

    auto client = core::esi_client_for_character(character_id);
    if (!client) return fail(core::esi_error_text(client.error()));
    SummaryReader(character_id, *client, s).read_all();
    add_notices(s);
    return s;
}

Result<CharacterSummary> character_summary_cached(int64_t character_id) {
    SummaryCache& cache = summary_cache();
    if (!core::track_is_active()) {
        const double now = page_now();
        std::lock_guard lock(cache.mutex);
        auto it = cache.entries.find(character_id);
        // An entry fetched 119 seconds ago is returned as a copy; at 120 seconds a new build
        // begins.
        if (it != cache.entries.end() && now - it->second.fetched_at < kSummaryFreshSeconds) return it->second;
    }
    // Runs with the lock released, so slow reads for one pilot don't hold up readers of the
    // others. If the build fails, its error is returned and an older entry stays in the cache.
    CharacterSummary built = TRY(build_character_summary(character_id));
    std::lock_guard lock(cache.mutex);
    cache.entries.insert_or_assign(character_id, built);
    return built;
}

// The pointer handed to `visit` is good only during that call: once the lock is released, another
// thread may replace or erase the entry.
void visit_cached_summaries(std::span<const int64_t> ids,
                            const std::function<void(int64_t, const CharacterSummary*)>& visit) {
    SummaryCache& cache = summary_cache();
    std::lock_guard lock(cache.mutex);
    for (int64_t id : ids) {
        auto it = cache.entries.find(id);
        visit(id, it != cache.entries.end() ? &it->second : nullptr);
    }
}

// A build already under way isn't stopped by this and stores its result afterwards.
void summary_cache_drop(int64_t character_id) {
    SummaryCache& cache = summary_cache();
    std::lock_guard lock(cache.mutex);
    cache.entries.erase(character_id);
}

void reset_summary_cache_for_tests() {
    SummaryCache& cache = summary_cache();
    std::lock_guard lock(cache.mutex);
    cache.entries.clear();
}

std::optional<QueueStatus> queue_status_text(int64_t character_id) {
    SummaryCache& cache = summary_cache();
    std::lock_guard lock(cache.mutex);
    auto it = cache.entries.find(character_id);
    if (it == cache.entries.end()) return std::nullopt;
    const CharacterSummary& s = it->second;
    // Total SP above 0 shows that the skills were read. Without that check, a summary cut short by
    // an expired login would be called "queue empty".
    std::string state;
    if (s.queue_paused) state = "queue paused";
    else if (s.total_sp > 0 && s.queue_minutes_left <= 0) state = "queue empty";
    return QueueStatus{s.system, s.ship, std::move(state)};
}

}  // namespace vantrel::app
