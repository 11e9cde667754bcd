/*
 * Narrows a search to candidate names with an in-memory trigram table. The constructor fills the
 * table in one transaction and sets table_ last, so an early return leaves it null and candidates
 * then gives nullopt. A name's rowid is its position in the span, and the positions of names left
 * out of the table join every list returned, so the caller can look each one up and check it.
 */
#include "app/library/library_search.hpp"

#include "base/utf8.hpp"
#include "core/db/sqlite.hpp"

#include <algorithm>
#include <mutex>

namespace vantrel::app {

namespace {

// Contentless: the names live in the index already, the table only finds them.
// The names come lower-cased, so the table folds nothing either.
constexpr std::string_view kCreateSql =
    "CREATE VIRTUAL TABLE keys USING fts5(name, tokenize = 'trigram case_sensitive 1', content = '')";
constexpr std::string_view kInsertSql = "INSERT INTO keys (rowid, name) VALUES (?1, ?2)";
// Writing to the column named like the table is an FTS5 command: this one merges the index into
// one segment.
constexpr std::string_view kOptimizeSql = "INSERT INTO keys (keys) VALUES ('optimize')";
constexpr std::string_view kMatchSql = "SELECT rowid FROM keys WHERE keys MATCH ?1";

}  // namespace

struct KeySearch::Table {
    std::mutex lock;   // one query at a time on the connection
    core::DbConn db;
    // Declared after db so that it is destroyed before the connection it runs on.
    core::Stmt match;
    // Names the table can't be trusted with, always among the candidates:
    // FTS5 indexes a text only up to its first NUL.
    std::vector<uint32_t> unindexed;
};

namespace {

bool indexable(std::string_view name) { return name.find('\0') == std::string_view::npos && is_valid_utf8(name); }

}  // namespace

// Defined here, where Table is complete, as unique_ptr needs to delete it.
KeySearch::KeySearch() = default;
KeySearch::~KeySearch() = default;
KeySearch::KeySearch(KeySearch&&) noexcept = default;
KeySearch& KeySearch::operator=(KeySearch&&) noexcept = default;

KeySearch::KeySearch(std::span<const std::string> names) {
    auto db = core::DbConn::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
    if (!db || !db->exec(kCreateSql) || !db->exec("BEGIN")) return;
    auto table = std::make_unique<Table>();
    {
        auto insert = db->prepare(kInsertSql);
        if (!insert) return;
        // Names {"angel", "a\0b", "serpentis"} give rowids 0 and 2 and unindexed {1}.
        for (size_t i = 0; i < names.size(); ++i) {
            if (!indexable(names[i])) {
                table->unindexed.push_back(static_cast<uint32_t>(i));
                continue;
            }
            insert->reset();
            insert->bind(1, static_cast<int64_t>(i)).bind(2, names[i]);
            if (!insert->run()) return;
        }
    }
    if (!db->exec("COMMIT") || !db->exec(kOptimizeSql)) return;
    auto match = db->prepare(kMatchSql);
    if (!match) return;
    table->db = std::move(*db);
    table->match = std::move(*match);
    table_ = std::move(table);
}

// Counted in characters, not bytes: "éa" has three bytes but two characters, so it isn't
// searchable.
bool KeySearch::searchable(std::string_view word) {
    return indexable(word) && char_count(word) >= kSearchWordChars;
}

// The words say"x and abc become "say""x" "abc".
std::string KeySearch::match_expression(std::span<const std::string_view> words) {
    std::string out;
    for (std::string_view word : words) {
        if (!out.empty()) out += ' ';
        out += '"';
        for (char c : word) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::optional<std::vector<uint32_t>> KeySearch::candidates(std::span<const std::string> words) const {
    if (!table_) return std::nullopt;
    std::vector<std::string_view> asked;
    for (const std::string& word : words)
        if (searchable(word)) asked.push_back(word);
    if (asked.empty()) return std::nullopt;
    const std::string expression = match_expression(asked);

    std::vector<uint32_t> found = table_->unindexed;
    std::scoped_lock hold(table_->lock);
    core::Stmt& match = table_->match;
    match.reset();
    match.bind(1, expression);
    while (true) {
        auto row = match.step();
        if (!row) {
            // The positions found so far are dropped: a partial list would hide matches.
            match.reset();
            return std::nullopt;
        }
        if (!*row) break;
        found.push_back(static_cast<uint32_t>(match.col_int(0)));
    }
    match.reset();
    // The unindexed positions came first, so 1 followed by 0 and 2 must become 0, 1, 2.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace vantrel::app
