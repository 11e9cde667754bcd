// Form bodies, typed form records and JSON bodies as a client may send them.
// The first byte picks the Content-Type header; the rest is the body.
#include "app/pagekit/forms.hpp"
#include "base/utf8.hpp"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace vantrel;
using namespace vantrel::app;

namespace {

constexpr std::string_view kTypes[] = {
    "application/x-www-form-urlencoded",
    "application/x-www-form-urlencoded; charset=UTF-8",
    "application/json",
    "application/vnd.api+json; charset=utf-8",
    "text/plain",
    "application/json\x01",
};

// Aborts in release builds too, where assert may be compiled out.
void check(bool ok) {
    if (!ok) std::abort();
}

// The integer reader must agree with std::from_chars wherever both apply.
void compare_integer(std::string_view s) {
    auto ours = parse_form_int(s);
    // std::from_chars takes no leading plus and no empty text, so the two can't be compared there;
    // the form reader has already run on the input by then.
    if (s.empty() || s[0] == '+') return;
    int64_t theirs = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), theirs);
    // std::from_chars stops at the first character it can't use and still reports success, so
    // "12x" counts as a number only if `end` is ignored. Overflow shows in `ec`.
    const bool whole = ec == std::errc{} && end == s.data() + s.size();
    check(ours.has_value() == whole);
    if (whole) check(*ours == theirs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Without a first byte there is no type to pick, and size - 1 would wrap.
    if (size == 0) return 0;
    std::optional<std::string_view> type;
    // Eight remainders share six entries: byte 10 gives 2, "application/json", while 6 and 7 leave
    // `type` empty, which stands for a request without the header.
    if (data[0] % 8 < std::size(kTypes)) type = kTypes[data[0] % 8];
    const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);

    for (const auto& [name, value] : parse_urlencoded(body)) {
        check(is_valid_utf8(name) && is_valid_utf8(value));
        // A raw "&" separates pairs, so a name can hold one only if the body had it
        // percent-encoded.
        check(name.find('&') == std::string::npos || body.find("%26") != std::string_view::npos);
        compare_integer(value);
        (void)parse_form_uint(value);
        (void)parse_form_decimal(value);
    }
    (void)read_form_pairs(type, body);
    (void)read_form<CopyForm>(type, body);
    (void)read_form<MailSendForm>(type, body);
    (void)read_form<LinkForm>(type, body);
    (void)read_form<PreviewArrangeForm>(type, body);
    (void)read_form<FlipOrderForm>(type, body);
    // A refused record may carry only these two statuses. The calls whose results are dropped just
    // have to return without a crash or sanitizer report.
    if (auto rec = read_form<FlyAsForm>(type, body); !rec)
        check(rec.error().is_http(415) || rec.error().is_http(422));
    (void)read_json_body(type, body);
    (void)read_hotkey_body(type, body);
    (void)is_json_content_type(body);
    (void)is_form_content_type(body);
    return 0;
}
