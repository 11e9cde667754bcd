/*
 * Answers each lookup from a memo map first and otherwise through a statement that is prepared on
 * first need and reused. The private statement() is the one gate to the connection: it prepares,
 * keeps a failure and resets before new binds. Misses are remembered like hits, but without a
 * connection nothing is stored.
 */
#include "core/sde/type_lookups.hpp"

namespace vantrel::core {

namespace {

constexpr std::string_view kSpaceById = "SELECT group_name, category_name FROM space_types WHERE id = ?1";
constexpr std::string_view kInfoById = "SELECT group_name, category_name FROM type_info WHERE id = ?1";
// Things in space share names with items; the ship of a name is what a scan shows.
constexpr std::string_view kSpaceByName =
    "SELECT group_name, category_name FROM space_types WHERE name = ?1\n"
    "                 ORDER BY category_name <> 'Ship' LIMIT 1";
constexpr std::string_view kInfoByName = "SELECT group_name, category_name FROM type_info WHERE name = ?1";
// Category comes first here, the reverse of the group and category queries above;
// type_is_structure reads the columns by position.
constexpr std::string_view kStructure = "SELECT category_name, group_name FROM type_info WHERE id = ?1";
constexpr std::string_view kIdByName = "SELECT id FROM type_info WHERE name = ?1";
constexpr std::string_view kNameById = "SELECT name FROM type_info WHERE id = ?1";

constexpr std::string_view kNoDataText = "The static data isn't open.";
constexpr std::string_view kNoSuchTypeText = "No type has that name in the static data.";

// The first row, stepped; nothing when the step fails or there is no row.
bool first_row(Stmt& st) {
    auto row = st.step();
    return row && *row;
}

// Both texts must be present: a row with a null in either column counts as no answer, which lets
// the caller go on to its next query.
std::optional<GroupCategory> pair_of(Stmt& st) {
    if (!first_row(st)) return std::nullopt;
    auto a = st.text_at(0), b = st.text_at(1);
    if (!a || !b) return std::nullopt;
    return GroupCategory{std::move(*a), std::move(*b)};
}

}  // namespace

// An empty `p` means not tried yet, while one holding an error gives that error again without
// another prepare. The reset is needed because SQLite refuses binds on a statement that has been
// stepped and not reset. The pointer leads into the member, so it must not outlive this object.
Result<Stmt*> TypeLookups::statement(Prepared& p, std::string_view sql) {
    if (!db_) return fail(std::string(kNoDataText));
    if (!p) p = db_->prepare(sql);
    if (!*p) return std::unexpected((*p).error());
    Stmt& st = **p;
    st.reset();
    return &st;
}

std::optional<GroupCategory> TypeLookups::pair_by(Prepared& p, std::string_view sql, int64_t id) {
    auto st = statement(p, sql);
    if (!st) return std::nullopt;
    (*st)->bind(1, id);
    return pair_of(**st);
}

std::optional<GroupCategory> TypeLookups::pair_by(Prepared& p, std::string_view sql, std::string_view name) {
    auto st = statement(p, sql);
    if (!st) return std::nullopt;
    (*st)->bind(1, name);
    return pair_of(**st);
}

std::optional<GroupCategory> TypeLookups::type_group_category(std::optional<int64_t> type_id,
                                                              std::string_view type_name) {
    if (!db_) return std::nullopt;
    // Id and name together form the key: when the id finds nothing the name decides, so one id
    // with two names can have two answers.
    auto key = std::pair(type_id, std::string(type_name));
    if (auto it = group_memo_.find(key); it != group_memo_.end()) return it->second;

    std::optional<GroupCategory> found;
    if (type_id) {
        found = pair_by(space_by_id_, kSpaceById, *type_id);
        if (!found) found = pair_by(info_by_id_, kInfoById, *type_id);
    }
    if (!found) found = pair_by(space_by_name_, kSpaceByName, type_name);
    if (!found) found = pair_by(info_by_name_, kInfoByName, type_name);
    // An empty answer is stored too; an unknown object seen 50 times runs its queries once.
    group_memo_.emplace(std::move(key), found);
    return found;
}

bool TypeLookups::type_is_structure(int64_t type_id) {
    if (auto it = structure_memo_.find(type_id); it != structure_memo_.end()) return it->second;
    bool structure = false;
    if (auto st = statement(structure_, kStructure)) {
        Stmt& row = **st;
        row.bind(1, type_id);
        if (first_row(row)) structure = row.text_at(0) == "Structure" || row.text_at(1) == "Control Tower";
    }
    // With a connection, a failed query is remembered as false as well.
    if (db_) structure_memo_.emplace(type_id, structure);
    return structure;
}

Result<int64_t> TypeLookups::type_id_by_name(std::string_view name) {
    if (!db_) return fail(std::string(kNoDataText));
    // The map's std::less<> lets it search by string_view without building a string. A stored
    // empty id means the name was looked up before and not found.
    if (auto it = id_memo_.find(name); it != id_memo_.end()) {
        if (it->second) return *it->second;
        return fail(std::string(kNoSuchTypeText));
    }
    Stmt& st = *TRY(statement(id_by_name_, kIdByName));
    st.bind(1, name);
    auto row = st.step();
    // A failed step returns before the memo is written, so the same name is queried again next
    // time; a missing name is stored.
    if (!row) return std::unexpected(row.error());
    std::optional<int64_t> id;
    if (*row) id = st.int_at(0);
    id_memo_.emplace(std::string(name), id);
    if (!id) return fail(std::string(kNoSuchTypeText));
    return *id;
}

std::optional<std::string> TypeLookups::type_name_by_id(int64_t type_id) {
    if (auto it = name_memo_.find(type_id); it != name_memo_.end()) return it->second;
    std::optional<std::string> name;
    if (auto st = statement(name_by_id_, kNameById)) {
        Stmt& row = **st;
        row.bind(1, type_id);
        if (first_row(row)) name = row.text_at(0);
    }
    if (db_) name_memo_.emplace(type_id, name);
    return name;
}

}  // namespace vantrel::core
