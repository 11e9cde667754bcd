/*
 * Owns SQLite handles and turns result codes into errors with a message and code. DbConn::open
 * sets the library up once, opens the file and installs the commit hook; prepare then gives a Stmt
 * that is bound, stepped, read and reset for another run. A Stmt keeps the bare connection handle
 * for its error messages, so it must be done stepping before the connection closes.
 * DataVersionWatch turns one kept statement's answers into a number that callers can compare.
 */
#include "core/db/sqlite.hpp"

#include "core/storage/own_changes.hpp"

#include <mutex>

namespace vantrel::core {
namespace {

// SQLite's own automatic checkpoint: the journal is folded back into the file
// once a commit leaves it this many pages long.
constexpr int kCheckpointPages = 1000;

// Called after each commit of a WAL database, once the new data can be read. It
// takes the place of SQLite's automatic checkpoint, so it does that work too.
int after_commit(void*, sqlite3* db, const char* schema, int pages) {
    note_commit();
    if (pages >= kCheckpointPages) (void)sqlite3_wal_checkpoint(db, schema);
    // An error returned here would make the committing statement report failure although its data
    // is already committed, so the checkpoint's result is dropped.
    return SQLITE_OK;
}

// SQLite sets itself up on the first open it sees, but that step is not safe
// for two threads whose first opens meet: it runs once, before any open.
int initialize_once() {
    static std::once_flag once;
    // Kept for the whole process: if the set-up fails, every later open fails with the same code.
    static int rc = SQLITE_OK;
    std::call_once(once, [] { rc = sqlite3_initialize(); });
    return rc;
}

}  // namespace

DbConn& DbConn::operator=(DbConn&& o) noexcept {
    if (this != &o) {
        close();
        db_ = std::exchange(o.db_, nullptr);
    }
    return *this;
}

DbConn::~DbConn() { close(); }

void DbConn::close() {
    // The v2 close accepts statements that are still unfinalised and frees the connection once the
    // last of them goes.
    if (db_) sqlite3_close_v2(std::exchange(db_, nullptr));
}

Result<DbConn> DbConn::open(const std::filesystem::path& file, int flags) {
    if (int rc = initialize_once(); rc != SQLITE_OK) return fail_sqlite(sqlite3_errstr(rc), rc);
    sqlite3* db = nullptr;
    // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use one
    // connection at the same time.
    int rc = sqlite3_open_v2(file.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still hands back a handle. Its message is copied before the close
        // frees it.
        Error e = Error::sqlite(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), rc);
        if (db) sqlite3_close_v2(db);
        return std::unexpected(std::move(e));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_wal_hook(db, after_commit, nullptr);
    return DbConn(db);
}

bool DbConn::main_file_starts_with(std::string_view bytes) const {
    sqlite3_file* file = nullptr;
    // A database with no open file behind it can have null pMethods. The read goes below the page
    // cache and decryption, so it sees the raw bytes.
    if (!db_ || sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    std::string got(bytes.size(), '\0');
    // A file shorter than the bytes answers SQLITE_IOERR_SHORT_READ.
    if (file->pMethods->xRead(file, got.data(), static_cast<int>(got.size()), 0) != SQLITE_OK) return false;
    return got == bytes;
}

Error DbConn::error(int rc) const {
    return Error::sqlite(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc), rc);
}

Status DbConn::exec(std::string_view sql) {
    // sqlite3_exec needs a terminating zero, which a string_view doesn't promise; prepare passes
    // the length instead.
    std::string text(sql);
    char* msg = nullptr;
    int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        Error e = Error::sqlite(msg ? msg : sqlite3_errstr(rc), rc);
        sqlite3_free(msg);
        return std::unexpected(std::move(e));
    }
    return ok();
}

Result<Stmt> DbConn::prepare(std::string_view sql) {
    sqlite3_stmt* st = nullptr;
    // Only the first statement of the text is compiled; anything after it is ignored.
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr);
    if (rc != SQLITE_OK) return std::unexpected(error(rc));
    return Stmt(db_, st);
}

Result<std::optional<int64_t>> DbConn::query_int(std::string_view sql) {
    auto st = TRY(prepare(sql));
    if (!TRY(st.step())) return std::optional<int64_t>{};
    return std::optional<int64_t>{st.col_int(0)};
}

Result<std::optional<std::string>> DbConn::query_text(std::string_view sql) {
    auto st = TRY(prepare(sql));
    if (!TRY(st.step())) return std::optional<std::string>{};
    return std::optional<std::string>{st.col_text(0)};
}

Status DbConn::set_key(std::string_view secret) {
    if (secret.empty()) return ok();   // as PRAGMA key = '': no key
    // SQLCipher doesn't check the key here: a wrong one shows up as an error at the first read of
    // the database.
    int rc = sqlite3_key_v2(db_, "main", secret.data(), static_cast<int>(secret.size()));
    if (rc != SQLITE_OK) return fail_sqlite(sqlite3_errstr(rc), rc);
    return ok();
}

