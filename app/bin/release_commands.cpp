/*
 * Makes release signing keys and signs release zips, with every refusal returned as text for the
 * run_ functions to print. Signing goes from the key in the environment through the version and
 * file name checks to the zip's hash, and the signature is verified before it is returned. Key
 * making draws random bytes, writes them as hex to a new file and returns the public key derived
 * from that same hex. The private key itself is never printed, just the path it was written to.
 */
#include "app/bin/release_commands.hpp"

#include "app/update/release_signing.hpp"
#include "base/encoding.hpp"
#include "base/utf8.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/seal.hpp"
#include "domain/update/release_format.hpp"
#include "domain/update/release_version.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::app::cli {

namespace fs = std::filesystem;

namespace {

// O_EXCL: the check for an existing key and the creation are one step, so a
// key made meanwhile is never overwritten.
Status write_new_key_file(const fs::path& path, std::string_view text) {
    // Mode 0600 applies from creation, before a byte of the key is written, and the umask can only
    // take bits away from it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return fail(key_exists_text(path.string()));
        return std::unexpected(core::errno_error(errno));
    }
    // The error number is passed in by value because close may change errno before the error is
    // built.
    auto fail_with = [fd](int err) {
        ::close(fd);
        return std::unexpected(core::errno_error(err));
    };
    // A write may take less than it was given, so the part written is cut off and the loop goes
    // on: 40 of 64 bytes leaves 24. An interrupted call wrote nothing and is simply tried again.
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail_with(errno);
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    // Asks for the key to reach the disk before success is reported, since the public key is given
    // out on the strength of this file. An error from close counts as a failed write too.
    if (::fsync(fd) != 0) return fail_with(errno);
    if (::close(fd) != 0) return std::unexpected(core::errno_error(errno));
    return ok();
}

}  // namespace

std::string zip_name_text(std::string_view version) {
    return fmt::format("Name the zip {} before signing it.", domain::release_zip_name(version));
}

std::string key_exists_text(std::string_view path) {
    return fmt::format("{} already exists; not overwriting a key.", path);
}

// The checks on key, version and name come before the zip is read, so a wrong argument is answered
// without hashing a large file.
Result<std::string> sign_release(std::string_view version, const fs::path& zip, std::string_view release_key) {
    const char* key = std::getenv(std::string(kSigningKeyVar).c_str());
    if (!key || !is_valid_utf8(key)) return fail(std::string(kKeyNotSetText));

    // The installer checks "Vantrel-{major.minor.patch}.zip" with the version
    // written that way: a signature for any other spelling would never install.
    auto parsed = domain::parse_version(version);
    if (!parsed || domain::version_text(*parsed) != version) return fail(std::string(kVersionFormText));
    const std::string file_name = zip.filename().string();
    // A path that ends in a slash has an empty file name, and "." or ".." names a directory; these
    // get their own message before the name is compared with the expected one.
    if (file_name.empty() || file_name == "." || file_name == ".." || !is_valid_utf8(file_name))
        return fail(std::string(kBadZipNameText));
    if (file_name != domain::release_zip_name(version)) return fail(zip_name_text(version));

    auto bytes = core::read_whole_file(zip);
    if (!bytes) return fail(fmt::format("{}: {}", zip.string(), bytes.error().text));
    // What is signed is this message and not the zip itself. It ties version, file name and
    // content hash together, so a signature can't be moved to another release.
    const std::string message = domain::release_signed_message(version, file_name, sha256_hex(*bytes));
    auto signature = release_sign(key, message);
    if (!signature) return fail(std::string(kKeyNotHexText));
    // A key of the right form from another pair can still sign, so this is the step that finds it
    // out.
    if (!verify_release_signature(release_key, message, *signature)) return fail(std::string(kForeignKeyText));
    return std::move(*signature);
}

Result<std::string> keygen(const fs::path& key_file) {
    std::error_code ec;
    (void)fs::status(key_file, ec);
    // An early answer for the usual case, before any random bytes are drawn. If the file appears
    // after this test, the exclusive open in write_new_key_file still refuses it.
    if (!ec) return fail(key_exists_text(key_file.string()));
    // 32 random bytes become the 64 hex digits that the file holds.
    const std::string seed = TRY(core::secure_random_bytes(32));
    const std::string secret = hex_lower(seed);
    TRY_VOID(write_new_key_file(key_file, secret));
    auto pub = release_public_key(secret);
    if (!pub) return fail("key generation failed");
    return std::move(*pub);
}

int run_sign(Args args, Streams io) {
    // Both version and zip path are needed; further arguments are ignored.
    if (args.size() < 2) return print_usage(io, kSignUsage);
    auto signature = sign_release(args[0], args[1], built_in_release_key());
    return print_result(io, signature);
}

int run_keygen(Args args, Streams io) {
    const std::string path = args.empty() ? std::string(kDefaultKeyFile) : args[0];
    auto pub = keygen(path);
    if (!pub) return print_error(io, pub.error().text);
    io.out << "Private key written to " << path << ". Keep it secret; never commit it.\n"
           << "Public key: " << *pub << '\n';
    return kExitOk;
}

}  // namespace vantrel::app::cli
