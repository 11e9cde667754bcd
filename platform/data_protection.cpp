/*
 * Encrypts and decrypts texts under one key per user. protect_for_user and unprotect_for_user both
 * get the key from user_key, which answers from a cache shared by the threads or else reads the
 * key file; only the sealing side may create that file. A blob is a 9-byte prefix, a 12-byte
 * nonce, the ciphertext and a 16-byte tag, 37 bytes more than the text. Both sides must feed
 * kSealEntropy in before the body, and a decrypted text is handed out only after the tag check.
 */
#include "platform/data_protection.hpp"

#include "platform/folder_sync.hpp"
#include "platform/private_files.hpp"
#include "platform/user_folders.hpp"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::platform {

namespace fs = std::filesystem;

namespace {

// The seal key; every copy (the cache's, a caller's, a Result's) is wiped when it goes.
class Key {
public:
    Key() = default;
    // With a destructor declared and the copies defaulted there is no move: moving a Key copies
    // it, and the source is wiped by its own destructor.
    Key(const Key&) = default;
    Key& operator=(const Key&) = default;
    ~Key() { wipe_bytes(bytes_.data(), bytes_.size()); }

    unsigned char* data() { return bytes_.data(); }
    const unsigned char* data() const { return bytes_.data(); }
    static constexpr size_t size() { return kSealKeyBytes; }

private:
    std::array<unsigned char, kSealKeyBytes> bytes_{};
};

constexpr size_t kPrefixBytes = kBlobHeader.size() + 1;   // header and format byte

// Largest chunk handed to one OpenSSL call, which counts in int.
constexpr size_t kChunk = size_t{1} << 30;

std::unexpected<Error> sys_fail(int err, std::string_view what) {
    return fail_os(fmt::format("{}: {}", what, std::strerror(err)), err);
}

// One answer for a wrong shape, a wrong key and a changed byte, so the caller isn't told which it
// was.
std::unexpected<Error> cannot_open() { return fail_os(std::string(kCannotOpenText), EBADMSG); }

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now so that a failing close is seen.
    int close() {
        int rc = ::close(fd_);
        // Cleared so the destructor doesn't close the number again, when another thread may
        // already have it for its own file.
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// The key file as stored. ENOENT is passed up as it is so the caller can create one.
Result<Key> read_key_file(const fs::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        int err = errno;
        if (err == ENOENT) return fail_os("", ENOENT);
        return sys_fail(err, fmt::format("couldn't read the seal key {}", path.string()));
    }
    // One byte of room beyond the key tells a long file from a whole key.
    std::array<unsigned char, kSealKeyBytes + 1> buf{};
    struct WipeBuffer {
        std::array<unsigned char, kSealKeyBytes + 1>& b;
        ~WipeBuffer() { wipe_bytes(b.data(), b.size()); }
    } wipe_buffer{buf};
    size_t got = 0;
    // A read may return less than asked, so this goes on to the end of the file or a full buffer:
    // a 32-byte file passes, a 10-byte one stops short, and a 40-byte one stops at 33 and is
    // refused below.
    while (got < buf.size()) {
        ssize_t n = ::read(fd.get(), buf.data() + got, buf.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return sys_fail(errno, fmt::format("couldn't read the seal key {}", path.string()));
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    if (got != kSealKeyBytes) {
        return fail_os(fmt::format("The seal key {} is damaged: it must hold exactly {} bytes.", path.string(),
                                   kSealKeyBytes),
                       EBADMSG);
    }
    Key key;
    std::memcpy(key.data(), buf.data(), key.size());
    return key;
}

Status write_all(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail_os(std::strerror(errno), errno);
        data += n;
        size -= static_cast<size_t>(n);
    }
    return ok();
}

// A second process must never see a half-written key, so the key is written in
// full under a private name and only then linked into place; link() fails with
// EEXIST when another process got there first, and that process's key is used.
Result<Key> create_key_file(const fs::path& path) {
    const fs::path dir = path.parent_path();
    if (auto made = create_private_folders(dir); !made) {
        return std::unexpected(
            made.error().retold(fmt::format("couldn't create the folder {}: {}", dir.string(), made.error().text)));
    }

    Key key;
    if (!fill_secure_random(key.data(), key.size())) {
        return fail_os("The system couldn't provide secure random numbers for the seal key.", EIO);
    }

    // The process id keeps two processes off the same name; threads of this one are kept apart by
    // the cache lock, which user_key holds around this call.
    const fs::path temp = dir / fmt::format("seal.key.{}.tmp", ::getpid());
    const std::string what = fmt::format("couldn't create the seal key {}", path.string());
    int raw = open_private_file(temp, O_WRONLY | O_EXCL);
    if (raw < 0 && errno == EEXIST) {
        // Left by an earlier process with the same id that died mid-way.
        ::unlink(temp.c_str());
        raw = open_private_file(temp, O_WRONLY | O_EXCL);
    }
    if (raw < 0) return sys_fail(errno, what);
    Fd fd(raw);
    auto written = write_all(fd.get(), key.data(), key.size());
    // Keeps the first failure. The sync is skipped after a failed write, but the file is closed
    // either way, and a close error counts only when nothing failed before.
    int err = 0;
    if (!written) err = written.error().kind == ErrorKind::os ? written.error().code : EIO;
    else if (::fsync(fd.get()) != 0) err = errno;
    if (fd.close() != 0 && err == 0) err = errno;
    if (err != 0) {
        ::unlink(temp.c_str());
        return sys_fail(err, what);
    }

    int linked = ::link(temp.c_str(), path.c_str());
    // Saved because unlink may change errno. Removing the temporary name leaves the file itself in
    // place under the linked one.
    int link_err = errno;
    ::unlink(temp.c_str());
    if (linked != 0) {
        // The key made here is dropped and wiped, as data may already be sealed under the other
        // one.
        if (link_err == EEXIST) return read_key_file(path);
        return sys_fail(link_err, what);
    }
    sync_folder(dir);
    return key;
}

struct KeyCache {
    std::mutex mutex;
    fs::path path;
    std::optional<Key> key;
};

KeyCache& key_cache() {
    static KeyCache cache;
    return cache;
}

// Sealing runs for every log line, so the key is read once per key path. The
// path is worked out each time so a changed XDG_CONFIG_HOME is honoured.
Result<Key> user_key(bool create) {
    const fs::path path = seal_key_path();
    if (path.empty()) return fail_os("There is no home folder to keep the seal key in.", ENOENT);
    auto& cache = key_cache();
    // Held through the file work, so two threads that find no key don't both create one.
    std::scoped_lock lock(cache.mutex);
    if (cache.key && cache.path == path) return *cache.key;
    auto key = read_key_file(path);
    // Only a missing file leads to a new key. A damaged or unreadable one is reported and left
    // alone, since replacing it would lose what was sealed under it.
    if (!key && key.error().is_os(ENOENT)) {
        // A new key could not open an old blob, so the opening side doesn't create one.
        if (!create) {
            return fail_os(fmt::format("There is no seal key at {}, so this can't be opened: it was encrypted "
                                       "for another user or machine.",
                                       path.string()),
                           ENOKEY);
        }
        key = create_key_file(path);
    }
    if (!key) return std::unexpected(key.error());
    // Reached on success alone, so a failure isn't cached and the next call tries again.
    cache.path = path;
    cache.key = *key;
    return *key;
}

std::string env_text(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

fs::path seal_key_path() {
    std::string config = env_text("XDG_CONFIG_HOME");
    if (!config.empty()) return fs::path(config) / "vantrel" / "seal.key";
    fs::path home = user_home_folder();
    if (home.empty()) return {};
    return home / ".config" / "vantrel" / "seal.key";
}

void wipe_bytes(void* data, size_t size) {
    if (data && size > 0) OPENSSL_cleanse(data, size);
}

bool fill_secure_random(void* out, size_t count) {
    auto* p = static_cast<unsigned char*>(out);
    while (count > 0) {
        // A request for 2.5 GiB goes as 1, 1 and 0.5 GiB. When a later chunk fails, the front part
        // is already filled.
        size_t n = count < kChunk ? count : kChunk;
        if (RAND_bytes(p, static_cast<int>(n)) != 1) return false;
        p += n;
        count -= n;
    }
    return true;
}

Result<std::string> protect_for_user(std::string_view plain) {
    const Key key = TRY(user_key(true));
    std::string blob(kPrefixBytes + kNonceBytes + plain.size() + kTagBytes, '\0');
    auto* out = reinterpret_cast<unsigned char*>(blob.data());
    std::memcpy(out, kBlobHeader.data(), kBlobHeader.size());
    out[kBlobHeader.size()] = static_cast<unsigned char>(kBlobFormat);
    unsigned char* nonce = out + kPrefixBytes;
    unsigned char* body = nonce + kNonceBytes;
    // The nonce is new for each blob: GCM loses its protection when one is used twice under the
    // same key. It is stored unencrypted, as opening needs it.
    if (!fill_secure_random(nonce, kNonceBytes)) {
        return fail_os("The system couldn't provide secure random numbers to encrypt with.", EIO);
    }

    const auto broken = [] { return fail_os("The data couldn't be encrypted.", EIO); };
    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return broken();
    int len = 0;
    // No nonce length is set, so kNonceBytes has to match OpenSSL's default for GCM, which is 12.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1) return broken();
    // A null output marks the input as associated data: covered by the tag, but not stored in the
    // blob.
    if (EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kSealEntropy.data()),
                          static_cast<int>(kSealEntropy.size())) != 1) {
        return broken();
    }
    const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
    size_t done = 0;
    // GCM gives as many bytes out as in, so done ends at plain.size(). An empty text skips the
    // loop and gives a blob of 37 bytes.
    while (done < plain.size()) {
        size_t n = plain.size() - done < kChunk ? plain.size() - done : kChunk;
        if (EVP_EncryptUpdate(ctx.get(), body + done, &len, in + done, static_cast<int>(n)) != 1) return broken();
        done += static_cast<size_t>(len);
    }
    // Writes no more bytes in GCM, but it completes the tag, so it must come before the tag is
    // fetched.
    if (EVP_EncryptFinal_ex(ctx.get(), body + done, &len) != 1) return broken();
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), body + plain.size()) != 1) {
        return broken();
    }
    return blob;
}

