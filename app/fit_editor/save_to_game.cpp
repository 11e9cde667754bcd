/*
 * Takes a posted fit through a chain of checks to a single ESI POST. save_fit loads the data,
 * reads the document, finds the pilot and builds the body, and leaves with a Refusal at the first
 * step that fails, so nothing is sent until all of them have passed. save_fit_to_game turns either
 * outcome into the JSON answer. esi_fitting_body and module_charge_count work only from the data
 * and document they are given.
 */
#include "app/fit_editor/save_to_game.hpp"

#include "app/fit_editor/posted_fit.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "base/ascii.hpp"
#include "base/json_util.hpp"
#include "base/utf8.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"
#include "core/storage/character_store.hpp"
#include "domain/fitting/figure_attrs.hpp"
#include "domain/fitting/fit_lookups.hpp"

#include <boost/json/array.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace vantrel::app {

namespace json = boost::json;
using domain::Doc;

namespace {

constexpr int64_t kCapacityAttr = 38;
// Rack order of the document: high, mid, low, rig, subsystem.
constexpr std::array<std::string_view, domain::kRackCount> kRackFlags = {"HiSlot", "MedSlot", "LoSlot", "RigSlot",
                                                                         "SubSystemSlot"};

json::object item(std::string flag, int64_t type, int64_t quantity) {
    return json::object{{"flag", std::move(flag)}, {"type_id", type}, {"quantity", quantity}};
}

struct Refusal {
    std::string message;
    bool access = false;   // the pilot must first allow saving fits
};

// Both arms are spelled out as json::value: a bare "/access" and nullptr would join into a const
// char*, and the second case would no longer be a JSON null.
json::object refused(const Refusal& r) {
    return json::object{{"href", r.access ? json::value("/access") : json::value(nullptr)},
                        {"label", "EVE access"},
                        {"message", r.message},
                        {"ok", false}};
}

std::expected<json::object, Refusal> save_fit(const json::value& request) {
    // Carries another call's error text over into a Refusal, with access left false.
    auto text = [](auto&& r) { return std::unexpected(Refusal{std::move(r.error().text)}); };
    auto data = load_fitting_data();
    if (!data) return text(data);
    auto doc = read_posted_fit(request);
    if (!doc) return text(doc);
    if (doc->ship == 0) return std::unexpected(Refusal{std::string(kPickAHullText)});

    const json::value* pilot_value = json_member(request, "pilot");
    std::optional<int64_t> id;
    // The id must come as a string of decimal digits; a JSON number is refused like a missing
    // pilot.
    if (pilot_value && pilot_value->is_string()) id = parse_decimal_i64(pilot_value->get_string());
    if (!id) return std::unexpected(Refusal{std::string(kPickSavePilotText)});
    const std::vector<core::Character> pilots = app_pilots();
    auto pilot = std::find_if(pilots.begin(), pilots.end(), [&](const auto& c) { return c.character_id == *id; });
    if (pilot == pilots.end()) return std::unexpected(Refusal{std::string(kSavePilotGoneText)});
    // Both cases are mended on the EVE access page, so this is the one refusal that sets access
    // and gets the link.
    if (pilot->needs_relogin || !has_fittings_write_scope(pilot->scopes))
        return std::unexpected(Refusal{
            fmt::format("{} hasn't allowed saving fits yet. Press Update on EVE for them on EVE access.", pilot->name),
            true});

    auto body = esi_fitting_body(**data, *doc);
    if (!body) return text(body);
    auto client = core::esi_client_for_character(*id);
    if (!client) return std::unexpected(Refusal{core::esi_error_text(client.error())});
    auto sent = core::esi_post_json_once(*client, fmt::format("/characters/{}/fittings", *id), *body);
    if (!sent) return std::unexpected(Refusal{save_fit_error_text(sent.error())});
    // The name is read back from the body because it may differ from the document's: trimmed,
    // shortened or replaced by the hull's.
    return json::object{{"message", fmt::format("Saved \"{}\" to {}'s fittings. It can take a few minutes to show in game.",
                                                 std::string_view((*body)["name"].get_string()), pilot->name)},
                        {"ok", true}};
}

}  // namespace

