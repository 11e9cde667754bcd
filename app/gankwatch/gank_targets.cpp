/*
 * Builds the list of gankers to mark by narrowing the stored kills in two passes. The first ranks
 * them without the never list and the player's own ids; the second looks up the ranked pilots'
 * present groups and drops those that match a friend or an own group. The own set and the friends
 * set come through cached_set, which runs their build functions when the kept copy is too old. An
 * empty optional from a build means "not known" and makes gank_targets fail, which is different
 * from an empty set.
 */
#include "app/gankwatch/gank_targets.hpp"

#include "app/gankwatch/area_lookup.hpp"
#include "app/gankwatch/gank_affiliations.hpp"
#include "app/gankwatch/gank_state.hpp"
#include "app/gankwatch/kill_store.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_clock.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/request_tracker.hpp"
#include "core/storage/character_store.hpp"
#include "domain/gankwatch/contact_rules.hpp"
#include "domain/gankwatch/killmail_rules.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <mutex>
#include <unordered_set>

namespace vantrel::app {

namespace json = boost::json;
using domain::IdSet;

namespace {

// One kept set with the time it was built, in esi_now seconds. set is empty until a build succeeds
// and is kept; lock guards both other fields.
struct SetCache {
    std::mutex lock;
    std::optional<IdSet> set;
    double built_at = 0;
};

SetCache& own_groups_cache() {
    static auto* c = new SetCache;   // job threads may still ask at exit
    return *c;
}

SetCache& friends_cache() {
    static auto* c = new SetCache;
    return *c;
}

// A kept set while it is young enough, or older while the page may show stale
// data; the page's tracker is told when it is used.
template <class Build>
std::optional<IdSet> cached_set(SetCache& cache, double life, std::string_view label, bool keep_while_tracked,
                                Build build) {
    // Read before waiting for the lock. If another caller builds meanwhile, this time may even lie
    // before its built_at; the age is then negative and still counts as young.
    const double now = core::esi_now();
    double built_at = 0;
    IdSet copy;
    {
        // Held through the build, so two callers never build at once: the
        // second finds the first one's set.
        std::lock_guard hold(cache.lock);
        // With a life of 900 and a set built at 1000, a call at 1899 gets the copy and one at 1900
        // builds anew, unless the tracker allows stale data.
        if (!cache.set || !(now - cache.built_at < life || core::track_allows_stale())) {
            std::optional<IdSet> fresh = build();
            // A failed build leaves the older set in the cache, but this caller gets the failure
            // and not that set. A set that isn't kept is still returned, and the next call may
            // have to build again.
            if (fresh && (keep_while_tracked || !core::track_is_active())) {
                cache.set = *fresh;
                cache.built_at = now;
            }
            return fresh;
        }
        copy = *cache.set;
        // Both are copied out under the lock, since another thread may replace the set once it is
        // released.
        built_at = cache.built_at;
    }
    // After letting the cache go: pages hold their tracker's lock while asking.
    core::track_note_reply(label, std::bit_cast<uint64_t>(built_at), built_at + life, now);
    return copy;
}

std::optional<std::vector<core::Character>> stored_characters() {
    auto store = core::load_characters();
    if (!store) return std::nullopt;
    return core::list_characters(*store);
}

// The groups the characters are in now, from one affiliation request; nothing
// unless every character is answered.
std::optional<std::vector<int64_t>> current_groups(const std::vector<core::Character>& characters) {
    std::vector<int64_t> groups;
    // No characters means no groups, a valid answer that needs no request.
    if (characters.empty()) return groups;
    auto client = core::esi_client_public();
    if (!client) return std::nullopt;
    json::array ids;
    for (const auto& c : characters) ids.push_back(c.character_id);
    auto reply = core::esi_post_json(*client, "/characters/affiliation", ids);
    if (!reply || !*reply || !(*reply)->is_array()) return std::nullopt;
    std::unordered_set<int64_t> answered;
    for (const json::value& e : (*reply)->get_array()) {
        answered.insert(json_i64_or_zero(e, "character_id"));
        // A pilot without an alliance adds just the corporation. NPC corporations stay in this
        // list; they are left out where friends and dropped sets are made.
        for (std::string_view member : {"corporation_id", "alliance_id"})
            if (auto id = json_member_i64(e, member); id && *id > 0) groups.push_back(*id);
    }
    for (const auto& c : characters)
        if (!answered.contains(c.character_id)) return std::nullopt;
    return groups;
}

std::optional<IdSet> build_own_groups() {
    const auto characters = stored_characters();
    if (!characters) return std::nullopt;
    const auto groups = current_groups(*characters);
    if (!groups) return std::nullopt;

    IdSet own(groups->begin(), groups->end());
    for (const auto& c : *characters) own.insert(c.character_id);

    const auto remembered = gank_state_load().own_groups;
    // The search needs remembered in ascending order, which the update below keeps. Without news
    // the state lock isn't taken for a write.
    const bool news = std::ranges::any_of(*groups, [&](int64_t g) { return !std::ranges::binary_search(remembered, g); });
    if (news) {
        auto saved = gank_state_update([&](domain::State& s) {
            // Merges into the list just read under the lock, which may have grown since remembered
            // was loaded. With {5} stored and groups {9, 5}, joined goes from {5, 9, 5} to {5, 5,
            // 9} to {5, 9}; the sort must come first because unique drops only neighbouring
            // repeats.
            std::vector<int64_t> joined = s.own_groups;
            joined.insert(joined.end(), groups->begin(), groups->end());
            std::ranges::sort(joined);
            joined.erase(std::unique(joined.begin(), joined.end()), joined.end());
            if (joined == s.own_groups) return false;
            s.own_groups = std::move(joined);
            return true;
        });
        // A failed save doesn't fail the build: own already holds the groups from this reply.
        if (!saved) log_state_not_saved(saved.error());
    }
    own.insert(remembered.begin(), remembered.end());
    return own;
}

std::optional<IdSet> build_friends() {
    const auto characters = stored_characters();
    if (!characters) return std::nullopt;
    std::vector<int64_t> ids;
    for (const auto& c : *characters) ids.push_back(c.character_id);
    const auto affiliations = gank_affiliations_refresh(ids);
    // Every character must have an entry, also because affiliations.at below would throw for a
    // missing one.
    for (int64_t id : ids)
        if (!affiliations.contains(id)) return std::nullopt;

    IdSet friends;
    for (const auto& [id, a] : affiliations) {
        // The characters' own corporations and alliances count as friends too, except NPC
        // corporations, which strangers share.
        if (a.corporation_id > 0 && !domain::is_npc_corporation(a.corporation_id)) friends.insert(a.corporation_id);
        if (a.alliance_id > 0) friends.insert(a.alliance_id);
    }
    bool complete = true;
    IdSet corporations_read, alliances_read;
    for (const auto& c : *characters) {
        if (c.needs_relogin) continue;
        auto client = core::esi_client_for_character(c.character_id);
        if (!client) continue;
        if (core::has_scope(c, domain::kReadContactsScope))
            collect_blue_contacts(core::esi_get_paged(*client, fmt::format("/characters/{}/contacts", c.character_id)),
                                  friends, complete);
        const domain::Affiliation a = affiliations.at(c.character_id);
        // The insert stands last in the condition, so a corporation counts as read only once a
        // character with the scope is found. If the first of two members lacks the scope, the
        // second still gets to read the contacts, and a third doesn't repeat the request.
        if (a.corporation_id > 0 && !domain::is_npc_corporation(a.corporation_id) &&
            core::has_scope(c, kCorporationContactsScope) && corporations_read.insert(a.corporation_id).second)
            collect_blue_contacts(core::esi_get_paged(*client, fmt::format("/corporations/{}/contacts", a.corporation_id)),
                                  friends, complete);
        if (a.alliance_id >= 1 && core::has_scope(c, kAllianceContactsScope) && alliances_read.insert(a.alliance_id).second)
            collect_blue_contacts(core::esi_get_paged(*client, fmt::format("/alliances/{}/contacts", a.alliance_id)),
                                  friends, complete);
    }
    // One failed contacts reply discards the whole set, since a partial one could let a blue
    // contact be marked.
    if (!complete) return std::nullopt;
    return friends;
}

}  // namespace

std::optional<IdSet> fetch_own_groups() {
    return cached_set(own_groups_cache(), kOwnGroupsLifeSeconds, "gank:own", true, build_own_groups);
}

void collect_blue_contacts(const core::EsiResult<json::value>& reply, IdSet& friends, bool& complete) {
    if (!reply) {
        // Never set back to true here, so one failure stays visible after later replies succeed.
        complete = false;
        return;
    }
    if (!reply->is_array()) return;
    for (const json::value& contact : reply->get_array()) {
        const json::value* standing = json_member(contact, "standing");
        const auto value = standing ? json_opt_f64(*standing) : std::nullopt;
        if (value && *value > 0) friends.insert(json_i64_or_zero(contact, "contact_id"));
    }
}

Result<std::vector<domain::GankerRow>> gank_targets(const domain::Cfg& cfg) {
    const domain::WatchArea area = TRY(watch_area(cfg));
    const auto own = fetch_own_groups();
    if (!own) return fail(std::string(kCantConfirmGroupsText));

    // The same cutoff goes to the kill query and the ranking, so both work on one window.
    const std::string cutoff = window_start_text(cfg.days);
    IdSet ranking_excluded(cfg.never.begin(), cfg.never.end());
    ranking_excluded.insert(own->begin(), own->end());
    auto ranked = domain::rank_gankers(gank_kills_since(cutoff, area.area), cutoff, ranking_excluded);

    std::vector<int64_t> pilots;
    for (const auto& row : ranked)
        if (row.kind == domain::Kind::character) pilots.push_back(row.id);
    // A ranked pilot may have joined an own or friendly group since the kill, so the present
    // groups are needed for each; one unknown pilot stops the round.
    const auto affiliations = gank_affiliations_refresh(pilots);
    for (int64_t id : pilots)
        if (!affiliations.contains(id)) return fail(std::string(kCantConfirmGroupsText));

    const auto friends = cached_set(friends_cache(), kFriendsLifeSeconds, "gank:friends", false, build_friends);
    if (!friends) return fail(std::string(kCantConfirmGroupsText));

    IdSet dropped = *friends;
    dropped.insert(cfg.never.begin(), cfg.never.end());
    domain::extend_without_npc(dropped, *own);
    auto rows = domain::drop_excluded_gankers(std::move(ranked), dropped, affiliations);
    // Manual entries join after the drop, so the friends and never lists above aren't applied to
    // them by that step; the own set is handed over with them.
    return domain::merge_manual_gankers(std::move(rows), cfg.manual, *own);
}

void reset_gank_target_caches_for_tests() {
    for (SetCache* c : {&own_groups_cache(), &friends_cache()}) {
        // Each lock is released before the next is taken, so the two caches are never held
        // together.
        std::lock_guard hold(c->lock);
        c->set.reset();
        c->built_at = 0;
    }
}

}  // namespace vantrel::app
