// A thin RAII layer over SQLCipher's C interface: connections, prepared
// statements with typed binds and columns, and errors carrying SQLite's text
// and code. Openers (open_connection, open_db, the universe opener) build on it.
#pragma once
#include "base/result.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vantrel::core {

class Stmt;

// One open connection, closed when it goes out of scope.
class DbConn {
public:
    DbConn() = default;
    explicit DbConn(sqlite3* db) : db_(db) {}
    DbConn(DbConn&& o) noexcept : db_(std::exchange(o.db_, nullptr)) {}
    DbConn& operator=(DbConn&& o) noexcept;
    DbConn(const DbConn&) = delete;
    DbConn& operator=(const DbConn&) = delete;
    ~DbConn();

    // Opens a file with SQLITE_OPEN_* flags (read-write and create by default).
    static Result<DbConn> open(const std::filesystem::path& file,
                               int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);

    sqlite3* get() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }

    // Runs one or more statements that return no rows.
    Status exec(std::string_view sql);
    Result<Stmt> prepare(std::string_view sql);

    // The first column of the first row as an integer (nullopt when there is no row).
    Result<std::optional<int64_t>> query_int(std::string_view sql);
    Result<std::optional<std::string>> query_text(std::string_view sql);

    // Keys the main database (SQLCipher's sqlite3_key_v2): a passphrase, or a raw
    // key given as x'...'; an empty one sets no key. The secret never becomes part
    // of an SQL text.
    Status set_key(std::string_view secret);
    void busy_timeout(int ms);

    // True when the main database file, as it lies on disk, begins with these
    // bytes. Read through the connection's own descriptor: a second descriptor
    // of the file, once closed, would drop every POSIX lock the process holds
    // on it, SQLite's included.
    bool main_file_starts_with(std::string_view bytes) const;

    int64_t last_insert_rowid() const;
    int changes() const;
    Error error(int rc) const;   // the connection's message for a failed call

    void close();
    // Gives up the connection without closing it (a forked child must not close
    // its parent's connections: the close would checkpoint under the parent).
    sqlite3* release() { return std::exchange(db_, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

// One prepared statement. bind() indexes start at 1, column() at 0.
class Stmt {
public:
    Stmt() = default;
    Stmt(sqlite3* db, sqlite3_stmt* st) : db_(db), st_(st) {}
    Stmt(Stmt&& o) noexcept : db_(o.db_), st_(std::exchange(o.st_, nullptr)) {}
    Stmt& operator=(Stmt&& o) noexcept;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt();

    Stmt& bind(int i, int64_t v);
    Stmt& bind(int i, int v) { return bind(i, static_cast<int64_t>(v)); }
    Stmt& bind(int i, double v);
    Stmt& bind(int i, std::string_view v);          // text, copied
    Stmt& bind(int i, const char* v) { return bind(i, std::string_view(v)); }
    Stmt& bind(int i, const std::string& v) { return bind(i, std::string_view(v)); }
    Stmt& bind_blob(int i, std::string_view bytes);
    // Text SQLite reads in place rather than copying, for keys and passwords:
    // no copy is left for SQLite to free unwiped. It must stay unchanged until
    // the statement is reset or finalised.
    Stmt& bind_secret(int i, std::string_view v);
    Stmt& bind_null(int i);
    template <class T>
    Stmt& bind(int i, const std::optional<T>& v) { return v ? bind(i, *v) : bind_null(i); }

    // Steps once: true when a row is ready, false when done.
    Result<bool> step();
    // Steps to the end of a statement that returns no rows.
    Status run();
    // Resets for another run with new binds (bindings are cleared too).
    void reset();

    int64_t col_int(int i) const;
    double col_double(int i) const;
    std::string col_text(int i) const;
    std::string col_blob(int i) const;
    bool col_null(int i) const;
    int col_type(int i) const;
    // A column read only as the kind the table declares: nothing for a NULL, or
    // for text where a number belongs, rather than a silent 0 or "".
    std::optional<int64_t> int_at(int i) const;
    std::optional<double> real_at(int i) const;   // an integer counts as a number too
    std::optional<std::string> text_at(int i) const;
    int column_count() const;

    sqlite3_stmt* get() const { return st_; }
    // Gives the statement up unfinalised (a forked child's copy of its parent's).
    sqlite3_stmt* release() { return std::exchange(st_, nullptr); }

private:
    Error error(int rc) const;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
};

// A generation of what one held connection's database holds, for callers that
// keep what they worked out of it: it changes with every commit of any other
// connection (PRAGMA data_version, asked through a statement kept for it) and
// with every connection opened in place of the last. Its owner locks around it.
class DataVersionWatch {
public:
    // Before the connection closes: the kept statement goes first.
    void close() { stmt_.reset(); }
    // A forked child's copy: the statement is given up unfinalised.
    void abandon() {
        if (stmt_) (void)stmt_->release();
        stmt_.reset();
    }
    // After a new connection is opened: anything may have changed.
    void opened() {
        ++opens_;
        data_version_ = -1;
    }
    // Never 0; a version that can't be read counts as a change.
    uint64_t generation(DbConn& db);

private:
    std::optional<Stmt> stmt_;
    uint64_t opens_ = 0;
    int64_t data_version_ = -1;   // the last version read
    uint64_t changes_seen_ = 0;
};

// Steps through every row, handing each to `row`; a failing step ends the walk as
// the end of the rows would, for readers that leave out what they can't read. A
// `row` that returns bool ends the walk early by returning false.
template <class F>
void for_each_row(Stmt& st, F&& row) {
    while (true) {
        auto more = st.step();
        if (!more || !*more) return;
        if constexpr (std::is_same_v<std::invoke_result_t<F&, Stmt&>, bool>) {
            if (!row(st)) return;
        } else {
            row(st);
        }
    }
}

// The database's PRAGMA user_version (0 for a new file).
Result<int64_t> user_version(DbConn& db);

// The text with every single quote doubled, for use inside a single-quoted SQL literal.
std::string quote_sql_text(std::string_view text);

// Runs f inside BEGIN IMMEDIATE ... COMMIT, rolling back when f fails.
template <class F>
Status with_transaction(DbConn& db, F&& f, std::string_view begin = "BEGIN IMMEDIATE") {
    TRY_VOID(db.exec(begin));
    Status r = f();
    if (!r) {
        (void)db.exec("ROLLBACK");
        return r;
    }
    if (auto c = db.exec("COMMIT"); !c) {
        (void)db.exec("ROLLBACK");
        return c;
    }
    return ok();
}

}  // namespace vantrel::core
