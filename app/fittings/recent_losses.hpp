// What players fly on a hull, learnt from its recent losses: zKillboard's loss
// list of the hull (asked at most once an hour), the newest fifty PvP and fifty
// PvE losses' killmails from ESI (each read once and kept for good, at most
// 25 s of reading per call), each turned into a kill fit; the warm-up thread
// that keeps reading until a hull's killmails are all there; and the short
// module summary of a loss for the popular-fit cards. The fit finder, the
// mining fits and the fit editor call these.
#pragma once
#include "base/result.hpp"
#include "core/esi/esi_client.hpp"
#include "core/esi/static_cache.hpp"
#include "domain/fitting/fitting_data.hpp"
#include "domain/fitting/kill_fits.hpp"

#include <boost/json/value.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kLossesNotLoadedText = "not loaded yet";
inline constexpr double kLossListSeconds = 3600;
inline constexpr size_t kLossesPerKind = 50;
// Killmails are read for at most this long per call; the rest wait for the next.
inline constexpr double kKillmailReadSeconds = 25;
// Calls the warm-up makes per hull at most.
inline constexpr int kWarmCallsPerHull = 8;

// Set (by an exchange) by whoever starts the warm-up thread, cleared by the
// thread as it ends: at most one runs at a time.
inline std::atomic<bool> losses_warming{false};

struct RecentLosses {
    std::vector<domain::KillFit> pvp;   // from the newest 50 entries not lost to NPCs
    std::vector<domain::KillFit> pve;   // from the newest 50 lost to NPCs
    size_t pending = 0;                 // selected entries whose killmail this call didn't have
    size_t listed = 0;                  // entries in the hull's loss list
    bool operator==(const RecentLosses&) const = default;
};

// The order of a loss list: "killmail_id" descending (a missing or non-integer
// id as 0), for a stable sort.
bool cmp_losses_by_killmail_id(const boost::json::value& a, const boost::json::value& b);

// The hull's recent losses. With `network` off only what is cached counts
// ("not loaded yet" when the list isn't); with it on the list comes from
// zKillboard when it isn't cached ("zKillboard: {}" with the reason when that
// fails) and killmails from ESI.
Result<RecentLosses> recent_losses(const domain::FittingData& data, int64_t hull_type_id, bool network);

// What one recent_losses call shares between its two lists.
struct LossReadContext {
    bool network = false;
    const core::StaticCache& cache;
    const domain::FittingData& data;
    size_t& pending;
    double started = 0;   // fittings_monotonic() at the call's start
    const core::EsiClient& client;
};

// The kill fits of the entries, in entry order: an entry without a killmail
// route, whose killmail can't be read or names no hull is passed over; one
// whose killmail isn't there (not cached with the network off, or the call's
// time spent) counts as pending.
std::vector<domain::KillFit> fetch_loss_fits(std::span<const boost::json::value> entries, LossReadContext& context);

// The loss's fit from its killmail and zKillboard's entry (value and NPC mark);
// nothing without the victim's hull. Items in no slot or bay are left out, and
// a charge in a slot is filed as "Cargo".
std::optional<domain::KillFit> fit_from_killmail(const boost::json::value& entry, const boost::json::value& killmail,
                                                 const domain::FittingData& data);

// The warm-up thread's body: recent_losses with the network on, up to eight
// calls per hull, until none is pending or a call fails. Clears
// losses_warming on every way out.
void warm_recent_losses(std::vector<int64_t> hull_type_ids);

// "<span class="muted">High:</span> 2&times; Gun, Other gun<br>..." per rack and
// bay (no cargo), names in byte order with their counts; empty when nothing is fitted.
std::string loss_modules_html(const domain::FittingData& data, const domain::KillFit& loss);

}  // namespace vantrel::app
