/*
 * Turns plain bytes into blobs sealed for the current user and back, for whole files and for short
 * texts. Each protect or unprotect goes through one process-wide sealer slot, which starts out
 * empty and is filled on first use. Texts add a prefix and Base64 around the blob, while files
 * hold the blob as it is and are told apart by its header. Sealing the home folder gathers
 * candidate files first, then converts them one by one and collects the failures.
 */
#include "core/storage/seal.hpp"

#include "base/utf8.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/logger.hpp"
#include "platform/data_protection.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

namespace vantrel::core {

namespace {

class UserSealer final : public Sealer {
public:
    Result<std::string> protect(std::string_view plain) override { return platform::protect_for_user(plain); }
    Result<std::string> unprotect(std::string_view blob) override { return platform::unprotect_for_user(blob); }
};

struct SealerSlot {
    std::mutex mutex;
    std::shared_ptr<Sealer> sealer;
};

SealerSlot& sealer_slot() {
    static SealerSlot slot;
    return slot;
}

// Hands out a shared pointer instead of working under the lock, so sealing in one thread doesn't
// block others, and a sealer swapped out during a call lives until that call ends.
std::shared_ptr<Sealer> current_sealer() {
    auto& slot = sealer_slot();
    std::scoped_lock lock(slot.mutex);
    if (!slot.sealer) slot.sealer = std::make_shared<UserSealer>();
    return slot.sealer;
}

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

Result<std::string> random_or(size_t count, std::string_view error_text) {
    // Checked before the buffer is allocated, so an oversized count fails with EINVAL and reserves
    // no memory.
    if (count >= (uint64_t{1} << 32)) return fail_os(std::string(error_text), EINVAL);
    std::string out(count, '\0');
    // Key material, even when the source gave up part way.
    platform::WipeOnExit wipe(out);
    if (!platform::fill_secure_random(out.data(), count)) return fail_os(std::string(error_text), EIO);
    return std::move(out);
}

// Looks at the path itself, not at what a link points to: the atomic replace renames over the
// path, which would turn a link into a regular file. A missing path gives false.
bool is_regular_file_not_link(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() == fs::file_type::regular;
}

}  // namespace

std::shared_ptr<Sealer> set_sealer(std::shared_ptr<Sealer> sealer) {
    auto& slot = sealer_slot();
    std::scoped_lock lock(slot.mutex);
    auto previous = std::move(slot.sealer);
    slot.sealer = sealer ? std::move(sealer) : std::make_shared<UserSealer>();
    // The slot is still empty if nothing was sealed before the swap. The caller gets a real sealer
    // even then, so the result is never null and can be handed back later to restore the state.
    if (!previous) previous = std::make_shared<UserSealer>();
    return previous;
}

Result<std::string> dpapi_protect(std::string_view plain) { return current_sealer()->protect(plain); }

Result<std::string> dpapi_unprotect(std::string_view blob) { return current_sealer()->unprotect(blob); }

bool is_sealed_file(std::string_view bytes) { return bytes.starts_with(kSealHeader); }

std::string base64_encode(std::string_view bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    const auto at = [&](size_t k) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[k])); };
    // Three bytes make 24 bits, cut into four 6-bit indexes from the top. A rest of one or two
    // bytes is filled with zero bits and closed with "=": "Ma" (0x4D 0x61) gives 19, 22, 4 and so
    // "TWE=".
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest == 1) {
        uint32_t v = at(i) << 16;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (rest == 2) {
        uint32_t v = at(i) << 16 | at(i + 1) << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// Lenient where files written by earlier versions need it: padding may close
// any group, and the unused low bits of the last group are not checked.
Result<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return fail_os("bad base64 length", EBADMSG);
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        std::string_view g = text.substr(i, 4);
        size_t pads = 0;
        for (char c : g) pads += c == '=';
        int v[4];
        for (int k = 0; k < 4; ++k) {
            // "=" stands for zero bits only in the third and fourth place. In the first two it has
            // no value and fails, since a group needs two real characters to yield one byte.
            v[k] = (k >= 2 && g[k] == '=') ? 0 : base64_value(g[k]);
            if (v[k] < 0) return fail_os("bad base64", EBADMSG);
        }
        // The pad count decides how many bytes the group yields: "TWE=" has one, so 77 and 97 come
        // out and the third byte is dropped.
        out += static_cast<char>((v[0] << 2) | (v[1] >> 4));
        if (pads <= 1) out += static_cast<char>(((v[1] & 0xF) << 4) | (v[2] >> 2));
        if (pads == 0) out += static_cast<char>(((v[2] & 0x3) << 6) | v[3]);
    }
    return out;
}

