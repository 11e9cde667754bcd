#include "app/industry/invention_readers.hpp"

namespace vantrel::app {

Result<std::vector<std::pair<int64_t, int64_t>>> collect_id_qty_rows(core::Stmt& statement) {
    std::vector<std::pair<int64_t, int64_t>> rows;
    for (;;) {
        const bool more = TRY(statement.step());
        if (!more) return rows;
        auto id = statement.int_at(0);
        auto qty = statement.int_at(1);
        if (!id || !qty) return fail("a row of the list doesn't read as two integers");
        rows.emplace_back(*id, *qty);
    }
}

}  // namespace vantrel::app
