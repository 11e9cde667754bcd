// Sealing for the current user: sealed files (the blob itself, recognised by its
// header, written with write_file_atomic) and sealed texts ("dpapi:" + Base64),
// secure random bytes, and sealing old plain files. Builds on file_io alone.
#pragma once
#include "base/result.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::core {

namespace fs = std::filesystem;

// The first 8 bytes of every sealed blob.
inline constexpr std::string_view kSealHeader{"\x01\x00\x00\x00\xD0\x8C\x9D\xDF", 8};
inline constexpr std::string_view kSealedTextPrefix = "dpapi:";

inline constexpr std::string_view kRandomFailedText = "Windows couldn't provide secure random numbers.";
inline constexpr std::string_view kLoginRandomFailedText =
    "Windows couldn't provide secure random numbers for the login. Try again.";
inline constexpr std::string_view kReadBackMismatchText = "the encrypted copy didn't read back the same";
inline constexpr std::string_view kPlainTokenWarning =
    "A saved token is not encrypted; it will be sealed on the next save.";

// The sealer behind dpapi_protect / dpapi_unprotect; tests may swap in a double.
class Sealer {
public:
    virtual ~Sealer() = default;
    virtual Result<std::string> protect(std::string_view plain) = 0;
    virtual Result<std::string> unprotect(std::string_view blob) = 0;
};
// Replaces the process's sealer (nullptr restores the real one). Returns the previous one.
std::shared_ptr<Sealer> set_sealer(std::shared_ptr<Sealer> sealer);

Result<std::string> dpapi_protect(std::string_view plain);
Result<std::string> dpapi_unprotect(std::string_view blob);
bool is_sealed_file(std::string_view bytes);

std::string base64_encode(std::string_view bytes);
Result<std::string> base64_decode(std::string_view text);

Result<std::string> seal_text(std::string_view text);
Result<std::string> unseal_text(std::string_view stored);

Result<std::string> read_sealed_file(const fs::path& path);
Result<std::string> read_sealed_file_strict(const fs::path& path);
Status write_sealed_file(const fs::path& path, std::string_view bytes);

Result<std::string> random_bytes(size_t count);
Result<std::string> secure_random_bytes(size_t count);

Result<bool> seal_file_in_place(const fs::path& path);

struct SealHomeReport {
    size_t sealed = 0;
    std::vector<std::string> problems;   // "{path}: {error}"
};
SealHomeReport seal_home_files(const fs::path& home);
void walk_files(const fs::path& dir, std::vector<fs::path>& out);

}  // namespace vantrel::core
