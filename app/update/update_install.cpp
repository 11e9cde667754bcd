/*
 * Takes the pending release from download to a started installer script and stops at the first
 * step that fails. The zip stays in memory until its hash matches the checksum file and its
 * signature fits the release key; only then is the version's folder made, filled and checked for
 * the needed programs. A mutex-guarded flag admits one install at a time. The result is a text for
 * the user, on success and on failure alike.
 */
#include "app/update/update_install.hpp"

#include "app/update/release_signing.hpp"
#include "app/update/update_check.hpp"
#include "app/update/update_unpack.hpp"
#include "base/utf8.hpp"
#include "core/http/http_client.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/logger.hpp"
#include "domain/update/release_format.hpp"
#include "domain/update/update_address.hpp"
#include "platform/private_files.hpp"
#include "platform/process.hpp"

#include <fmt/format.h>

#include <mutex>
#include <system_error>

namespace vantrel::app {

namespace fs = std::filesystem;

namespace {

// The programs a release zip must hold beside the script, first missing one named.
constexpr std::string_view kRequiredEntries[] = {"vantrel_desk", kInstallerScript};

// Held only to test and set or to clear the flag, never across a download or a child.
std::mutex installing_mutex;
bool installing = false;

// Guards after_zip_download, which tests may set while an install is running.
std::mutex hook_mutex;
std::function<void()> after_zip_download;

void clear_installing() {
    std::lock_guard lock(installing_mutex);
    installing = false;
}

// The hook is copied under the lock and called after its release, so a hook may itself set another
// one without locking the mutex twice.
void run_download_hook() {
    std::function<void()> hook;
    {
        std::lock_guard lock(hook_mutex);
        hook = after_zip_download;
    }
    if (hook) hook();
}

// The release's folder made anew; what an earlier attempt left there goes first.
Result<fs::path> fresh_update_folder(std::string_view version) {
    TRY_VOID(platform::create_own_private_folder(update_root()));
    const fs::path folder = update_folder(version);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    TRY_VOID(platform::create_own_private_folder(folder));
    return folder;
}

// Success means only that the script was started, not that it finished.
Status start_installer(const fs::path& folder, const fs::path& files) {
    const std::string script = (files / kInstallerScript).string();
    const std::string log = (folder / "install.log").string();
    platform::DetachedProgram installer;
    installer.program = "/bin/sh";
    // Run through /bin/sh, the script needs no execute permission from the zip. Each path is an
    // argument of its own, so the space in "Vantrel update" needs no quoting.
    installer.argv = {"/bin/sh", script, "-Log", log};
    installer.env = {{"VANTREL_DIR", folder.string()},
                     {"VANTREL_SCRIPT", script},
                     {"VANTREL_LOG", log},
                     {"VANTREL_APP", platform::process_executable_path(platform::current_process_id())}};
    installer.working_dir = folder;
    if (auto started = platform::start_detached(installer); !started)
        return fail(std::string(kInstallerStartPrefix) + started.error().text);
    return ok();
}

Result<std::string> install_release(const Release& r, std::string_view public_key) {
    // The checksum file comes first: it is small, and without a hash in it the large download is
    // never begun.
    const std::string checksum = utf8_lossy(TRY(download_release_file(r.sha256_url, kChecksumLimit)));
    auto digest = domain::parse_sha256_file(checksum);
    if (!digest) return fail(std::string(kNoHashText));

    // The zip is held once: hashed, checked, written and unpacked from this buffer.
    const std::string zip = TRY(download_release_file(r.zip_url, kZipLimit));
    run_download_hook();
    const std::string computed = sha256_hex(zip);
    // A plain text comparison: sha256_hex gives lower-case digits, so the parsed digest has to be
    // in lower case too.
    if (computed != *digest) {
        core::log_warn(kUpdateLogTarget, "update {}: hash mismatch", r.version);
        return fail(std::string(kHashMismatchText));
    }
    const std::string zip_name = domain::release_zip_name(r.version);
    // The checksum file comes from the same server as the zip, so a match shows only that the two
    // agree; the signature ties them to the release key. Its message is rebuilt from the version,
    // the zip name and the hash just computed, not from text the server sent as the message.
    if (!verify_release_signature(public_key, domain::release_signed_message(r.version, zip_name, computed),
                                  r.signature)) {
        core::log_warn(kUpdateLogTarget, "update {}: signature missing or invalid", r.version);
        return fail(std::string(kNotSignedText));
    }

    const fs::path folder = TRY(fresh_update_folder(r.version));
    TRY_VOID(core::write_file_synced(folder / zip_name, zip));
    // A folder of its own keeps the unpacked files apart from the zip and install.log beside it.
    const fs::path files = folder / "files";
    TRY_VOID(unpack_update(zip, files));
    for (std::string_view name : kRequiredEntries) {
        std::error_code ec;
        // Looks at the entry itself without following links. The array's order decides which name
        // is reported: with both missing, the text names vantrel_desk.
        if (!fs::exists(fs::symlink_status(files / name, ec))) return fail(update_missing_text(name));
    }

    core::log_info(kUpdateLogTarget, "installing update {}", r.version);
    TRY_VOID(start_installer(folder, files));
    return installing_text(r.version);
}

}  // namespace

std::string update_missing_text(std::string_view name) { return fmt::format("The update is missing {}.", name); }

std::string installing_text(std::string_view version) {
    return fmt::format("Installing {}. Vantrel closes and opens again in a few seconds.", version);
}

Result<std::string> download_release_file(std::string_view address, std::size_t most_bytes) {
    auto update = update_address();
    // The address is tested on each call against the current update address; without one, every
    // download is refused.
    if (!update || !domain::same_update_server(address, *update))
        return fail(fmt::format("{}{}", kNotOnUpdateServerPrefix, address));
    auto body = update_get(std::string(address), most_bytes, false);
    if (!body) {
        // Exceeding the limit gets a text of its own; other failures keep the transport's text
        // behind the prefix.
        if (body.error().is_ours(core::kHttpBodyTooLarge)) return fail(std::string(kDownloadTooBigText));
        return fail(fmt::format("{}{}", kDownloadFailedPrefix, body.error().text));
    }
    return body;
}

Result<std::string> install_update(std::string_view public_key) {
    // This is a copy, so a check that finishes during the install doesn't change what is being
    // installed.
    auto release = pending_release();
    if (!release) return fail(std::string(kNothingPendingText));
    {
        // Testing and setting under one lock keeps two simultaneous requests from both finding the
        // flag clear.
        std::lock_guard lock(installing_mutex);
        if (installing) return fail(std::string(kAlreadyInstallingText));
        installing = true;
    }
    // Result needs a value before the try block; this one is replaced unless install_release
    // throws.
    Result<std::string> answer = fail("");
    try {
        answer = install_release(*release, public_key);
    } catch (...) {
        // Without this an exception would leave the flag set and block later attempts in this
        // process.
        clear_installing();
        throw;
    }
    // A started installer replaces this program: no second install in this process.
    if (!answer) clear_installing();
    return answer;
}

void set_after_zip_download_hook_for_tests(std::function<void()> hook) {
    std::lock_guard lock(hook_mutex);
    after_zip_download = std::move(hook);
}

void reset_install_for_tests() { clear_installing(); }

}  // namespace vantrel::app