void DbConn::busy_timeout(int ms) { sqlite3_busy_timeout(db_, ms); }

int64_t DbConn::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int DbConn::changes() const { return sqlite3_changes(db_); }

Stmt& Stmt::operator=(Stmt&& o) noexcept {
    if (this != &o) {
        if (st_) sqlite3_finalize(st_);
        db_ = o.db_;
        st_ = std::exchange(o.st_, nullptr);
    }
    return *this;
}

Stmt::~Stmt() {
    if (st_) sqlite3_finalize(st_);
}

Stmt& Stmt::bind(int i, int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
}
Stmt& Stmt::bind(int i, double v) {
    sqlite3_bind_double(st_, i, v);
    return *this;
}
Stmt& Stmt::bind(int i, std::string_view v) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's text may go away right
    // after the call.
    sqlite3_bind_text64(st_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}
Stmt& Stmt::bind_secret(int i, std::string_view v) {
    sqlite3_bind_text64(st_, i, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
    return *this;
}
Stmt& Stmt::bind_blob(int i, std::string_view v) {
    sqlite3_bind_blob64(st_, i, v.data(), v.size(), SQLITE_TRANSIENT);
    return *this;
}
Stmt& Stmt::bind_null(int i) {
    sqlite3_bind_null(st_, i);
    return *this;
}

Error Stmt::error(int rc) const { return Error::sqlite(sqlite3_errmsg(db_), rc); }

Result<bool> Stmt::step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return std::unexpected(error(rc));
}

Status Stmt::run() {
    for (;;) {
        bool row = TRY(step());
        if (!row) return ok();
    }
}

void Stmt::reset() {
    // sqlite3_reset keeps the bindings, hence the second call: a parameter left unbound in the
    // next run is NULL, not the previous value.
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
}

// The result joins the count of opens, in the high 32 bits, with the count of changes seen. After
// one open, a first version of 5 gives 4294967297; a later 6 gives 4294967298, and asking again
// without a commit repeats it. The added 1 keeps 0 free for callers.
uint64_t DataVersionWatch::generation(DbConn& db) {
    if (!stmt_)
        if (auto st = db.prepare("PRAGMA data_version")) stmt_ = std::move(*st);
    std::optional<int64_t> version;
    if (stmt_) {
        if (auto row = stmt_->step(); row && *row) version = stmt_->col_int(0);
        stmt_->reset();   // no read left open between questions
    }
    if (!version) {
        ++changes_seen_;   // unknown: as good as changed
    } else if (*version != data_version_) {
        // The first version read after an open only sets the baseline, since the open itself has
        // already changed the result.
        if (data_version_ >= 0) ++changes_seen_;
        data_version_ = *version;
    }
    return (opens_ << 32) + changes_seen_ + 1;
}

int64_t Stmt::col_int(int i) const { return sqlite3_column_int64(st_, i); }
double Stmt::col_double(int i) const { return sqlite3_column_double(st_, i); }
std::string Stmt::col_text(int i) const {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    // The length is asked after the text, because fetching the text may convert the value and
    // change its size. Using it keeps embedded zero bytes; a NULL column becomes "".
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st_, i))) : std::string{};
}
std::string Stmt::col_blob(int i) const {
    auto p = static_cast<const char*>(sqlite3_column_blob(st_, i));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st_, i))) : std::string{};
}
bool Stmt::col_null(int i) const { return sqlite3_column_type(st_, i) == SQLITE_NULL; }
int Stmt::col_type(int i) const { return sqlite3_column_type(st_, i); }

std::optional<int64_t> Stmt::int_at(int i) const {
    // The type is asked before the value is read, because SQLite would convert on reading and give
    // 0 for text such as "abc".
    if (col_type(i) != SQLITE_INTEGER) return std::nullopt;
    return col_int(i);
}

std::optional<double> Stmt::real_at(int i) const {
    const int type = col_type(i);
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return std::nullopt;
    return col_double(i);
}

std::optional<std::string> Stmt::text_at(int i) const {
    if (col_type(i) != SQLITE_TEXT) return std::nullopt;
    return col_text(i);
}
int Stmt::column_count() const { return sqlite3_column_count(st_); }

Result<int64_t> user_version(DbConn& db) {
    auto v = TRY(db.query_int("PRAGMA user_version"));
    return v.value_or(0);
}

std::string quote_sql_text(std::string_view text) {
    std::string out;
    // Room for two quotes; the text it's becomes it''s, and the caller adds the enclosing quotes.
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == '\'') out.push_back('\'');
        out.push_back(c);
    }
    return out;
}

}  // namespace vantrel::core
