/*
 * Reads stepped SQLite rows into typed containers, turning a failed step into an error result. The
 * collectors step the caller's statement to its end from wherever it stands and bind nothing,
 * while the query functions rewind and rebind a prepared one, so one statement can serve many ids.
 * Bad rows are treated by what they would spoil: a plain list fails whole, a grouped list loses
 * just its owner, and a lookup reports nothing found.
 */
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

Result<IdQtyGroups> collect_grouped_id_qty_rows(core::Stmt& statement) {
    IdQtyGroups groups;
    std::unordered_map<int64_t, bool> broken;
    for (;;) {
        const bool more = TRY(statement.step());
        if (!more) break;
        auto owner = statement.int_at(0);
        if (!owner) continue;   // no owner to blame the row on; nobody reads it
        auto id = statement.int_at(1);
        auto qty = statement.int_at(2);
        if (!id || !qty) {
            // The owner is only marked here, because good rows for it may still follow. Rows (7,
            // 34, 10), (7, 35, NULL), (7, 36, 5) gather two entries, and the pass after the loop
            // then empties the list of 7. That pass also creates an empty list for an owner whose
            // rows were all bad.
            broken[*owner] = true;
            continue;
        }
        groups[*owner].emplace_back(*id, *qty);
    }
    // A list with a row missing would cost the wrong amount: the owner gets none.
    for (const auto& [owner, _] : broken) groups[owner].clear();
    return groups;
}

Result<std::vector<InvActivityRow>> collect_inv_activity_rows(core::Stmt& statement) {
    std::vector<InvActivityRow> rows;
    for (;;) {
        const bool more = TRY(statement.step());
        if (!more) return rows;
        auto bp = statement.int_at(0);
        auto product = statement.int_at(1);
        auto runs = statement.int_at(2);
        auto probability = statement.real_at(3);
        if (!bp || !product || !runs || !probability) return fail("an invention row doesn't read as its four numbers");
        rows.push_back(InvActivityRow{*bp, *product, *runs, *probability});
    }
}

Result<std::optional<BpProduct>> query_bp_product(core::Stmt& statement, int64_t bp_id) {
    // SQLite refuses to bind a statement that has been stepped and not reset, so the reset comes
    // first.
    statement.reset();
    statement.bind(1, bp_id);
    if (!TRY(statement.step())) return std::optional<BpProduct>{};
    auto product = statement.int_at(0);
    auto quantity = statement.int_at(1);
    if (!product || !quantity) return std::optional<BpProduct>{};
    // The meta group stays optional: a product without one is still a valid product.
    return std::optional<BpProduct>{BpProduct{*product, *quantity, statement.int_at(2)}};
}

Result<std::optional<std::string>> query_type_category_name(core::Stmt& statement, int64_t type_id) {
    statement.reset();
    statement.bind(1, type_id);
    if (!TRY(statement.step())) return std::optional<std::string>{};
    return statement.text_at(0);
}

domain::HubSalesMap history_map_from_rows(std::span<const CachedHistory> rows) {
    domain::HubSalesMap out;
    out.reserve(rows.size());
    for (const auto& r : rows) out.insert_or_assign(r.type_id, domain::HubSales{r.volume_per_day, r.vwap});
    return out;
}

}  // namespace vantrel::app
