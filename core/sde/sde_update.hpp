// Keeps universe.db current with CCP's static data export: at most once a day (or
// when forced) it reads the latest build number from the static-data site and,
// when that differs from the installed build, downloads the build's zip, imports
// it and swaps in a fresh database. Called by the dashboard's star-map task and
// the console's `sde` command, each with its own status sink.
#pragma once
#include "core/http/http_client.hpp"
#include "base/result.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::core {

namespace fs = std::filesystem;

// CCP's static-data site; VANTREL_SDE_BASE replaces it (a path is allowed).
inline constexpr std::string_view kSdeBaseUrl = "https://developers.eveonline.com/static-data";
inline constexpr std::string_view kSdeBaseEnv = "VANTREL_SDE_BASE";
inline constexpr std::string_view kSdePointerPath = "/tranquility/latest.jsonl";

inline constexpr double kSdeCheckIntervalSeconds = 86'400;
inline constexpr uint64_t kSdeProgressStep = 5 * 1024 * 1024;

inline constexpr std::string_view kSdeCheckingText = "Checking the star map\u2026";
inline constexpr std::string_view kSdeRetryText = "Download interrupted, trying once more\u2026";
inline constexpr std::string_view kSdeSavingText = "Saving the star map\u2026";
inline constexpr std::string_view kSdeNoBuildNumberText = "SDE pointer file has no build number";

// Receives each stage and progress text of an update, in order.
using StatusSink = std::function<void(std::string_view text)>;

// The build installed after the update. With a build installed and not forced, a
// failure is only logged and the installed build is returned; otherwise it is
// returned as "Star map download failed: <why>. Try again on EVE access.".
// Blocking (minutes for a download); one update runs at a time.
Result<int64_t> update_sde(bool force, const StatusSink& status);

// The latest build number from the text of the pointer file.
Result<int64_t> parse_sde_pointer(std::string_view text);

// "<base>/tranquility/eve-online-static-data-<build>-jsonl.zip".
std::string sde_zip_url(std::string_view base, int64_t build);

// The stage and progress texts, written once here.
std::string sde_downloading_text(int64_t build);
std::string sde_reading_text(int64_t build);
std::string sde_progress_text(uint64_t written, std::optional<uint64_t> total);
std::string sde_failed_text(std::string_view why);
std::string sde_ended_early_text(uint64_t written, uint64_t total);

// Counts the bytes of a download on their way to `out` and hands a progress text
// to the sink each time another 5 MiB have been written.
class DownloadProgress {
public:
    using Writer = std::function<Status(std::string_view bytes)>;
    DownloadProgress(Writer out, StatusSink status) : out_(std::move(out)), status_(std::move(status)) {}

    // The announced length, once it is known; texts after this carry it.
    void set_total(std::optional<uint64_t> total) { total_ = total; }
    std::optional<uint64_t> total() const { return total_; }

    Status write(std::string_view bytes);
    uint64_t written() const { return written_; }

private:
    Writer out_;
    StatusSink status_;
    std::optional<uint64_t> total_;
    uint64_t written_ = 0;
    uint64_t next_mark_ = kSdeProgressStep;
};

// A file made for one download: an unpredictable name in the temporary folder,
// created exclusively with mode 0600, and deleted when the object goes.
class TempZipFile {
public:
    static Result<TempZipFile> create(const fs::path& dir, int64_t build);
    TempZipFile(TempZipFile&& o) noexcept;
    TempZipFile& operator=(TempZipFile&&) = delete;
    TempZipFile(const TempZipFile&) = delete;
    ~TempZipFile();

    const fs::path& path() const { return path_; }
    int fd() const { return fd_; }
    Status close();   // the file stays until the object goes

private:
    TempZipFile(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}
    fs::path path_;
    int fd_ = -1;
};

// Streams the zip at `url` into `file` through an 8 KiB buffer, synced to disk
// and closed at the end. A body shorter than its announced length is an error.
Status download_sde_zip(const HttpClient& client, const std::string& url, TempZipFile& file,
                        const StatusSink& status);

// Tests: the clock, the pause before the retry and the stall limit of the zip
// download. Empty members mean the real ones.
struct SdeUpdateHooks {
    std::function<double()> now;
    std::function<void(std::chrono::seconds)> sleep;
    std::optional<std::chrono::seconds> stall_time;
};
SdeUpdateHooks set_sde_update_hooks_for_tests(SdeUpdateHooks hooks);

}  // namespace vantrel::core
