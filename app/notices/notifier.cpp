/*
 * Runs one alert pass: it collects alerts under stable keys, compares them with the keys active
 * after the last pass, shows the new ones and saves the result. The checks fill two shared
 * containers, one for what was found and one for what couldn't be checked. carry_over then uses
 * the second to restore earlier alerts, which has to happen before show_new and write_state, or a
 * failed request would look like a problem solved and be announced again later. Read marks are
 * pruned last, against the final set of alerts.
 */
#include "app/notices/notifier.hpp"

#include "app/market/staple_check.hpp"
#include "app/notices/notify_state.hpp"
#include "app/records/settings_values.hpp"
#include "app/server/jobs.hpp"
#include "base/json_util.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/esi/static_cache.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/seal.hpp"
#include "domain/gankwatch/killmail_rules.hpp"
#include "domain/notices/alert_keys.hpp"
#include "domain/notices/attention_filters.hpp"
#include "domain/trade/dates.hpp"
#include "platform/toast.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <system_error>

namespace vantrel::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogTarget = "vantrel::notifier";
// Only the newest losses matter for a notice, and each is fetched once.
constexpr size_t kKillmailsPerPilot = 8;

using domain::AlertTexts;
using domain::SkippedChecks;

// Holds references, so the client and the cache must outlive it; notify_poll_with declares both
// before it. An empty public_client means that killmail details can't be fetched in this pass.
struct PassInput {
    double now = 0;
    const std::optional<core::EsiClient>& public_client;
    const core::StaticCache& cache;
};

// A failed request is recorded as a skipped check, not as "no alert", so carry_over can keep what
// the last pass knew. Empty and paused have separate keys, so a queue that goes from paused to
// empty raises a new alert.
void check_queue(const core::EsiClient& client, const core::Character& pilot, double now, AlertTexts& alerts,
                 SkippedChecks& skipped) {
    auto queue = core::esi_get(client, fmt::format("/characters/{}/skillqueue", pilot.character_id));
    if (!queue) {
        skipped.emplace("queue", pilot.character_id);
        return;
    }
    switch (domain::skill_queue_alert(now, *queue)) {
        case domain::QueueAlert::Empty:
            alerts.insert_or_assign(fmt::format("queue-empty:{}", pilot.character_id),
                                    std::pair{fmt::format("{}: skill queue empty", pilot.name), "Nothing is training."});
            break;
        case domain::QueueAlert::Paused:
            alerts.insert_or_assign(
                fmt::format("queue-paused:{}", pilot.character_id),
                std::pair{fmt::format("{}: skill queue paused", pilot.name), "Training has stopped."});
            break;
        case domain::QueueAlert::None:
            break;
    }
}

// Works in two steps: the pilot's own client lists the recent killmails, then the public client
// fetches each one's details through the static cache. Without the list or the public client, the
// pilot's whole loss check counts as skipped.
void check_losses(const core::EsiClient& client, const core::Character& pilot, const PassInput& in,
                  AlertTexts& alerts, SkippedChecks& skipped) {
    const int64_t id = pilot.character_id;
    auto recent = core::esi_get(client, fmt::format("/characters/{}/killmails/recent", id));
    if (!recent || !in.public_client) {
        skipped.emplace("loss", id);
        return;
    }
    if (!recent->is_array()) return;
    const boost::json::array& list = recent->get_array();
    // A list of 20 costs at most 8 fetches, a list of 3 at most 3. Alerts are rebuilt on each
    // pass, so a loss that moves beyond these entries leaves the state unless it is carried over.
    for (size_t i = 0; i < std::min(list.size(), kKillmailsPerPilot); ++i) {
        const int64_t killmail_id = json_i64_or_zero(list[i], "killmail_id");
        const std::string hash = json_string_or_empty(list[i], "killmail_hash");
        const auto route = domain::killmail_path(killmail_id, hash);
        if (!route) continue;
        auto killmail = core::static_fetch(in.cache, *in.public_client, *route);
        if (!killmail) {
            // One failed fetch marks the loss check as skipped but doesn't end the loop, so losses
            // found now and older ones carried over can stand side by side.
            skipped.emplace("loss", id);
            continue;
        }
        const boost::json::value* victim = json_member(*killmail, "victim");
        // The list also holds kills the pilot took part in; only a killmail that names this pilot
        // as the victim is a loss.
        if (!victim || json_i64_or_zero(*victim, "character_id") != id) continue;
        alerts.insert_or_assign(fmt::format("loss:{}:{}", id, killmail_id),
                                std::pair{fmt::format("{}: ship lost", pilot.name), "Check the Alerts tab."});
    }
}

