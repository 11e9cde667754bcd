// Reading the SDE zip: the archive itself, one member line by line through an
// 8 KiB buffer (UTF-8 checked), whole JSONL members as parsed values, and the
// white-space rules the importers share. Used by the SDE importers and the update.
#pragma once
#include "base/result.hpp"
#include "base/utf8.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct zip zip_t;
typedef struct zip_file zip_file_t;

namespace vantrel::core {

// An opened zip archive, read only; closed when it goes out of scope.
class ZipArchive {
public:
    ZipArchive() = default;
    ZipArchive(ZipArchive&& o) noexcept : za_(std::exchange(o.za_, nullptr)) {}
    ZipArchive& operator=(ZipArchive&& o) noexcept;
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;
    ~ZipArchive();

    // Fails with the zip library's (or the file system's) message.
    static Result<ZipArchive> open(const std::filesystem::path& file);

    zip_t* get() const { return za_; }

private:
    explicit ZipArchive(zip_t* za) : za_(za) {}
    zip_t* za_ = nullptr;
};

// One member, read line by line. A line ends at a line feed; the line feed and a
// carriage return before it are not part of the line. Errors carry no member name.
class ZipLineReader {
public:
    ZipLineReader(ZipLineReader&& o) noexcept;
    ZipLineReader& operator=(ZipLineReader&&) = delete;
    ZipLineReader(const ZipLineReader&) = delete;
    ~ZipLineReader();

    // The member by its exact name; fails with the zip library's message.
    static Result<ZipLineReader> open(ZipArchive& zip, std::string_view member);

    // The next line into `line`: true, or false at the end of the member. A line
    // that is not valid UTF-8, or a failed read, is an error.
    Result<bool> next(std::string& line);
    // 1-based number of the line `next` gave last.
    int64_t line_number() const { return line_no_; }

private:
    explicit ZipLineReader(zip_file_t* zf);
    Status fill();

    zip_file_t* zf_ = nullptr;
    std::vector<char> buf_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    int64_t line_no_ = 0;
};

// Every non-blank line of a member parsed as one JSON value, in line order. Errors
// read "<member>: <message>" (the zip library's, the reader's or the parser's).
Result<std::vector<boost::json::value>> read_zip_jsonl(ZipArchive& zip, std::string_view member);

// Calls f(line) for every line of a member that is not blank after trimming;
// f returns Status, and its error text is prefixed like the reader's.
template <class F>
Status for_each_zip_line(ZipArchive& zip, std::string_view member, F&& f);

// JSON's white space only: space, tab, line feed, carriage return.
bool is_json_blank(std::string_view text);

// "<member>: line <n>: <message>", the form every member error takes.
Error member_error(std::string_view member, int64_t line, std::string_view message);
Error member_error(std::string_view member, std::string_view message);

template <class F>
Status for_each_zip_line(ZipArchive& zip, std::string_view member, F&& f) {
    auto opened = ZipLineReader::open(zip, member);
    if (!opened) return std::unexpected(member_error(member, opened.error().text));
    ZipLineReader& reader = *opened;
    std::string line;
    for (;;) {
        auto more = reader.next(line);
        if (!more) return std::unexpected(member_error(member, reader.line_number(), more.error().text));
        if (!*more) return ok();
        if (trim_white_space(line).empty()) continue;
        Status done = f(std::string_view(line));
        if (!done) return std::unexpected(member_error(member, reader.line_number(), done.error().text));
    }
}

}  // namespace vantrel::core
