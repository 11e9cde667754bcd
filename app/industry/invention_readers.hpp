// Row readers of the static-data statements behind invention costing: the
// invention activities, a blueprint's product, a type's category, the (id,
// quantity) rows of the material and skill lists, and the hub's sales by type.
// The invention costing and the ore valuation (reprocessing output) call them.
#pragma once
#include "app/market/market_history.hpp"
#include "base/result.hpp"
#include "core/db/sqlite.hpp"
#include "domain/invention/invention_costing.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vantrel::app {

// Every row of a statement whose columns are (id integer, quantity integer), in
// the order stepped. A failed step or a row that doesn't read as two integers
// fails the whole read: a list with a row missing would cost the wrong amount.
Result<std::vector<std::pair<int64_t, int64_t>>> collect_id_qty_rows(core::Stmt& statement);

// Rows of (owner id, id, quantity) grouped by owner, each list in the order
// stepped: one pass over a table that has no index on the owner. An owner with
// a row that doesn't read as three integers gets an empty list; a failed step
// fails the whole read.
using IdQtyGroups = std::unordered_map<int64_t, std::vector<std::pair<int64_t, int64_t>>>;
Result<IdQtyGroups> collect_grouped_id_qty_rows(core::Stmt& statement);

struct InvActivityRow {
    int64_t bp_id = 0;
    int64_t product_bp = 0;
    int64_t runs = 0;
    double probability = 0;
    bool operator==(const InvActivityRow&) const = default;
};
// Every row of (bp_id, product_bp, runs, probability); a row that doesn't read
// as three integers and a number fails the read.
Result<std::vector<InvActivityRow>> collect_inv_activity_rows(core::Stmt& statement);

struct BpProduct {
    int64_t product_id = 0;
    int64_t quantity = 0;
    std::optional<int64_t> meta_group;
    bool operator==(const BpProduct&) const = default;
};
// The first row of (product id, quantity, meta group) for the blueprint bound to
// ?1; nothing without a row or when the product or quantity is not an integer.
Result<std::optional<BpProduct>> query_bp_product(core::Stmt& statement, int64_t bp_id);

// Column 0 of the first row for the id bound to ?1 as text; nothing without a row.
Result<std::optional<std::string>> query_type_category_name(core::Stmt& statement, int64_t type_id);

// Type id -> (units a day, 30-day average price); a later row wins.
domain::HubSalesMap history_map_from_rows(std::span<const CachedHistory> rows);

}  // namespace vantrel::app
