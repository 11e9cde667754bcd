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
        std::optional<Rows> want;
    };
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
