/*
 * Turns a short text key from the editor into the fit text it stands for. fit_text_for_key splits
 * the key and hands its numbers to the lookup for a saved fit, an owned ship or a loss, and each
 * one answers with the text and, where there is one, the character. Saved fits come through a
 * cache per character, shared between threads under one lock.
 */
#include "app/fit_editor/fit_keys.hpp"

#include "app/fittings/esi_fits.hpp"
#include "app/fittings/fittings_clock.hpp"
#include "app/fittings/owned_ships.hpp"
#include "app/fittings/recent_losses.hpp"
#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "base/text_pieces.hpp"
#include "core/esi/esi_error.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "domain/fitting/kill_fits.hpp"

#include <fmt/format.h>

#include <cmath>
#include <mutex>
#include <unordered_map>

namespace vantrel::app {

namespace json = boost::json;

namespace {

struct SavedEntry {
    std::vector<json::value> fittings;
    double read = 0;   // fittings_monotonic()
};

// Guards g_saved and is held only for map access, never during the ESI request, so a slow reply
// for one character doesn't hold up the others.
std::mutex g_lock;
std::unordered_map<int64_t, SavedEntry> g_saved;

// The one answer for a malformed key, an id that isn't found and a fit that can't be turned into
// text.
auto gone() { return fail(std::string(kFitGoneText)); }

// A failed fetch returns its own error through TRY. Entries without a readable fitting_id are
// passed over.
Result<FitByKey> saved_fit(const domain::FittingData& data, int64_t character_id, int64_t fitting_id) {
    const std::vector<json::value> fittings = TRY(fetch_saved_fittings_cached(character_id));
    for (const json::value& f : fittings) {
        const json::value* id = json_member(f, "fitting_id");
        if (!id || json_opt_i64(*id) != fitting_id) continue;
        auto text = fit_from_esi_items(data, f);
        if (!text) return gone();
        return FitByKey{std::move(*text), character_id};
    }
    return gone();
}

Result<FitByKey> owned_ship(const domain::FittingData& data, int64_t item_id) {
    // The loop variable is a non-const reference so that the text can be moved out of the matching
    // ship.
    for (ShipFit& ship : owned_ship_fits(data))
        if (ship.item_id == item_id) return FitByKey{std::move(ship.eft), ship.character_id};
    return gone();
}

Result<FitByKey> lost_fit(const domain::FittingData& data, int64_t hull_type_id, int64_t killmail_id) {
    auto losses = recent_losses(data, hull_type_id, false);
    // The second call is made only when the first fails, and its error is the one reported. A list
    // that loads but lacks the killmail doesn't lead to another try.
    if (!losses) losses = recent_losses(data, hull_type_id, true);
    if (!losses) return std::unexpected(std::move(losses.error()));
    for (const auto* list : {&losses->pvp, &losses->pve}) {
        for (const domain::KillFit& loss : *list) {
            if (loss.killmail_id != killmail_id) continue;
            // The loss is first put into the shape of an ESI fitting, so the same converter serves
            // losses and saved fits. No character is attached to the result.
            auto text = fit_from_esi_items(data, domain::esi_fitting_json(loss, kPopularFitName));
            if (!text) return gone();
            return FitByKey{std::move(*text), std::nullopt};
        }
    }
    return gone();
}

}  // namespace

// Keys look like "ship:<item>", "saved:<character>:<fitting>" or "loss:<hull>:<killmail>". Further
// pieces are ignored, so "ship:12:9" opens ship 12.
Result<FitByKey> fit_text_for_key(const domain::FittingData& data, std::string_view key) {
    const std::vector<std::string_view> parts = split_text(key, ":");
    auto number = [&](size_t i) { return i < parts.size() ? parse_decimal_i64(parts[i]) : std::nullopt; };
    const std::string_view kind = parts.front();
    const auto first = number(1);
    // Tested before the second number is required, since a ship key has only one.
    if (kind == "ship" && first) return owned_ship(data, *first);
    const auto second = number(2);
    if (!first || !second) return gone();
    if (kind == "saved") return saved_fit(data, *first, *second);
    if (kind == "loss") return lost_fit(data, *first, *second);
    return gone();
}

Result<std::vector<json::value>> fetch_saved_fittings_cached(int64_t character_id) {
    {
        std::lock_guard hold(g_lock);
        // The age is rounded down before the comparison, so an entry stays usable until a full
        // second past the limit.
        if (auto it = g_saved.find(character_id);
            it != g_saved.end() && std::floor(fittings_monotonic() - it->second.read) <= kSavedFittingsFreshSeconds)
            return it->second.fittings;
    }
    auto client = core::esi_client_for_character(character_id);
    if (!client) return fail(core::esi_error_text(client.error()));
    auto reply = core::esi_get(*client, fmt::format("/characters/{}/fittings", character_id));
    if (!reply) return fail(core::esi_error_text(reply.error()));

    std::vector<json::value> fittings;
    // A reply that is no array is kept as an empty list, while a failed request has already
    // returned above and stores nothing.
    if (json::array* list = reply->if_array()) fittings.assign(list->begin(), list->end());
    // The lock was free during the request, so two threads may both have fetched; the later one
    // simply replaces the entry.
    std::lock_guard hold(g_lock);
    g_saved.insert_or_assign(character_id, SavedEntry{fittings, fittings_monotonic()});
    return fittings;
}

void reset_saved_fittings_for_tests() {
    std::lock_guard hold(g_lock);
    g_saved.clear();
}

}  // namespace vantrel::app
