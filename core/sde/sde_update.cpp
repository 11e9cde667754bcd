/*
 * Keeps universe.db up to date with the newest published static data build. update_sde holds one
 * lock throughout and returns the installed build if it was checked recently; otherwise it reads
 * the small pointer file for the latest build number. A newer or forced build is downloaded into a
 * temporary zip, imported into rows and written to the database, and only then is the time of the
 * check stored. When a step fails, an unforced call falls back to the installed build if there is
 * one. Test hooks can replace the clock, the sleep and the stall time.
 */
#include "core/sde/sde_update.hpp"

#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"
#include "base/json_read.hpp"
#include "base/json_util.hpp"
#include "core/storage/logger.hpp"
#include "core/sde/sde_import_map.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/sde_zip.hpp"
#include "core/sde/universe_db.hpp"
#include "base/utf8.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace vantrel::core {

namespace {

using namespace std::chrono_literals;

constexpr auto kConnectTimeout = 30s;
// The pointer file is a few lines; its whole exchange may take this long.
constexpr auto kPointerTimeout = 120s;
constexpr std::size_t kPointerMaxBytes = 4 * 1024 * 1024;
// The zip is about 100 MB, so no cap on the whole transfer: a slow but moving
// link must finish. Only a transfer that has all but stopped is given up.
constexpr long kStallBytesPerSecond = 1024;
constexpr auto kStallTime = 60s;
// An error page of a failed zip request is read for its status only.
constexpr std::size_t kErrorBodyMaxBytes = 64 * 1024;
constexpr auto kRetryPause = 5s;
constexpr std::size_t kWriteBuffer = 8 * 1024;

// Held for the whole of update_sde, so two callers never download at once. The second waits, then
// normally finds the check time stored by the first and returns without using the network, unless
// it is forced.
std::mutex update_mutex;

// Separate from update_mutex because download_sde_zip reads the hooks while update_sde still holds
// that one, and a std::mutex can't be locked twice by the same thread.
std::mutex hooks_mutex;
SdeUpdateHooks hooks_override;

// Gives a copy with every gap filled by its default, so callers may call now and sleep and
// dereference stall_time without testing them.
SdeUpdateHooks current_hooks() {
    std::scoped_lock lock(hooks_mutex);
    SdeUpdateHooks h = hooks_override;
    if (!h.now) h.now = unix_now_f64;
    if (!h.sleep) h.sleep = [](std::chrono::seconds s) { std::this_thread::sleep_for(s); };
    if (!h.stall_time) h.stall_time = kStallTime;
    return h;
}

// A caller may pass an empty sink; its messages are then dropped.
void say(const StatusSink& status, std::string_view text) {
    if (status) status(text);
}

std::string http_status_error(int status, std::string_view url) {
    return fmt::format("HTTP status {} for {}", status, url);
}

bool is_success(int status) { return status >= 200 && status < 300; }

// The whole text must be digits: "12a", "-5", an empty text and a number above 64 bits all give
// nothing rather than a partial value.
std::optional<uint64_t> parse_u64(std::string_view text) {
    uint64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// A missing or unreadable time becomes 0, the start of the Unix epoch, so update_sde sees the last
// check as long past and asks again.
double parse_checked_at(const std::optional<std::string>& text) {
    if (!text || text->empty()) return 0;
    double v = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
    if (ec != std::errc() || end != text->data() + text->size()) return 0;
    return v;
}

Status write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno_error(errno));
        }
        // write may take only part: of 8192 bytes it might accept 5000, and the loop then offers
        // the remaining 3192.
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return ok();
}

// The download's file writes in 8 KiB pieces, not one per network chunk.
class BufferedFile {
public:
    // The descriptor is borrowed and stays open afterwards. Nothing is flushed on destruction, so
    // the owner must call flush once the last chunk is in.
    explicit BufferedFile(int fd) : fd_(fd) { buf_.reserve(kWriteBuffer); }

