// Row readers of the static-data statements behind invention costing: the
// (id, quantity) rows of the material and skill lists. The invention costing
// and the ore valuation (reprocessing output) call them.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace vantrel::app {

// Every row of a statement whose columns are (id integer, quantity integer), in
// the order stepped. A failed step or a row that doesn't read as two integers
// fails the whole read: a list with a row missing would cost the wrong amount.
Result<std::vector<std::pair<int64_t, int64_t>>> collect_id_qty_rows(core::Stmt& statement);

}  // namespace vantrel::app