void check_pilot(const core::Character& pilot, const PassInput& in, AlertTexts& alerts, SkippedChecks& skipped) {
    std::optional<core::EsiClient> client;
    if (!pilot.needs_relogin)
        if (auto made = core::esi_client_for_character(pilot.character_id)) client = std::move(*made);
    // Covers a pilot who must log in again as well as one whose client couldn't be made. Both
    // checks are marked, so earlier queue and loss alerts last until the pilot can be read again.
    if (!client) {
        skipped.emplace("queue", pilot.character_id);
        skipped.emplace("loss", pilot.character_id);
        return;
    }
    check_queue(*client, pilot, in.now, alerts, skipped);
    check_losses(*client, pilot, in, alerts, skipped);
}

// Ids that couldn't be read are recorded under "order" when skipped is given. The staple call
// passes null, so its unread ids are not taken for order ids.
void add_market(MarketAlerts found, AlertTexts& alerts, SkippedChecks* skipped) {
    if (skipped)
        for (int64_t id : found.unread) skipped->emplace("order", id);
    for (auto& [key, texts] : found.alerts) alerts.insert_or_assign(key, std::move(texts));
}

// An alert of the last pass whose check couldn't run this time stays, with its texts.
void carry_over(const boost::json::object& previous, const SkippedChecks& skipped, AlertTexts& alerts) {
    const auto* items = previous.if_contains("items");
    if (!items || !items->is_object()) return;
    for (const auto& [key_view, entry] : items->get_object()) {
        const std::string key(key_view);
        // An alert found in this pass wins over the stored one. A stored key whose check did run
        // and found nothing is left out, which is how an alert ends.
        if (alerts.contains(key) || !domain::carried_over(skipped, key)) continue;
        // A stored entry of another shape keeps its key with empty texts, so the alert still
        // counts as known.
        std::string title, body;
        if (entry.is_array()) {
            const boost::json::array& a = entry.get_array();
            if (!a.empty() && a[0].is_string()) title = a[0].get_string();
            if (a.size() > 1 && a[1].is_string()) body = a[1].get_string();
        }
        alerts.emplace(key, std::pair{std::move(title), std::move(body)});
    }
}

// A notice that fails is lost alone: the state is still written, so it isn't shown again.
void show_new(const NoticeSink& show, const AlertTexts& alerts, const std::set<std::string, std::less<>>& previous) {
    for (const domain::GroupedNotice& notice : domain::group_new_alerts(alerts, previous)) {
        // The try sits inside the loop so that one failing notice doesn't stop those after it.
        try {
            show(notice.title, notice.body, platform::kToastSilentSound);
        } catch (const std::exception& e) {
            core::log_warn(kLogTarget, "a notice failed: {}", e.what());
        } catch (...) {
            core::log_warn(kLogTarget, "a notice failed");
        }
    }
}

// Gives nothing for an unknown key or an entry without a third element; write_state then takes the
// current time.
std::optional<double> stored_first_seen(const boost::json::object& previous, std::string_view key) {
    const auto* items = previous.if_contains("items");
    if (!items || !items->is_object()) return std::nullopt;
    const auto* entry = items->get_object().if_contains(key);
    if (!entry || !entry->is_array() || entry->get_array().size() < 3) return std::nullopt;
    return json_opt_f64(entry->get_array()[2]);
}

