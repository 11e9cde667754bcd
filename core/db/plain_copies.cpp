/*
 * Finds the plain copies lying beside converted databases and seals each one whose database can
 * stand without it. The listing goes by name and then by file header, so a copy that is no longer
 * plain drops out of later runs. Sealing works through that listing and gathers problems as text,
 * so one bad copy doesn't stop the rest.
 */
#include "core/db/plain_copies.hpp"

#include "base/utf8.hpp"
#include "core/db/db.hpp"
#include "core/db/dbcrypt.hpp"
#include "core/storage/seal.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <system_error>

namespace vantrel::core {

std::vector<PlainCopy> list_plain_copies(const fs::path& data_dir) {
    std::vector<PlainCopy> copies;
    std::error_code ec;
    // Only the folder itself is walked, not its subfolders; a read error ends the walk and keeps
    // what was found so far.
    for (auto it = fs::directory_iterator(data_dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string file_name = it->path().filename().string();
        if (!is_valid_utf8(file_name)) continue;
        for (std::string_view db_name : kConvertibleNames) {
            if (!is_plain_copy_name(file_name, db_name)) continue;
            if (is_plain_sqlite(it->path())) copies.push_back({it->path(), std::string(db_name)});
            // The first database whose name fits settles the file, plain or not, so it is listed
            // at most once.
            break;
        }
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::vector<std::string> plain_copy_names(const fs::path& data_dir) {
    std::vector<std::string> names;
    for (const auto& copy : list_plain_copies(data_dir)) names.push_back(copy.path.filename().string());
    return names;
}

SealCopiesReport seal_plain_copies(const fs::path& data_dir, uint64_t size_limit) {
    SealCopiesReport report;
    for (const auto& copy : list_plain_copies(data_dir)) {
        const fs::path db_file = data_dir / copy.database;
        auto problem = [&]() -> std::optional<std::string> {
            std::error_code ec;
            // The first test is needed because a missing database also answers "not plain", and
            // would otherwise pass for an encrypted one.
            if (!fs::is_regular_file(db_file, ec) || is_plain_sqlite(db_file))
                return "its database isn't encrypted yet";
            {
                auto db = open_connection(db_file);
                if (!db) return "its database can't be checked: " + db.error().text;
                db->busy_timeout(30'000);
                auto check = db->query_text("PRAGMA quick_check(1)");
                if (!check) return "its database can't be checked: " + check.error().text;
                // A healthy database answers the single row "ok"; no row at all counts as damage.
                if (check->value_or("") != "ok") return "its database is damaged: " + check->value_or("");
            }
            auto size = fs::file_size(copy.path, ec);
            if (ec) return ec.message();
            // A copy of exactly the limit still passes. The size is rounded down: 300,000,000
            // bytes reads as 286 MB.
            if (size > size_limit) return fmt::format("too big ({} MB)", size / 1'048'576);
            auto sealed = seal_file_in_place(copy.path);
            if (!sealed) return sealed.error().text;
            if (*sealed) ++report.sealed;
            return std::nullopt;
        }();
        if (problem) report.problems.push_back(fmt::format("{}: {}", copy.path.string(), *problem));
    }
    return report;
}

}  // namespace vantrel::core