Result<std::string> unprotect_for_user(std::string_view blob) {
    const size_t overhead = kPrefixBytes + kNonceBytes + kTagBytes;
    // The size is checked first, so the format byte read is in range. This precedes the key, so
    // text that isn't a blob gets the same answer with or without a key file.
    if (blob.size() < overhead || !blob.starts_with(kBlobHeader) || blob[kBlobHeader.size()] != kBlobFormat) {
        return cannot_open();
    }
    const Key key = TRY(user_key(false));

    const auto* in = reinterpret_cast<const unsigned char*>(blob.data());
    const unsigned char* nonce = in + kPrefixBytes;
    const unsigned char* body = nonce + kNonceBytes;
    // A 42-byte blob holds 5 bytes of text, and one of 37 holds an empty text.
    const size_t body_size = blob.size() - overhead;
    std::string plain(body_size, '\0');
    // Bytes decrypted from a blob that then fails its tag check are still the
    // user's data (or close to it): nothing of them may stay behind.
    WipeOnExit wipe_plain(plain);
    auto* out = reinterpret_cast<unsigned char*>(plain.data());

    Ctx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return fail_os("The data couldn't be decrypted.", EIO);
    int len = 0;
    if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) != 1) return cannot_open();
    if (EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(kSealEntropy.data()),
                          static_cast<int>(kSealEntropy.size())) != 1) {
        return cannot_open();
    }
    size_t done = 0;
    while (done < body_size) {
        size_t n = body_size - done < kChunk ? body_size - done : kChunk;
        if (EVP_DecryptUpdate(ctx.get(), out + done, &len, body + done, static_cast<int>(n)) != 1) return cannot_open();
        done += static_cast<size_t>(len);
    }
    std::array<unsigned char, kTagBytes> tag;
    std::memcpy(tag.data(), body + body_size, kTagBytes);
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) != 1) {
        return cannot_open();
    }
    // The tag check: another key, or any changed byte, fails here.
    if (EVP_DecryptFinal_ex(ctx.get(), out + done, &len) != 1) return cannot_open();
    // The result takes the text before wipe_plain runs, so the wipe reaches only what the move
    // left in plain.
    return std::move(plain);
}

}  // namespace vantrel::platform
