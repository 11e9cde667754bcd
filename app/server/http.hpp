// The request and response every dashboard handler sees, independent of the
// HTTP library underneath. The server (app/server) fills a Request from the wire,
// the router (app/router) adds the path parameters, and handlers answer a Response.
#pragma once
#include "base/ascii.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel::app {

// Header fields in the order received. Names compare without regard to ASCII case;
// values are kept byte for byte (they may hold anything the peer sent).
class Headers {
public:
    using Field = std::pair<std::string, std::string>;

    // The first value of the name, or nothing.
    std::optional<std::string_view> get(std::string_view name) const;
    bool has(std::string_view name) const { return get(name).has_value(); }
    // How many fields carry the name.
    std::size_t count(std::string_view name) const;

    // Replaces every field of the name with one field holding the value.
    void set(std::string_view name, std::string_view value);
    // Adds one more field of the name (Set-Cookie may appear more than once).
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);

    const std::vector<Field>& fields() const { return fields_; }
    bool empty() const { return fields_.empty(); }

private:
    std::vector<Field> fields_;
};

// A value of a header counts only when all of it is visible ASCII (32 to 126, and tab).
bool is_visible_ascii(std::string_view text);

struct PathParam {
    std::string name;
    std::string value;   // the raw path segment, not percent-decoded
};

struct Request {
    std::string method;    // "GET", "POST", "HEAD", ... as sent
    std::string target;    // path and query exactly as sent
    std::string path;      // target before the first '?'
    std::optional<std::string> query;   // text after the first '?', when there is one
    Headers headers;
    std::string body;
    std::vector<PathParam> params;      // filled by the router for patterns with {name}

    // Splits a request target into path and query.
    static Request make(std::string method, std::string target);

    // The value of a path parameter captured by the route pattern.
    std::optional<std::string_view> param(std::string_view name) const;
    // A parameter declared "{name:i64}" is already known to parse; this reads it.
    std::optional<std::int64_t> param_i64(std::string_view name) const;
};

struct Response {
    unsigned status = 200;
    Headers headers;
    std::string body;

    std::optional<std::string_view> content_type() const { return headers.get("content-type"); }
};

inline constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";
inline constexpr std::string_view kTextHtml = "text/html; charset=utf-8";
inline constexpr std::string_view kApplicationJson = "application/json";

// Small builders for the common answers.
Response text_response(unsigned status, std::string_view content_type, std::string body);
Response plain_text(unsigned status, std::string body);       // text/plain; charset=utf-8
Response html_response(std::string body, unsigned status = 200);
Response empty_response(unsigned status);                      // no body, no content type

}  // namespace vantrel::app