    Status write(std::string_view bytes) {
        // Flushing first keeps the bytes in order. With 6000 held and 3000 arriving, 9000 exceeds
        // 8192, so the 6000 go out and the 3000 are buffered. A chunk of 8192 or more always finds
        // the buffer empty here and is written directly.
        if (buf_.size() + bytes.size() > kWriteBuffer) TRY_VOID(flush());
        if (bytes.size() >= kWriteBuffer) return write_all(fd_, bytes);
        buf_.insert(buf_.end(), bytes.begin(), bytes.end());
        return ok();
    }

    Status flush() {
        Status done = write_all(fd_, std::string_view(buf_.data(), buf_.size()));
        // Cleared after a failed write too; the error ends the download, so the lost bytes don't
        // matter.
        buf_.clear();
        return done;
    }

private:
    int fd_;
    std::vector<char> buf_;
};

Result<int64_t> fetch_latest_build(const HttpClient& client, const std::string& base) {
    HttpRequest req;
    req.url = base + std::string(kSdePointerPath);
    req.redirects = Redirects::Follow;
    req.connect_timeout = kConnectTimeout;
    req.total_timeout = kPointerTimeout;
    req.max_body = kPointerMaxBytes;
    HttpResponse rsp = TRY(client.send(req));
    if (!is_success(rsp.status)) return fail_http(http_status_error(rsp.status, req.url), rsp.status);
    if (!is_valid_utf8(rsp.body)) return fail(fmt::format("the reply from {} is not UTF-8 text", req.url));
    return parse_sde_pointer(rsp.body);
}

// Downloads build N (retrying once) and reads it into rows. Both zip files are
// gone when this returns, whatever happened.
Result<SdeData> download_and_import(const HttpClient& client, const std::string& base, int64_t build,
                                    const StatusSink& status, const SdeUpdateHooks& hooks) {
    say(status, sde_downloading_text(build));
    const std::string url = sde_zip_url(base, build);
    std::error_code ec;
    const fs::path dir = fs::temp_directory_path(ec);
    if (ec) return fail_os(ec.message(), ec.value());

    std::optional<TempZipFile> zip;
    zip.emplace(TRY(TempZipFile::create(dir, build)));
    // Only a failed download is retried. Failing to create the temporary file, open the archive or
    // import it ends the attempt at once.
    if (Status got = download_sde_zip(client, url, *zip, status); !got) {
        log_warn(kUniverseLogTarget, "SDE download failed, retrying once: {}", got.error().text);
        say(status, kSdeRetryText);
        // The retry writes a new file of its own; the broken one goes first.
        zip.reset();
        hooks.sleep(kRetryPause);
        zip.emplace(TRY(TempZipFile::create(dir, build)));
        TRY_VOID(download_sde_zip(client, url, *zip, status));
    }

    say(status, sde_reading_text(build));
    // The archive is declared after zip and so is destroyed before the file under it is removed.
    auto archive = TRY(ZipArchive::open(zip->path()));
    return import_sde_types_and_map(archive);
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string sde_zip_url(std::string_view base, int64_t build) {
    return fmt::format("{}/tranquility/eve-online-static-data-{}-jsonl.zip", base, build);
}

std::string sde_downloading_text(int64_t build) {
    return fmt::format("Downloading the star map (build {})\u2026", build);
}

std::string sde_reading_text(int64_t build) { return fmt::format("Reading the star map (build {})\u2026", build); }

std::string sde_progress_text(uint64_t written, std::optional<uint64_t> total) {
    // Whole mebibytes, rounded down.
    if (total) return fmt::format("Downloading the star map: {} of {} MB\u2026", written >> 20, *total >> 20);
    return fmt::format("Downloading the star map: {} MB\u2026", written >> 20);
}

// The reason is followed by a full stop here, so it should come without one.
std::string sde_failed_text(std::string_view why) {
    return fmt::format("Star map download failed: {}. Try again on EVE access.", why);
}

std::string sde_ended_early_text(uint64_t written, uint64_t total) {
    return fmt::format("The star map download ended early ({} of {} bytes)", written, total);
}

// ---------------------------------------------------------------- pointer file

Result<int64_t> parse_sde_pointer(std::string_view text) {
    // Each line is a JSON document of its own. Blank lines and records with another _key are
    // skipped, but a malformed line ahead of the "sde" record fails the whole text.
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // A last line without a newline must empty the text: npos + 1 wraps to 0, which would read
        // the same line forever.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (trim_white_space(line).empty()) continue;

        auto value = TRY(parse_json(line));
        const boost::json::value* key = json_member(value, "_key");
        if (!key || !key->is_string() || key->get_string() != "sde") continue;
        const boost::json::value* number = json_member(value, "buildNumber");
        if (auto build = number ? json_opt_i64(*number) : std::nullopt) return *build;
        // The first "sde" record decides; later lines aren't searched for a number it lacks.
        return fail(std::string(kSdeNoBuildNumberText));
    }
    return fail(std::string(kSdeNoBuildNumberText));
}

