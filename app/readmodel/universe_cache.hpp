// Values derived from universe.db, each kept for the file's path and last-write
// time and rebuilt only when the file changes: the systems table, the route
// graph and the market catalogue keep theirs here. No universe.db gives nothing
// and makes no file.
#pragma once
#include "core/sde/sde_lookups.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vantrel::app {

template <class T>
struct FileCache {
    std::mutex mutex;
    std::shared_ptr<const T> value;
    std::filesystem::path path;
    std::filesystem::file_time_type modified;
};

// universe.db's path and last-write time this moment; nothing when the file
// can't be examined.
std::optional<std::pair<std::filesystem::path, std::filesystem::file_time_type>> universe_file_version();

// The cached value, or build(db) on a miss. The mutex is held through a load, so
// callers that miss together wait for one load instead of each reading the file.
// Nothing when the file's time can't be read or it can't be opened; a failed
// load leaves the older value in place.
template <class T, class Build>
std::shared_ptr<const T> cached_for_file(FileCache<T>& cache, Build&& build) {
    auto version = universe_file_version();
    if (!version) return nullptr;
    std::scoped_lock lock(cache.mutex);
    if (cache.value && cache.modified == version->second && cache.path == version->first) return cache.value;
    auto db = core::universe_db_connect();   // never creates the file
    if (!db) return nullptr;
    cache.value = std::make_shared<const T>(build(*db));
    cache.path = std::move(version->first);
    cache.modified = version->second;
    return cache.value;
}

}  // namespace vantrel::app
