/*
 * Writes a hull and its flagged items as fit text. The JSON overloads only check and unpack their
 * input; fit_text_from_items does the work for all callers. It first collects the charges in the
 * cargo, then builds one list of lines per rack and bay, pairing modules with charges on the way,
 * and finally joins the lists that are not empty.
 */
#include "app/fittings/esi_fits.hpp"

#include "app/fittings/fitting_data_loader.hpp"
#include "base/json_util.hpp"
#include "domain/fitting/fit_rules.hpp"

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <vector>

namespace vantrel::app {

namespace json = boost::json;
using domain::FittingData;
using domain::KillItem;

namespace {

// The attributes naming the groups of charges a module loads, and the charge size.
constexpr std::array<int64_t, 8> kChargeGroupAttrs = {604, 605, 606, 609, 610, 2076, 2077, 2078};
constexpr int64_t kChargeSizeAttr = 128;

// The order of this array, followed by that of the bays below, is the order of the sections in the
// text.
constexpr std::array<std::string_view, 5> kRackPrefixes = {"LoSlot", "MedSlot", "HiSlot", "RigSlot", "SubSystemSlot"};
constexpr std::array<std::string_view, 3> kBayFlags = {"DroneBay", "FighterBay", "Cargo"};
constexpr std::string_view kCargoFlag = "Cargo";

struct CargoCharge {
    int64_t type_id = 0;
    int64_t quantity = 0;
};

// Points into the data's own table, so the result is good only while the data lives; null for an
// unknown type.
const std::string* name_of(const FittingData& data, int64_t type_id) {
    auto it = data.type_names.find(type_id);
    return it == data.type_names.end() ? nullptr : &it->second;
}

// The slot number after the rack's prefix: decimal digits, one "+" allowed in
// front, within 64 bits (from_chars takes no sign of its own for an unsigned).
std::optional<uint64_t> slot_index(std::string_view flag, std::string_view prefix) {
    if (!flag.starts_with(prefix)) return std::nullopt;
    std::string_view digits = flag.substr(prefix.size());
    if (digits.starts_with('+')) digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    uint64_t index = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // The number must fill the rest of the flag: "HiSlot3" gives 3, while "HiSlot3x" and a number
    // too large for 64 bits give nothing.
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return index;
}

// Returns a pointer into the given charges, or null when the module loads none or nothing in the
// cargo suits it.
const CargoCharge* charge_for(const FittingData& data, int64_t module_type_id, std::span<const CargoCharge> charges) {
    if (!data.type_attrs.contains(module_type_id)) return nullptr;
    const std::vector<int64_t> groups = domain::positive_attr_values(data, module_type_id, kChargeGroupAttrs);
    if (groups.empty()) return nullptr;
    const auto module_size = domain::raw_type_attr(data, module_type_id, kChargeSizeAttr);
    const CargoCharge* best = nullptr;
    for (const CargoCharge& c : charges) {
        if (std::ranges::find(groups, domain::type_group_of(data, c.type_id).group_id) == groups.end()) continue;
        // Size decides only when both module and charge state one; if either lacks it, the
        // matching group is enough.
        if (module_size) {
            const auto size = domain::raw_type_attr(data, c.type_id, kChargeSizeAttr);
            if (size && *size != *module_size) continue;
        }
        // With stacks of 200, 500 and 500 the third is chosen, because an equal quantity replaces
        // the earlier pick.
        if (!best || c.quantity >= best->quantity) best = &c;
    }
    return best;
}

// Falls back to the bare module name when no charge suits it or the chosen charge has no name.
std::string module_line(const FittingData& data, int64_t type_id, const std::string& name,
                        std::span<const CargoCharge> charges) {
    if (const CargoCharge* charge = charge_for(data, type_id, charges))
        if (const std::string* charge_name = name_of(data, charge->type_id))
            return fmt::format("{}, {}", name, *charge_name);
    return name;
}

}  // namespace

std::optional<std::string> fit_text_from_items(const FittingData& data, int64_t ship_type_id, std::string_view name,
                                               std::span<const KillItem> items) {
    const std::string* hull = name_of(data, ship_type_id);
    if (!hull) return std::nullopt;

    // Collected ahead of the racks, since modules are written first while their charges may stand
    // anywhere in the items.
    std::vector<CargoCharge> charges;
    for (const KillItem& item : items) {
        const bool charge = domain::type_group_of(data, item.type_id).category_id == domain::kChargeCategoryId;
        if (item.flag == kCargoFlag && charge) charges.push_back({item.type_id, item.quantity});
    }

    std::vector<std::vector<std::string>> sections;
    for (std::string_view prefix : kRackPrefixes) {
        std::vector<std::pair<uint64_t, std::string>> slots;
        for (const KillItem& item : items) {
            // Skips items of other racks and flags without a usable number, so an item lands in at
            // most one rack section.
            const auto index = slot_index(item.flag, prefix);
            if (!index) continue;
            const std::string* module = name_of(data, item.type_id);
            if (!module) continue;
            slots.emplace_back(*index, module_line(data, item.type_id, *module, charges));
        }
        // Sorts by the slot as a number, which puts slot 10 after slot 2 where sorting the flags
        // as text would not. Items sharing a slot number are ordered by their line.
        std::ranges::stable_sort(slots);
        std::vector<std::string>& lines = sections.emplace_back();
        for (auto& slot : slots) lines.push_back(std::move(slot.second));
    }
    for (std::string_view bay : kBayFlags) {
        // The reference holds only until the next emplace_back may move the sections, so each
        // round takes a new one. Bay lines keep the order of the items, one line per item.
        std::vector<std::string>& lines = sections.emplace_back();
        for (const KillItem& item : items)
            if (item.flag == bay)
                if (const std::string* type = name_of(data, item.type_id))
                    lines.push_back(fmt::format("{} x{}", *type, item.quantity));
    }

    std::string text = fmt::format("[{}, {}]", *hull, name);
    for (const auto& lines : sections) {
        // Empty sections were added too and are dropped here, so they leave no stray blank lines.
        // Line feeds go in front of lines: two modules and a drone stack give the header, a blank
        // line, two lines, a blank line and one line, with nothing trailing.
        if (lines.empty()) continue;
        text += '\n';
        for (const std::string& line : lines) (text += '\n') += line;
    }
    return text;
}

std::optional<std::string> fit_from_esi_items(const FittingData& data, const json::value& fitting) {
    const auto hull = json_member_i64(fitting, "ship_type_id");
    // Turns away an unknown hull before any item is unpacked; fit_text_from_items would refuse it
    // as well.
    if (!hull || !data.type_names.contains(*hull)) return std::nullopt;
    const json::value* listed = json_member(fitting, "items");
    if (!listed || !listed->is_array()) return std::nullopt;
    std::vector<KillItem> items;
    for (const json::value& element : listed->get_array()) {
        const json::value* flag = json_member(element, "flag");
        const auto type_id = json_member_i64(element, "type_id");
        if (!flag || !flag->is_string() || !type_id) continue;
        items.push_back({std::string(flag->get_string()), *type_id, json_member_i64(element, "quantity").value_or(1)});
    }
    const json::value* name = json_member(fitting, "name");
    // The view points into the JSON value, which outlives the call. A missing name, or one that is
    // not text, leaves the part after the comma in the header empty.
    return fit_text_from_items(data, *hull, name && name->is_string() ? std::string_view(name->get_string()) : "",
                               items);
}

std::optional<std::string> fit_from_esi_items(const json::value& fitting) {
    auto data = load_fitting_data();
    if (!data) return std::nullopt;
    return fit_from_esi_items(**data, fitting);
}

}  // namespace vantrel::app