// ---------------------------------------------------------------- download

Status DownloadProgress::write(std::string_view bytes) {
    // Bytes count only once the output has accepted them, since the total is later compared with
    // Content-Length.
    TRY_VOID(out_(bytes));
    written_ += bytes.size();
    if (written_ >= next_mark_) {
        // The next mark is set from the bytes written, not from the old mark, so one large chunk
        // that passes several steps gives a single message.
        next_mark_ = written_ + kSdeProgressStep;
        say(status_, sde_progress_text(written_, total_));
    }
    return ok();
}

Result<TempZipFile> TempZipFile::create(const fs::path& dir, int64_t build) {
    // mkostemps replaces the six X in place, so name holds the real path afterwards. Its argument
    // 4 is the length of ".zip".
    std::string name = (dir / fmt::format("vantrel-sde-{}-{}-XXXXXX.zip", build, ::getpid())).string();
    // mkostemps creates the file exclusively with mode 0600 under a name no one
    // can guess, so nothing waiting in a shared temporary folder can be written to.
    int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
    if (fd < 0) return std::unexpected(errno_error(errno, dir.string()));
    return TempZipFile(fs::path(name), fd);
}

// The source is left with fd -1 and an empty path, so its destructor neither closes the descriptor
// nor deletes the file. The explicit clear is needed because a moved-from path has no guaranteed
// value.
TempZipFile::TempZipFile(TempZipFile&& o) noexcept : path_(std::move(o.path_)), fd_(std::exchange(o.fd_, -1)) {
    o.path_.clear();
}

TempZipFile::~TempZipFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
}

// May be called repeatedly. fd_ becomes -1 even if closing fails, so the destructor can't close a
// number that has since been reused. The file itself stays until destruction.
Status TempZipFile::close() {
    if (fd_ < 0) return ok();
    int rc = ::close(std::exchange(fd_, -1));
    if (rc != 0) return std::unexpected(errno_error(errno));
    return ok();
}

Status download_sde_zip(const HttpClient& client, const std::string& url, TempZipFile& file,
                        const StatusSink& status) {
    const SdeUpdateHooks hooks = current_hooks();
    BufferedFile out(file.fd());
    DownloadProgress progress([&](std::string_view bytes) { return out.write(bytes); }, status);
    // Returning false from the sink makes send fail with an error of its own; the real cause, such
    // as a full disk, is kept here and reported first.
    std::optional<Error> write_error;
    bool receiving = false;

    HttpRequest req;
    req.url = url;
    req.redirects = Redirects::Follow;
    req.connect_timeout = kConnectTimeout;
    req.stall_bytes_per_second = kStallBytesPerSecond;
    req.stall_time = *hooks.stall_time;
    // The byte count is checked against Content-Length, which counts the bytes
    // as sent; a compressed reply would be longer once undone.
    req.headers.set("Accept-Encoding", "identity");
    req.max_body = kErrorBodyMaxBytes;
    req.on_progress = [&](std::uint64_t, std::optional<std::uint64_t> total) {
        if (total && !progress.total()) progress.set_total(total);
    };
    req.body_sink = [&](std::string_view chunk) {
        receiving = true;
        if (Status w = progress.write(chunk); !w) {
            write_error = std::move(w.error());
            return false;
        }
        return true;
    };

    auto rsp = client.send(req);
    if (!rsp) {
        if (write_error) return std::unexpected(write_error->retold("Star map download: " + write_error->text));
        if (rsp.error().is_curl(CURLE_PARTIAL_FILE) && progress.total())
            return fail(sde_ended_early_text(progress.written(), *progress.total()));
        // Once body bytes have arrived the error gets the download prefix; a failure before that,
        // such as no connection, keeps its own text.
        if (receiving) return std::unexpected(rsp.error().retold("Star map download: " + rsp.error().text));
        return std::unexpected(std::move(rsp.error()));
    }
    if (!is_success(rsp->status)) return fail_http(http_status_error(rsp->status, url), rsp->status);

    // The order matters: flush hands over the last buffered bytes, fsync brings out delayed disk
    // errors, and close comes last because fsync needs the descriptor.
    TRY_VOID(out.flush());
    if (::fsync(file.fd()) != 0) return std::unexpected(errno_error(errno));
    TRY_VOID(file.close());

    auto encoding = rsp->headers.get("Content-Encoding");
    // The lengths are comparable only for an unencoded body. If Content-Length says 1000 and 990
    // bytes were written, the download fails; with no readable length this check is passed over.
    const bool as_sent = !encoding || trim_white_space(*encoding) == "identity";
    auto length = rsp->headers.get("Content-Length");
    if (auto total = length ? parse_u64(trim_white_space(*length)) : std::nullopt;
        as_sent && total && *total != progress.written())
        return fail(sde_ended_early_text(progress.written(), *total));
    return ok();
}

