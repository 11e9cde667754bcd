// The money of inventing a Tech II blueprint copy, with each decryptor the
// market prices and without one, and the choice that earns most per unit made.
// The invention worker fills the model from its scan and calls it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::domain {

struct Decryptor {
    std::string_view name;
    double chance_factor = 1.0;
    int64_t runs = 0;   // added to the copy's runs
    int32_t me = 0;     // added to the copy's ME
    int32_t te = 0;
};

inline constexpr std::array<Decryptor, 8> kDecryptors = {{
    {"Accelerant Decryptor", 1.2, 1, 2, 10},
    {"Attainment Decryptor", 1.8, 4, -1, 4},
    {"Augmentation Decryptor", 0.6, 9, -2, 2},
    {"Optimized Attainment Decryptor", 1.9, 2, 1, -2},
    {"Optimized Augmentation Decryptor", 0.9, 7, 2, 0},
    {"Parity Decryptor", 1.5, 3, 1, -2},
    {"Process Decryptor", 1.1, 0, 3, 6},
    {"Symmetry Decryptor", 1.0, 2, 1, 8},
}};

struct PricedLine {
    int64_t quantity = 0;
    double unit_price = 0;
};

// One Tech II blueprint as the invention worker sees it.
struct InventionModel {
    std::vector<PricedLine> datacores;   // the invention job's inputs
    std::vector<PricedLine> materials;   // base quantity per run of the Tech II item
    double base_chance = 0;
    int64_t base_runs = 1;               // of the invented copy
    int64_t units_per_run = 1;
    double item_value = 0;               // estimated, from adjusted prices
    double invention_cost_index = 0;
    double manufacturing_cost_index = 0;
    double material_factor = 1.0;        // of the build place
    double job_cost_factor = 1.0;
    double facility_tax = 0;
    double unit_price = 0;               // what one unit of the product sells for
    int32_t science_a = 0;
    int32_t science_b = 0;
    int32_t encryption = 0;
};

struct InventionOption {
    std::optional<std::string> decryptor;   // none: invented without one
    double chance = 0;
    int64_t runs = 0;                       // of the copy
    double invention_cost = 0;              // per successful copy
    double material_cost = 0;               // per copy
    double job_fee = 0;                     // per copy
    int64_t units = 0;                      // made from one copy
    double profit = 0;                      // per copy
    double profit_per_unit = 0;
    double cost_per_unit = 0;
    int32_t me = 0;
    int32_t te = 0;
    bool operator==(const InventionOption&) const = default;
};

// Nothing when the chance is not above 0 or a run makes no unit. The decryptor's
// price counts only with a decryptor.
std::optional<InventionOption> invention_option(const InventionModel& model, const Decryptor* decryptor,
                                                double decryptor_price);

// Inventing without a decryptor, then each decryptor in table order that the
// price list names (its first entry) with a price above 0; the one with the most
// profit per unit wins, a later candidate taking a tie.
std::optional<InventionOption> best_invention_option(const InventionModel& model,
                                                     std::span<const std::pair<std::string, double>> prices);

}  // namespace vantrel::domain
