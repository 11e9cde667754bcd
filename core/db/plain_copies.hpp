// The plain copies a conversion left beside the databases it encrypted: listing
// them, and sealing each once its database is encrypted and healthy. Called by
// the desktop start-up's delayed worker and the dashboard's warning.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vantrel::core {

namespace fs = std::filesystem;

struct PlainCopy {
    fs::path path;
    std::string database;   // the name of the database it was kept from
    auto operator<=>(const PlainCopy&) const = default;
};
std::vector<PlainCopy> list_plain_copies(const fs::path& data_dir);
std::vector<std::string> plain_copy_names(const fs::path& data_dir);

struct SealCopiesReport {
    size_t sealed = 0;
    std::vector<std::string> problems;   // "{copy path}: {problem}"
};
SealCopiesReport seal_plain_copies(const fs::path& data_dir, uint64_t size_limit);

}  // namespace vantrel::core