// ---------------------------------------------------------------- update

Result<int64_t> update_sde(bool force, const StatusSink& status) {
    std::scoped_lock update_lock(update_mutex);
    const SdeUpdateHooks hooks = current_hooks();

    const std::string contact = config()->contact;
    // Comes before the freshness test, so a contact problem fails the call even when the installed
    // build would do.
    if (auto problem = contact_problem(contact)) return fail(*problem);

    const fs::path path = universe_db_path();
    // Also empty for a database with an older schema, which then gets a full download whatever its
    // build.
    const std::optional<int64_t> installed = sde_version(path);
    std::error_code ec;
    const double checked_at = fs::exists(path, ec) ? parse_checked_at(meta_get(path, "checked_at")) : 0;

    const double now = hooks.now();
    if (!force && installed && now - checked_at < kSdeCheckIntervalSeconds) return *installed;

    say(status, kSdeCheckingText);
    // Wrapped in a lambda so that a failing TRY ends up in checked instead of leaving update_sde,
    // which gives the fallback below its chance.
    auto checked = [&]() -> Result<int64_t> {
        const std::string base = TRY(service_base_url(kSdeBaseEnv, kSdeBaseUrl));
        auto client = TRY(HttpClient::shared(service_user_agent(contact)));
        const int64_t latest = TRY(fetch_latest_build(*client, base));
        // An unchanged build skips the download but still has its check time renewed below; force
        // loads the same build again.
        if (!force && installed == latest) return latest;

        SdeData sde = TRY(download_and_import(*client, base, latest, status, hooks));
        say(status, kSdeSavingText);
        // The database is first written to here, after download and import have succeeded, so an
        // earlier failure leaves the installed data as it was.
        TRY_VOID(build_universe_db(path, latest, sde));
        log_info(kUniverseLogTarget, "SDE map {} loaded: {} systems, {} gate links", latest, sde.systems.size(),
                 sde.gates.size());
        return latest;
    }();

    if (!checked) {
        log_warn(kUniverseLogTarget, "SDE map update failed: {}", checked.error().text);
        if (force || !installed) return fail(sde_failed_text(checked.error().text));
        // With build 100 installed and the server unreachable, an unforced call returns 100.
        // checked_at stays unchanged, so the next call tries again.
        return *installed;
    }
    // Stores the time taken before the network work. Failing to save it is only logged, as the
    // data is already in place.
    if (Status saved = meta_set(path, "checked_at", fmt::format("{}", now)); !saved)
        log_warn(kUniverseLogTarget, "SDE checked_at: {}", saved.error().text);
    return *checked;
}

// Returns the previous hooks so a test can put them back. A running update_sde keeps its own copy,
// while download_sde_zip takes a fresh one at each start.
SdeUpdateHooks set_sde_update_hooks_for_tests(SdeUpdateHooks hooks) {
    std::scoped_lock lock(hooks_mutex);
    return std::exchange(hooks_override, std::move(hooks));
}

}  // namespace vantrel::core