// An empty text stays empty without reaching the sealer, and unseal_text maps it back the same
// way, so "no value" survives the round trip.
Result<std::string> seal_text(std::string_view text) {
    if (text.empty()) return std::string();
    std::string blob = TRY(dpapi_protect(text));
    return fmt::format("{}{}", kSealedTextPrefix, base64_encode(blob));
}

// Text without the prefix is taken as plain and returned unchanged with a warning, so values saved
// before sealing stay readable. With the prefix, a Base64, unsealing or UTF-8 failure is an error
// and never falls back to the stored text.
Result<std::string> unseal_text(std::string_view stored) {
    if (stored.empty()) return std::string();
    if (stored.starts_with(kSealedTextPrefix)) {
        auto blob = base64_decode(stored.substr(kSealedTextPrefix.size()));
        if (!blob) return fail_os(blob.error().text, EBADMSG);
        std::string plain = TRY(dpapi_unprotect(*blob));
        if (!is_valid_utf8(plain)) return fail_os("the sealed text is not valid UTF-8", EILSEQ);
        return plain;
    }
    log_warn("vantrel_core::secret", "{}", kPlainTokenWarning);
    return std::string(stored);
}

// Content without the seal header is returned as it is, so callers can read a file both before and
// after it has been sealed.
Result<std::string> read_sealed_file(const fs::path& path) {
    std::string bytes = TRY(read_whole_file(path));
    if (is_sealed_file(bytes)) return dpapi_unprotect(bytes);
    return bytes;
}

// Skips the header check: plain content goes to the sealer too, and is not passed through as
// read_sealed_file would do.
Result<std::string> read_sealed_file_strict(const fs::path& path) {
    std::string bytes = TRY(read_whole_file(path));
    return dpapi_unprotect(bytes);
}

Status write_sealed_file(const fs::path& path, std::string_view bytes) {
    std::string sealed = TRY(dpapi_protect(bytes));
    return write_file_atomic(path, sealed);
}

Result<std::string> random_bytes(size_t count) { return random_or(count, kRandomFailedText); }

Result<std::string> secure_random_bytes(size_t count) { return random_or(count, kLoginRandomFailedText); }

// True means the file was converted now, false that it was sealed already, so running this again
// neither seals twice nor rewrites the file.
Result<bool> seal_file_in_place(const fs::path& path) {
    std::string content = TRY(read_whole_file(path));
    platform::WipeOnExit wipe_content(content);
    if (is_sealed_file(content)) return false;
    std::error_code ec;
    // Read before the write, because the replacement is a new file with a new time.
    const auto modified = fs::last_write_time(path, ec);
    if (ec) return fail_os(ec.message(), ec.value());

    std::string sealed = TRY(dpapi_protect(content));
    // The blob is opened again and compared while the plain file still exists. After the replace
    // it is the only copy, so a blob that can't be read back must stop here and leave the original
    // in place.
    std::string back = TRY(dpapi_unprotect(sealed));
    platform::WipeOnExit wipe_back(back);
    if (back != content) return fail_os(std::string(kReadBackMismatchText), EIO);

    TRY_VOID(write_file_atomic(path, sealed));
    // Keeping the time lets "changed since" checks of the game files and
    // backups stay true to when the user's data last changed.
    fs::last_write_time(path, modified, ec);
    return true;
}

// Appends to what the list already holds, and adds nothing for a folder that can't be opened.
void walk_files(const fs::path& dir, std::vector<fs::path>& out) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        // The type of the entry itself, so links are neither followed nor listed and the walk
        // can't loop or leave the folder. An entry whose type can't be read is skipped and the
        // walk goes on.
        auto type = it->symlink_status(ec).type();
        if (ec) {
            ec.clear();
            continue;
        }
        if (type == fs::file_type::directory) walk_files(it->path(), out);
        else if (type == fs::file_type::regular) out.push_back(it->path());
    }
}

SealHomeReport seal_home_files(const fs::path& home) {
    std::vector<fs::path> candidates;
    for (const fs::path& p : {home / ".env", home / "data" / "characters.json", home / "data" / "notify_state.json"}) {
        if (is_regular_file_not_link(p)) candidates.push_back(p);
    }
    walk_files(home / "backups" / "eve-settings", candidates);

    SealHomeReport report;
    for (const auto& p : candidates) {
        // One file's failure is noted and the rest still get their turn. Files already sealed show
        // up neither in the count nor among the problems.
        auto sealed = seal_file_in_place(p);
        if (!sealed) report.problems.push_back(fmt::format("{}: {}", p.string(), sealed.error().text));
        else if (*sealed) ++report.sealed;
    }
    return report;
}

}  // namespace vantrel::core