void write_state(const fs::path& path, boost::json::object doc, const AlertTexts& alerts, double now) {
    boost::json::object items;
    boost::json::array active;
    for (const auto& [key, texts] : alerts) {
        // Looks in the old items that doc still holds, so doc["items"] may be replaced only after
        // this loop. An alert first seen at 1000 and still active at 1600 keeps 1000; one that
        // went away and came back starts afresh.
        const double first_seen = stored_first_seen(doc, key).value_or(now);
        items[key] = boost::json::array{boost::json::value(texts.first), boost::json::value(texts.second),
                                        boost::json::value(first_seen)};
        active.emplace_back(key);
    }
    doc["items"] = std::move(items);
    doc["active"] = std::move(active);
    // Within the 64-bit range whatever the clock says.
    doc["checked"] = domain::date_text(static_cast<int64_t>(std::floor(std::clamp(now, 0.0, 9.0e15))));
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    (void)core::write_sealed_file(path, notify_state_text(doc));
}

// Read marks of items that have gone are dropped; a slot mark waits while the
// slot figures can't be read.
void prune_read_marks(const AlertTexts& alerts, const std::function<AttentionKeys()>& attention) {
    const boost::json::value stored = settings_get(kAttentionReadKey);
    if (!stored.is_array() || stored.get_array().empty()) return;
    const boost::json::array& read = stored.get_array();
    // One element that isn't a string leaves the whole setting untouched; the get_string calls
    // below rely on this check.
    if (!std::all_of(read.begin(), read.end(), [](const boost::json::value& v) { return v.is_string(); })) return;

    std::set<std::string, std::less<>> current;
    for (const auto& [key, texts] : alerts) current.insert(key);
    // The page's own attention items may have no notifier alert, so their keys are added too;
    // without them their marks would look like marks of items that have gone.
    const AttentionKeys own = attention();
    current.insert(own.keys.begin(), own.keys.end());

    boost::json::array kept;
    for (const auto& key : read)
        if (domain::keep_read_mark(current, own.slots_known, key.get_string())) kept.push_back(key);
    // The kept marks are a subset of the stored ones, so equal sizes mean that nothing changed and
    // the setting isn't rewritten.
    if (kept.size() < read.size()) (void)settings_set(kAttentionReadKey, kept);
}

}  // namespace

NotifierSeams live_notifier_seams() {
    return {.now = [] { return core::unix_now_f64(); },
            .show = [](std::string_view title, std::string_view body,
                       std::string_view sound) { platform::show_toast(title, body, sound); },
            .orders = [] { return check_order_undercuts(); },
            .staples = [] { return staple_stock_alerts(); },
            .attention = [] { return attention_keys(); }};
}

void notify_poll_with(const NotifierSeams& seams) {
    const fs::path path = notify_state_path();
    NotifyState previous = read_notify_state(path);
    auto store = core::load_characters();
    // Returning here leaves the state file as it was; going on with no pilots would drop their
    // alerts and announce them again later.
    if (!store) return;

    std::optional<core::EsiClient> public_client;
    if (auto made = core::esi_client_public()) public_client = std::move(*made);
    const core::StaticCache cache = core::open_static_cache();
    const PassInput in{.now = seams.now(), .public_client = public_client, .cache = cache};

    AlertTexts alerts;
    SkippedChecks skipped;
    for (const core::Character& pilot : core::list_characters(*store)) check_pilot(pilot, in, alerts, skipped);
    add_market(seams.orders(), alerts, &skipped);
    add_market(seams.staples(), alerts, nullptr);
    carry_over(previous.doc, skipped, alerts);

    // Without an earlier state file the pass only sets a baseline: 5 alerts on the first pass are
    // saved unshown, and if a sixth joins on the next pass, that one is announced.
    if (previous.existed) show_new(seams.show, alerts, previous.active);
    // The clock is read again, so "checked" and new first-seen times carry the end of the pass.
    // The document is moved away here, so carry_over must have read it before.
    write_state(path, std::move(previous.doc), alerts, seams.now());
    prune_read_marks(alerts, seams.attention);
}

void notify_poll() { notify_poll_with(live_notifier_seams()); }

void install_notifier() { (void)set_job_work("notifier", [] { notify_poll(); }); }

}  // namespace vantrel::app
