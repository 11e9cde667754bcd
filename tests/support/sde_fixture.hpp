// Small SDE zips built in code for the import, build and update tests: every
// member the import reads is there (empty unless a test fills it), so each test
// writes only the lines its rule needs. Also the zip writer the benchmark uses.
#pragma once
#include "base/result.hpp"

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::test {

namespace fs = std::filesystem;

// Every member the static-data import reads, in the order it reads them.
const std::vector<std::string>& sde_member_names();

class SdeZip {
public:
    SdeZip();  // every member present and empty

    // Replaces a member's content with these lines, each ended by a line feed.
    SdeZip& lines(std::string_view member, std::initializer_list<std::string_view> lines);
    SdeZip& lines(std::string_view member, const std::vector<std::string>& lines);
    // Replaces a member's content byte for byte.
    SdeZip& raw(std::string_view member, std::string content);
    // Appends one line (with its line feed) to a member.
    SdeZip& add(std::string_view member, std::string_view line);
    SdeZip& without(std::string_view member);

    // Writes the zip (deflate); fails with libzip's message.
    Status write(const fs::path& file) const;

    const std::map<std::string, std::string, std::less<>>& members() const { return members_; }

private:
    std::map<std::string, std::string, std::less<>> members_;
};

// A small but complete SDE: a line or a few in every member, so that an import
// of it fills every table of universe.db (build 3044337, released 2025-06-12).
SdeZip small_sde();

// A zip from member names and the files that hold their content, compressed
// with deflate at `level` (1 is fastest); libzip reads each file at close, so
// none has to be held in memory.
Status write_zip_from_files(const fs::path& file, const std::vector<std::pair<std::string, fs::path>>& members,
                            int level = 6);

}  // namespace vantrel::test
