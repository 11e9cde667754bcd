/*
 * Opens a zip through libzip and turns a member's bytes into checked lines and then JSON values.
 * The path runs from ZipArchive::open to ZipLineReader::open, whose next() refills a fixed buffer
 * through fill() and hands out one line per call, and read_zip_jsonl parses those lines. A reader
 * works on its archive's handle, so the archive has to stay open for as long as the reader is
 * read.
 */
#include "core/sde/sde_zip.hpp"

#include <fmt/format.h>
#include <zip.h>

#include <boost/json/parser.hpp>

#include <cstring>

namespace vantrel::core {

namespace json = boost::json;

namespace {

constexpr size_t kReadBuffer = 8192;

// zip_open leaves no archive to ask on failure, just a code, so a temporary error object turns it
// into text. The text is copied before zip_error_fini, because the string belongs to that object.
std::string zip_open_message(int code) {
    zip_error_t err;
    zip_error_init_with_code(&err, code);
    std::string text = zip_error_strerror(&err);
    zip_error_fini(&err);
    return text;
}

// Most lines are plain ASCII: a word-at-a-time look settles those before the
// full check.
bool line_is_valid_utf8(std::string_view line) {
    const char* p = line.data();
    const char* end = p + line.size();
    // Collects the bits of the whole line. A UTF-8 byte outside ASCII has its top bit set, so one
    // mask at the end tells whether there was such a byte. An 11-byte line takes one word and then
    // three single bytes, which land under the mask's lowest 0x80.
    uint64_t high = 0;
    for (; end - p >= 8; p += 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; p < end; ++p) high |= static_cast<unsigned char>(*p);
    if (!(high & 0x8080808080808080ull)) return true;
    return is_valid_utf8(line);
}

}  // namespace

ZipArchive& ZipArchive::operator=(ZipArchive&& o) noexcept {
    if (this != &o) {
        if (za_) zip_discard(za_);
        za_ = std::exchange(o.za_, nullptr);
    }
    return *this;
}

ZipArchive::~ZipArchive() {
    if (za_) zip_discard(za_);
}

Result<ZipArchive> ZipArchive::open(const std::filesystem::path& file) {
    int code = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &code);
    if (!za) return fail(zip_open_message(code));
    return ZipArchive(za);
}

ZipLineReader::ZipLineReader(zip_file_t* zf) : zf_(zf), buf_(kReadBuffer) {}

ZipLineReader::ZipLineReader(ZipLineReader&& o) noexcept
    : zf_(std::exchange(o.zf_, nullptr)),
      buf_(std::move(o.buf_)),
      pos_(o.pos_),
      end_(o.end_),
      eof_(o.eof_),
      line_no_(o.line_no_) {}

ZipLineReader::~ZipLineReader() {
    if (zf_) zip_fclose(zf_);
}

Result<ZipLineReader> ZipLineReader::open(ZipArchive& zip, std::string_view member) {
    // libzip wants a terminated name, which a string_view doesn't promise.
    std::string name(member);
    zip_file_t* zf = zip_fopen(zip.get(), name.c_str(), 0);
    if (!zf) {
        zip_error_t* err = zip_get_error(zip.get());
        Error e{zip_error_strerror(err)};
        zip_error_clear(zip.get());
        return std::unexpected(std::move(e));
    }
    return ZipLineReader(zf);
}

// Overwrites the buffer from its start, so it may run only when pos_ has reached end_. A read of 0
// bytes marks the end of the member.
Status ZipLineReader::fill() {
    zip_int64_t n = zip_fread(zf_, buf_.data(), buf_.size());
    if (n < 0) {
        zip_error_t* err = zip_file_get_error(zf_);
        return fail(zip_error_strerror(err));
    }
    pos_ = 0;
    end_ = static_cast<size_t>(n);
    if (n == 0) eof_ = true;
    return ok();
}

// Appends pieces until a line feed turns up, so a line may be longer than the buffer: "ab" at the
// end of one fill and "c\r\n" at the start of the next give "abc". The carriage return is looked
// for in the joined line, since it too can be the last byte of a fill.
Result<bool> ZipLineReader::next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (pos_ == end_) {
            if (eof_) break;
            TRY_VOID(fill());
            if (eof_) break;
        }
        const char* start = buf_.data() + pos_;
        const void* lf = std::memchr(start, '\n', end_ - pos_);
        if (lf) {
            size_t len = static_cast<const char*>(lf) - start;
            line.append(start, len);
            pos_ += len + 1;
            any = true;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            break;
        }
        line.append(start, end_ - pos_);
        pos_ = end_;
        // Tells a last line without a line feed, which is still returned, from the end of the
        // member.
        any = true;
    }
    if (!any) return false;
    // Counted before the UTF-8 check, so that an error names the line that failed.
    ++line_no_;
    if (!line_is_valid_utf8(line)) return fail("stream did not contain valid UTF-8");
    return true;
}

Result<std::vector<json::value>> read_zip_jsonl(ZipArchive& zip, std::string_view member) {
    auto opened = ZipLineReader::open(zip, member);
    if (!opened) return std::unexpected(member_error(member, opened.error().text));
    ZipLineReader& reader = *opened;
    std::vector<json::value> values;
    json::parser parser;
    std::string line;
    for (;;) {
        auto more = reader.next(line);
        if (!more) return std::unexpected(member_error(member, reader.line_number(), more.error().text));
        if (!*more) break;
        if (is_json_blank(line)) continue;
        parser.reset();
        boost::system::error_code ec;
        parser.write(line.data(), line.size(), ec);
        if (ec) return std::unexpected(member_error(member, reader.line_number(), ec.message()));
        values.push_back(parser.release());
    }
    return values;
}

bool is_json_blank(std::string_view text) {
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    return true;
}

Error member_error(std::string_view member, int64_t line, std::string_view message) {
    return Error{fmt::format("{}: line {}: {}", member, line, message)};
}

Error member_error(std::string_view member, std::string_view message) {
    return Error{fmt::format("{}: {}", member, message)};
}

}  // namespace vantrel::core
