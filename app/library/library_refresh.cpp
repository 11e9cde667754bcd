/*
 * Keeps the stored wiki pages up to date and rebuilds the Library when it is due.
 * start_library_refresh claims the running flag and spawns run_library_refresh, which calls
 * update_library, turns its outcome into the status text and clears the flag. A wiki read lists
 * the categories, fetches the pages whose revision differs, batch by batch, and then replaces the
 * memberships and deletes unwanted pages. Each batch is committed by itself, so after a broken
 * read the next one asks only for what is still different. A wiki error is reported after the
 * rebuild step, so pages already stored can still be used.
 */
#include "app/library/library_refresh.hpp"

#include "app/library/library_rebuild.hpp"
#include "app/library/library_status.hpp"
#include "app/library/library_store.hpp"
#include "app/pagekit/page_clock.hpp"
#include "app/server/jobs.hpp"
#include "app/server/workers.hpp"
#include "app/starmap/star_map.hpp"
#include "app/sync/sync_jobs.hpp"
#include "base/json_util.hpp"
#include "base/text_pieces.hpp"
#include "base/utf8.hpp"
#include "core/storage/logger.hpp"
#include "domain/library/categories.hpp"
#include "domain/library/check_context.hpp"
#include "domain/library/guides_list.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

namespace vantrel::app {

namespace json = boost::json;
namespace lib = domain::library;

// The elements are written without a bounds check, so kLibraryCategoryCount has to equal the
// number of site, mission and outdated categories plus one for the guides. A larger count would
// leave empty names, which list_wiki would then ask the wiki for.
const std::array<std::string_view, kLibraryCategoryCount> kLibraryCategories = [] {
    std::array<std::string_view, kLibraryCategoryCount> out{};
    size_t i = 0;
    for (const auto& c : lib::kSiteCategories) out[i++] = c.category;
    for (const auto& c : lib::kMissionCategories) out[i++] = c.category;
    out[i++] = lib::kGuidesCategory;
    for (std::string_view c : lib::kOutdatedCategories) out[i++] = c;
    return out;
}();

const std::array<std::string_view, kLibraryExtraPageCount> kLibraryExtraPages = [] {
    std::array<std::string_view, kLibraryExtraPageCount> out{};
    std::copy(lib::kFixedGuideTitles.begin(), lib::kFixedGuideTitles.end(), out.begin());
    out.back() = lib::kNpcCodesPage;
    return out;
}();
// Makes the copy above fit exactly, with one element left at the end for the codes page.
static_assert(lib::kFixedGuideTitles.size() + 1 == kLibraryExtraPageCount);

std::string library_listing_text(size_t position) {
    return fmt::format("Looking for changes: list {} of {}", position, kLibraryCategoryCount);
}

std::string library_reading_text(size_t done, size_t total) {
    return fmt::format("Reading the EVE University wiki: {} of {} pages", done, total);
}

std::string list_stuck_text(std::string_view category) {
    return fmt::format("the list Category:{} doesn't move on", category);
}

// Gives one record for each title, in the same order, which read_wiki relies on when it walks both
// by position. A page that isn't stored gets revision 0.
std::vector<LibraryPageRecord> library_page_records(std::span<const std::string> titles, const StoredRevisions& kept) {
    std::vector<LibraryPageRecord> out;
    out.reserve(titles.size());
    for (const std::string& title : titles) {
        uint64_t rev = 0;
        if (auto it = kept.find(title); it != kept.end()) {
            // A JSON integer can be held as signed or unsigned, so both are read. A negative
            // number, a fraction or a text leaves 0, which read_wiki takes as changed unless the
            // wiki's number is 0 too.
            if (it->second.is_uint64()) rev = it->second.get_uint64();
            else if (it->second.is_int64() && it->second.get_int64() >= 0) rev = static_cast<uint64_t>(it->second.get_int64());
        }
        out.push_back({title, std::nullopt, rev});
    }
    return out;
}

namespace {

bool is_outdated_category(std::string_view category) {
    return std::ranges::find(lib::kOutdatedCategories, category) != lib::kOutdatedCategories.end();
}

std::unexpected<Error> wiki_failed(std::string_view why) { return fail(std::string(kWikiDidntAnswer) + std::string(why)); }

// One listing of a page, in listing order.
struct Listing {
    // Views an element of kLibraryCategories, which lasts as long as the program; the title comes
    // from a reply and has to be owned.
    std::string_view category;
    std::string title;
};

// What the listing requests found, before anything is written.
struct WikiListing {
    WikiRevisionMap wanted;   // title → the revision the wiki lists now
    // Also holds the members of the outdated categories, which `wanted` leaves out.
    std::vector<Listing> listings;
};

// Every member of the category, following the wiki's continuation. A
// continuation that gives nothing to send, or what was just sent, would have
// the same request asked again without end.
Status list_category(std::string_view category, WikiRevisionList& pages) {
    WikiParams next;
    while (true) {
        WikiParams params{{"action", "query"},    {"generator", "categorymembers"},
                          {"gcmtitle", fmt::format("Category:{}", category)},
                          {"gcmnamespace", "0"},  {"gcmlimit", "50"},
                          {"prop", "revisions"},  {"rvprop", "ids"}};
        // The wiki continues a listing when the original request is sent again with the members of
        // its "continue" object added. `next` is empty the first time round.
        params.insert(params.end(), next.begin(), next.end());
        const json::value reply = TRY(wiki_api_request(params));
        wiki_page_revids(reply, pages);
        const json::value* more = json_member(reply, "continue");
        // A reply without a "continue" object is the last one, and `pages` then holds the members
        // from all the replies.
        if (!more || !more->is_object()) return ok();
        WikiParams pairs;
        for (const auto& member : more->get_object())
            if (member.value().is_string())
                pairs.emplace_back(std::string(member.key()), std::string(member.value().get_string()));
        // Sorted so that the comparison with the last pairs sent doesn't depend on the order in
        // which the wiki writes them.
        std::ranges::sort(pairs, {}, &std::pair<std::string, std::string>::first);
        if (pairs.empty() || pairs == next) return wiki_failed(list_stuck_text(category));
        next = std::move(pairs);
    }
}

// Writes nothing to the database, so a failed request here leaves the stored pages and memberships
// as they were.
Result<WikiListing> list_wiki() {
    WikiListing out;
    std::set<std::string, std::less<>> outdated;
    for (size_t p = 0; p < kLibraryCategories.size(); ++p) {
        const std::string_view category = kLibraryCategories[p];
        library_progress_set(library_listing_text(p + 1));
        WikiRevisionList pages;
        TRY_VOID(list_category(category, pages));
        const bool past = is_outdated_category(category);
        for (auto& [title, revid] : pages) {
            // The title is copied here because one of the next two lines moves it away.
            out.listings.push_back({category, title});
            if (past) outdated.insert(std::move(title));
            else out.wanted.insert_or_assign(std::move(title), revid);
        }
    }
    // Removed only after every category is listed, so an outdated page goes whichever list named
    // it first. A page in both a site category and an outdated one keeps its two listings but
    // isn't wanted, and close_read deletes its stored text.
    for (const std::string& title : outdated) out.wanted.erase(title);

    std::vector<std::string_view> extra(kLibraryExtraPages.begin(), kLibraryExtraPages.end());
    const json::value reply = TRY(wiki_api_request(
        {{"action", "query"}, {"titles", join_texts(extra, "|")}, {"prop", "revisions"}, {"rvprop", "ids"}}));
    // Added after the outdated titles are taken out, so these pages stay wanted even when an
    // outdated category lists them.
    wiki_page_revids(reply, out.wanted);
    return out;
}

// Rows whose title is no text are passed over; a rev of another kind is kept
// as it is, so the page counts as stored and library_page_records reads 0.
Result<StoredRevisions> read_stored(core::DbConn& db) {
    auto st = db.prepare(kPageRevsSql);
    if (!st) return std::unexpected(library_write_error(st.error()));
    StoredRevisions out;
    while (true) {
        auto more = st->step();
        if (!more) return std::unexpected(library_write_error(more.error()));
        if (!*more) return out;
        auto title = st->text_at(0);
        if (!title) continue;
        json::value rev;
        switch (st->col_type(1)) {
            case SQLITE_INTEGER: rev = st->col_int(1); break;
            case SQLITE_FLOAT: rev = st->col_double(1); break;
            case SQLITE_NULL: break;
            default: rev = st->col_text(1); break;
        }
        out.insert_or_assign(std::move(*title), std::move(rev));
    }
}

// A transaction of the read: rolled back unless commit() ran and succeeded.
class ReadTransaction {
public:
    explicit ReadTransaction(core::DbConn& db) : db_(db) {}
    ~ReadTransaction() {
        // Runs on every early return between begin() and commit(), so callers needn't roll back
        // themselves.
        if (open_) (void)db_.exec(kLibraryRollbackSql);
    }
    Status begin() {
        if (auto begun = db_.exec(kLibraryBeginSql); !begun) return std::unexpected(library_write_error(begun.error()));
        open_ = true;
        return ok();
    }
    Status commit() {
        if (auto done = db_.exec(kLibraryCommitSql); !done) return std::unexpected(library_write_error(done.error()));
        // Not reached when the commit fails; open_ then stays true and the destructor rolls back.
        open_ = false;
        return ok();
    }

private:
    core::DbConn& db_;
    bool open_ = false;
};

Result<core::Stmt> prepare_write(core::DbConn& db, std::string_view sql) {
    auto st = db.prepare(sql);
    if (!st) return std::unexpected(library_write_error(st.error()));
    return std::move(*st);
}

Status run_write(core::Stmt& st) {
    auto done = st.run();
    // The outcome is held while the statement is reset, so it can take the next row's values.
    st.reset();
    if (!done) return std::unexpected(library_write_error(done.error()));
    return ok();
}

// A missing key, or an end that isn't text, gives an empty text. In store_batch that counts as 0
// characters, so a long stored page keeps its old text.
std::string text_at_path(const json::value& v, std::initializer_list<std::string_view> path) {
    const json::value* at = &v;
    for (std::string_view key : path)
        if (!(at = json_member(*at, key))) return {};
    return at->is_string() ? std::string(at->get_string()) : std::string();
}

// The pages of one content reply, in one transaction. Pages the reply lacks stay as they were.
Status store_batch(core::DbConn& db, const json::value& reply) {
    // Declared before the statements, so on an early return they are destroyed before the rollback
    // runs.
    ReadTransaction tx(db);
    TRY_VOID(tx.begin());
    core::Stmt length = TRY(prepare_write(db, kPageLengthSql));
    core::Stmt set_rev = TRY(prepare_write(db, kPageRevSetSql));
    core::Stmt put = TRY(prepare_write(db, kPagePutSql));
    if (const json::array* pages = wiki_reply_pages(reply)) {
        for (const json::value& page : *pages) {
            auto found = wiki_page_revision(page);
            // A page without a revision in the reply is passed over, and whatever is stored for it
            // stays.
            if (!found) continue;
            const auto [title, revision] = *found;
            const std::string text = text_at_path(*revision, {"slots", "main", "content"});
            // The first ten characters of the wiki's timestamp are the date, without the time of
            // day.
            const std::string edited = truncate_chars(json_string_or_empty(*revision, "timestamp"), 10);
            const int64_t rev = wiki_revision_id(*revision);

            length.bind(1, title);
            auto row = length.step();
            if (!row) return std::unexpected(library_write_error(row.error()));
            // The count is read before the reset, which ends the row. The reset is needed because
            // SQLite refuses new values on a statement that is still being stepped. A page not
            // stored yet counts as 0 characters and so is always written in full.
            const int64_t stored_chars = *row ? length.int_at(0).value_or(0) : 0;
            length.reset();
            // A long page that suddenly shrinks to under a tenth keeps its stored text. If 5,000
            // characters is above kKeptTextChars, a new text of 499 is not taken, while one of 500
            // is.
            const bool keep_text =
                stored_chars > kKeptTextChars && static_cast<int64_t>(char_count(text)) < stored_chars / 10;
            if (keep_text) {
                // Only the revision moves on, so the page isn't fetched again until the wiki lists
                // another one; the text and edit date stay.
                set_rev.bind(1, title).bind(2, rev);
                TRY_VOID(run_write(set_rev));
            } else {
                put.bind(1, title).bind(2, rev).bind(3, edited).bind(4, text);
                TRY_VOID(run_write(put));
            }
        }
    }
    return tx.commit();
}

// The listings in place of the old ones, and the pages no longer wanted gone, together.
Status close_read(core::DbConn& db, const WikiListing& listing, const StoredRevisions& stored) {
    ReadTransaction tx(db);
    TRY_VOID(tx.begin());
    // Cleared and refilled in the same transaction, so a failure part way brings the old
    // memberships back.
    if (auto cleared = db.exec(kMembersClearSql); !cleared) return std::unexpected(library_write_error(cleared.error()));
    core::Stmt member = TRY(prepare_write(db, kMemberPutSql));
    for (const Listing& l : listing.listings) {
        member.bind(1, l.category).bind(2, l.title);
        TRY_VOID(run_write(member));
    }
    // `stored` was read before the fetch, and the pages fetched since came from `wanted`, so
    // checking the earlier titles is enough to find the ones to delete.
    for (const auto& [title, rev] : stored)
        if (!listing.wanted.contains(title))
            if (auto deleted = delete_wiki_page(db, title); !deleted)
                return std::unexpected(library_write_error(deleted.error()));
    return tx.commit();
}

// Lists, fetches what changed and closes the read; gives the number of pages fetched.
Result<size_t> read_wiki(core::DbConn& db) {
    const WikiListing listing = TRY(list_wiki());
    const StoredRevisions stored = TRY(read_stored(db));

    std::vector<std::string> titles;
    titles.reserve(listing.wanted.size());
    for (const auto& [title, revid] : listing.wanted) titles.push_back(title);
    const std::vector<LibraryPageRecord> records = library_page_records(titles, stored);
    // The map walks titles in byte order, so `changed` is in that order too.
    std::vector<std::string_view> changed;
    size_t i = 0;
    for (const auto& [title, revid] : listing.wanted) {
        // Absence is tested by itself because a missing page's record reads 0, which would equal a
        // listed revision of 0. Any difference counts, a lower number too, and cmp_not_equal
        // compares the values correctly even if their signedness differs.
        if (!stored.contains(title) || std::cmp_not_equal(records[i].rev, revid)) changed.push_back(title);
        ++i;
    }

    for (size_t start = 0; start < changed.size(); start += kWikiBatchPages) {
        // Shows the pages finished before this batch, so it starts at 0 and never reaches the
        // total. With 120 changed pages and batches of 50, it would show 0, 50 and 100.
        library_progress_set(library_reading_text(start, changed.size()));
        const size_t end = std::min(changed.size(), start + kWikiBatchPages);
        const std::vector<std::string_view> batch(changed.begin() + static_cast<std::ptrdiff_t>(start),
                                                  changed.begin() + static_cast<std::ptrdiff_t>(end));
        const json::value reply = TRY(wiki_api_request({{"action", "query"},
                                                        {"titles", join_texts(batch, "|")},
                                                        {"prop", "revisions"},
                                                        {"rvprop", "ids|timestamp|content"},
                                                        {"rvslots", "main"}}));
        TRY_VOID(store_batch(db, reply));
    }
    // Reached only when every batch was stored. After an earlier failure the old memberships stay
    // and no page is deleted.
    TRY_VOID(close_read(db, listing, stored));
    return changed.size();
}

// True when forced, when the kept prices are too old, or when the kept made-from text is missing
// or differs from a new one. Prices without a readable time count as made at 0 and so are due.
bool rebuild_due(core::DbConn& db, double now, bool force) {
    if (force) return true;
    const double prices_at = json_f64_or(library_kept_get(db, kKeptPrices), "at", 0);
    if (now - prices_at >= kPricesKeptFor) return true;
    const auto made_from = library_kept_text(db, kKeptMadeFrom);
    return !made_from || *made_from != library_made_from(db);
}

}  // namespace

Status update_library(bool force) {
    const double now = page_now();
    core::DbConn db = TRY(open_library_db());
    // With no lists stored yet, a first build is made from what the database already holds, so the
    // Library needn't wait for the whole wiki read. If that build fails, for instance without a
    // star map, the run ends before the wiki is asked.
    if (!library_kept_text(db, kKeptLists)) TRY_VOID(rebuild_library(db, now));

    const double wiki_at = read_library_time(library_kept_text(db, kKeptWikiAt)).value_or(0);
    const double tried = read_library_time(library_kept_text(db, kKeptWikiTried)).value_or(0);
    std::optional<Error> read_failed;
    // Two times are kept: wiki_at is the last complete read and `tried` the last attempt. After a
    // failed read wiki_at is still old, and kWikiTryEvery is what spaces out the retries. A forced
    // run ignores both.
    if (force || (now - wiki_at >= kWikiReadEvery && now - tried >= kWikiTryEvery)) {
        // Written before the read begins, so an attempt that breaks off still counts.
        TRY_VOID(library_kept_put(db, kKeptWikiTried, library_time_text(now)));
        auto read = read_wiki(db);
        if (!read) {
            read_failed = std::move(read.error());
        } else {
            core::log_info(kLibraryLogTarget, "Library: {} wiki pages read", *read);
            // Stored before the rebuild, whose "about" part reads this time. It is the run's
            // start, not the moment the read finished.
            TRY_VOID(library_kept_put(db, kKeptWikiAt, library_time_text(now)));
        }
    }
    // Runs after a failed read too, because some batches may have been stored. If the rebuild
    // fails as well, its error is the one returned and the wiki's is dropped.
    if (rebuild_due(db, now, force)) TRY_VOID(rebuild_library(db, now));
    if (read_failed) return std::unexpected(std::move(*read_failed));
    return ok();
}

void run_library_refresh() {
    // Cleared however the run ends, or no later start could begin a run.
    struct ClearRunning {
        ~ClearRunning() { library_refresh_running().store(false); }
    } clear;
    // Exceptions become ordinary failures here, so their text is logged and shown like any other
    // error.
    Status result = [] () -> Status {
        try {
            return update_library(false);
        } catch (const std::exception& e) {
            return fail(e.what());
        } catch (...) {
            return fail(std::string(kLibraryUpdateThrew));
        }
    }();
    if (result) {
        // An empty text removes the message of an earlier failed run. `clear` is destroyed after
        // this, so the status is settled before another run can begin.
        set_library_status_text({});
        return;
    }
    // Logged first, because the next line moves the text away.
    core::log_warn(kLibraryLogTarget, "Library: {}", result.error().text);
    set_library_status_text(std::move(result.error().text));
}

void start_library_refresh() {
    // exchange sets the flag and gives its old value in one step, so of two starts at the same
    // moment only one goes on.
    if (library_refresh_running().exchange(true)) return;
    auto started = spawn_owned("Library refresh", run_library_refresh);
    if (started) return;
    std::string text = std::string(kLibraryCouldntStart) + started.error().text;
    core::log_warn(kLibraryLogTarget, "{}", text);
    set_library_status_text(std::move(text));
    // No run began, so there is no ClearRunning to do this; left set, the flag would block every
    // later start.
    library_refresh_running().store(false);
}

// The job, the star map's follow-up and the new pilot scan share one start function, so triggers
// that come while a run is going don't add a second one.
void install_library_refresh() {
    (void)set_job_work("library-sync", start_library_refresh);
    (void)set_star_map_follow_up(StarMapFollowUp::Library, start_library_refresh);
    set_new_pilot_scan(NewPilotScan::Library, start_library_refresh);
}

}  // namespace vantrel::app
