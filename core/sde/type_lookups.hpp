// Lookups of item types on one universe.db connection the caller opened
// (core::universe_db_connect): a scan object's group and category, whether a
// type is a structure, a type's id by its exact name and its name by id. Each
// statement is prepared once per TypeLookups and every answer is remembered,
// so a scan of 300 objects costs a query per distinct type, not per object.
// Keep one for one summary or one save. The d-scan store and the system panel
// use them.
#pragma once
#include "base/result.hpp"
#include "core/db/sqlite.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vantrel::core {

// (group name, category name).
using GroupCategory = std::pair<std::string, std::string>;

class TypeLookups {
public:
    // Without a connection (the static data couldn't be opened) every lookup
    // answers nothing, false or an error.
    explicit TypeLookups(DbConn* db) : db_(db) {}
    TypeLookups(const TypeLookups&) = delete;
    TypeLookups& operator=(const TypeLookups&) = delete;

    // By id in space_types, then type_info; then by name in space_types (a
    // ship of that name first), then type_info. A statement that fails or
    // finds no row of two texts passes to the next.
    std::optional<GroupCategory> type_group_category(std::optional<int64_t> type_id, std::string_view type_name);

    // Category exactly "Structure", or group exactly "Control Tower".
    bool type_is_structure(int64_t type_id);

    // The id of the type named exactly so; the database error, also when no
    // type has the name.
    Result<int64_t> type_id_by_name(std::string_view name);

    std::optional<std::string> type_name_by_id(int64_t type_id);

private:
    // A statement prepared on first use; one that fails to prepare is not tried again.
    using Prepared = std::optional<Result<Stmt>>;
    // Reset and ready for new binds, or the error of preparing it.
    Result<Stmt*> statement(Prepared& p, std::string_view sql);
    std::optional<GroupCategory> pair_by(Prepared& p, std::string_view sql, int64_t id);
    std::optional<GroupCategory> pair_by(Prepared& p, std::string_view sql, std::string_view name);

    DbConn* db_;
    Prepared space_by_id_, info_by_id_, space_by_name_, info_by_name_, structure_, id_by_name_, name_by_id_;
    std::map<std::pair<std::optional<int64_t>, std::string>, std::optional<GroupCategory>> group_memo_;
    std::map<int64_t, bool> structure_memo_;
    std::map<std::string, std::optional<int64_t>, std::less<>> id_memo_;
    std::map<int64_t, std::optional<std::string>> name_memo_;
};

}  // namespace vantrel::core
