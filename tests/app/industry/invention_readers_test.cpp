/*
 * Feeds the invention row readers from small in-memory tables and checks what they make of good,
 * broken and absent rows. The columns are declared without types, so SQLite keeps a NULL, a text
 * or a fraction as it was written and the reader meets it unchanged. The plain list readers give
 * up the whole list over one broken row, while the grouped reader gives up only the owner
 * concerned. The one-row lookups share prepared statements across cases, and the history map works
 * on plain structs.
 */
#include "app/industry/invention_readers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vantrel::app {
namespace {

TEST(InventionReaders, IdQuantityRowsReadWholeOrNotAtAll) {
    using Rows = std::vector<std::pair<int64_t, int64_t>>;
    struct Case {
        std::string values;
        // No value means the read was refused; an empty list means the table simply had no rows.
        std::optional<Rows> want;
    };
    // Zero and negative quantities pass unchanged. A NULL, a text id or a quantity of 1.5 refuses
    // the lot, even when the good row (34, 400) came first.
    const Case cases[] = {
        {"", Rows{}},
        {"(34, 400), (35, -2), (36, 0)", Rows{{34, 400}, {35, -2}, {36, 0}}},
        {"(34, 400), (35, NULL)", std::nullopt},
        {"(34, 400), ('x', 5)", std::nullopt},
        {"(34, 1.5)", std::nullopt},
    };
    for (const auto& c : cases) {
        auto db = core::DbConn::open(":memory:");
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->exec("CREATE TABLE t (id, qty)"));
        if (!c.values.empty()) ASSERT_TRUE(db->exec("INSERT INTO t VALUES " + c.values));
        auto st = db->prepare("SELECT id, qty FROM t ORDER BY rowid");
        ASSERT_TRUE(st);
        const auto got = collect_id_qty_rows(*st);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.values;
        if (got) EXPECT_EQ(*got, *c.want) << c.values;
    }
}

}  // namespace
}  // namespace vantrel::app

namespace vantrel::app {
namespace {

// The in-memory database lives only as long as its connection, so callers keep the returned object
// while they use statements on it.
core::DbConn table_of(std::string_view create, std::string_view values) {
    auto db = MUST(core::DbConn::open(":memory:"));
    MUST(db.exec(create));
    if (!values.empty()) MUST(db.exec(std::string("INSERT INTO t VALUES ") + std::string(values)));
    return db;
}

TEST(InventionReaders, GroupedRowsLoseOnlyTheOwnerOfABrokenRow) {
    using Groups = IdQtyGroups;
    struct Case {
        std::string values;
        Groups want;
    };
    // An owner with a broken row stays in the map with an empty list, and its later good rows are
    // dropped too: owner 2 loses (36, 1) after its NULL. A row whose owner is NULL is skipped
    // without adding a key.
    const Case cases[] = {
        {"", {}},
        {"(1, 34, 2), (2, 35, 3), (1, 36, 4)", {{1, {{34, 2}, {36, 4}}}, {2, {{35, 3}}}}},
        {"(1, 34, 2), (2, 35, NULL), (2, 36, 1)", {{1, {{34, 2}}}, {2, {}}}},
        {"(NULL, 34, 2), (1, 35, 1.5), (3, 36, 1)", {{1, {}}, {3, {{36, 1}}}}},
    };
    for (const auto& c : cases) {
        auto db = table_of("CREATE TABLE t (bp, id, qty)", c.values);
        auto st = MUST(db.prepare("SELECT bp, id, qty FROM t ORDER BY rowid"));
        const auto got = collect_grouped_id_qty_rows(st);
        ASSERT_TRUE(got) << c.values;
        EXPECT_EQ(*got, c.want) << c.values;
    }
}

TEST(InventionReaders, ActivityRowsReadWholeOrNotAtAll) {
    struct Case {
        std::string values;
        std::optional<std::vector<InvActivityRow>> want;
    };
    // The last column may be a whole number, so 1 reads as 1.0, but the text '10' is not turned
    // into a number and refuses the list.
    const Case cases[] = {
        {"(1000, 1001, 10, 0.34)", std::vector<InvActivityRow>{{1000, 1001, 10, 0.34}}},
        {"(1000, 1001, 10, 1)", std::vector<InvActivityRow>{{1000, 1001, 10, 1.0}}},
        {"(1000, 1001, 10, 0.3), (1002, NULL, 1, 0.3)", std::nullopt},
        {"(1000, 1001, '10', 0.3)", std::nullopt},
    };
    for (const auto& c : cases) {
        auto db = table_of("CREATE TABLE t (a, b, c, d)", c.values);
        auto st = MUST(db.prepare("SELECT a, b, c, d FROM t ORDER BY rowid"));
        const auto got = collect_inv_activity_rows(st);
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.values;
        if (got) EXPECT_EQ(*got, *c.want) << c.values;
    }
}

TEST(InventionReaders, OneRowLookupsRebindTheirPreparedStatement) {
    auto db = table_of("CREATE TABLE t (bp, product, qty, meta, category)",
                       "(1, 2001, 1, 2, 'Blueprint'), (2, 2002, 3, NULL, 'Ancient Relics'), (3, NULL, 1, 2, NULL)");
    auto product = MUST(db.prepare("SELECT product, qty, meta FROM t WHERE bp = ?1"));
    auto category = MUST(db.prepare("SELECT category FROM t WHERE bp = ?1"));
    struct Case {
        int64_t bp;
        std::optional<BpProduct> product;
        std::optional<std::string> category;
    };
    // Row 2 has a product without a meta value, row 3 has NULL where the product should be, and 9
    // matches no row. None of these is an error. Asking for 1 again at the end shows that an empty
    // lookup leaves the statements ready for the next id.
    const Case cases[] = {
        {1, BpProduct{2001, 1, 2}, "Blueprint"},
        {2, BpProduct{2002, 3, std::nullopt}, "Ancient Relics"},
        {3, std::nullopt, std::nullopt},
        {9, std::nullopt, std::nullopt},
        {1, BpProduct{2001, 1, 2}, "Blueprint"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MUST(query_bp_product(product, c.bp)), c.product) << c.bp;
        EXPECT_EQ(MUST(query_type_category_name(category, c.bp)), c.category) << c.bp;
    }
}

TEST(InventionReaders, HubHistoryByTypeALaterRowWinning) {
    // Type 34 comes twice: the second entry replaces both values, 3 and 6, with 4 and 5, and
    // nothing is added up.
    const CachedHistory rows[] = {{34, 3, 6}, {35, 0.5, 7}, {34, 4, 5}};
    const auto got = history_map_from_rows(rows);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got.at(34).units_per_day, 4);
    EXPECT_EQ(got.at(34).average, 5);
    EXPECT_EQ(got.at(35).units_per_day, 0.5);
}

}  // namespace
}  // namespace vantrel::app