int64_t module_charge_count(const domain::FittingData& data, int64_t module, int64_t charge) {
    const std::optional<double> capacity = domain::raw_type_attr(data, module, kCapacityAttr);
    const std::optional<double> volume = domain::raw_type_attr(data, charge, domain::attrs::kVolume);
    if (!capacity || !volume || !(*volume > 0)) return 1;
    const double count = std::floor(*capacity / *volume + 1e-9);
    // A charge bigger than the module's capacity floors to 0 and becomes 1.
    if (!(count >= 1)) return 1;   // NaN too
    // The limit is compared as a double before the cast, since casting a double too large for
    // int64_t is undefined.
    return count >= static_cast<double>(kMostChargesPerModule) ? kMostChargesPerModule : static_cast<int64_t>(count);
}

Result<json::object> esi_fitting_body(const domain::FittingData& data, const Doc& doc) {
    json::array items;
    // A copy, because the racks loop adds the loaded charges to it and the document must stay as
    // it is.
    std::vector<domain::Stack> cargo = doc.cargo;
    for (size_t r = 0; r < domain::kRackCount; ++r) {
        const domain::Rack& rack = doc.racks[r];
        // Slots past the eighth are left out together with their charges.
        for (size_t p = 0; p < std::min(rack.size(), kSavedFitSlotsPerRack); ++p) {
            if (!rack[p]) continue;
            // The slot number is the position in the rack, so gaps are kept: modules at 0 and 2
            // become HiSlot0 and HiSlot2.
            items.push_back(item(fmt::format("{}{}", kRackFlags[r], p), rack[p]->t, 1));
            // A loaded charge is sent as cargo, one full load for each module: three modules
            // holding 80 each add 240.
            if (rack[p]->c)
                domain::add_item_quantity(cargo, *rack[p]->c, module_charge_count(data, rack[p]->t, *rack[p]->c),
                                          false);
        }
    }
    for (const domain::Stack& s : doc.drones)
        if (s.n >= 1) items.push_back(item("DroneBay", s.t, s.n));
    for (const domain::Stack& s : doc.fighters)
        if (s.n > 0) items.push_back(item("FighterBay", s.t, s.n));
    // Must follow the racks loop, which fills this copy with the charges.
    for (const domain::Stack& s : cargo)
        if (s.n > 0) items.push_back(item("Cargo", s.t, s.n));
    if (items.empty()) return fail(std::string(kEmptyShipText));
    // Cuts from the end, so cargo is dropped first, then fighters and drones, and modules last.
    if (items.size() > kSavedFitMostItems) items.resize(kSavedFitMostItems);

    // A name of nothing but white space counts as empty and falls back to the hull's name.
    std::string name(trim_white_space(doc.name));
    if (name.empty()) name = domain::type_name_or_id(data, doc.ship);
    return json::object{{"description", kSavedFitDescription},
                        {"items", std::move(items)},
                        {"name", truncate_chars(name, kSavedFitNameChars)},
                        {"ship_type_id", doc.ship}};
}

// A file that can't be read looks the same as one without pilots, so save_fit then answers
// kSavePilotGoneText.
std::vector<core::Character> app_pilots() {
    auto store = core::load_characters();
    return store ? core::list_characters(*store) : std::vector<core::Character>{};
}

bool has_fittings_write_scope(std::span<const std::string> scopes) {
    return std::find(scopes.begin(), scopes.end(), kFittingsWriteScope) != scopes.end();
}

// The two texts differ because after an unreachable error the fit may already be saved, and trying
// again could store it twice.
std::string save_fit_error_text(const core::EsiError& error) {
    if (core::esi_error_is_unreachable(error)) return std::string(kEveDidntAnswerText);
    return fmt::format("EVE didn't take the fit: {}", core::esi_error_text(error));
}

json::object save_fit_to_game(const json::value& request) {
    auto saved = save_fit(request);
    return saved ? std::move(*saved) : refused(saved.error());
}

}  // namespace vantrel::app
