// Request input decoding: form-encoded text, the typed form and query records,
// FormPairs, QueryMap and JSON bodies, each with the answer the server gives
// when the input can't be decoded. Route handlers call the read_* functions;
// a failure is an Error whose code is the HTTP status and whose text is the body.
#pragma once
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vantrel::app {

// A form body as its ordered (name, value) pairs; a name may repeat.
using FormPairs = std::vector<std::pair<std::string, std::string>>;
// A query string as a map; a name given again replaces the earlier value.
using QueryMap = std::map<std::string, std::string, std::less<>>;

// The most bytes of a request body the server reads.
inline constexpr size_t kRequestBodyLimit = 2'097'152;
// JSON arrays and objects nest at most this deep.
inline constexpr size_t kJsonDepthLimit = 127;

inline constexpr std::string_view kFormContentTypeText =
    "Form requests must have `Content-Type: application/x-www-form-urlencoded`";
inline constexpr std::string_view kJsonContentTypeText = "Expected request with `Content-Type: application/json`";
inline constexpr std::string_view kBodyBufferText = "Failed to buffer the request body";
inline constexpr std::string_view kFormBodyText = "Failed to deserialize form body";
inline constexpr std::string_view kQueryText = "Failed to deserialize query string";
inline constexpr std::string_view kJsonSyntaxText = "Failed to parse the request body as JSON";
inline constexpr std::string_view kJsonDataText = "Failed to deserialize the JSON body into the target type";

// application/x-www-form-urlencoded text to pairs, as the URL Standard parses it:
// "+" is a space, "%XX" a byte, invalid UTF-8 becomes U+FFFD, empty pieces are dropped.
FormPairs parse_urlencoded(std::string_view text);
// "%XX" sequences to bytes ("+" stays), invalid UTF-8 as U+FFFD: a path segment's text.
std::string percent_decode(std::string_view text);
// One value of a form or query: as percent_decode, and "+" is a space.
std::string form_value_decode(std::string_view text);
// The untyped query; an absent query is an empty map. Never fails.
QueryMap query_map(std::optional<std::string_view> query);
// The first value of that name with white space trimmed; nothing when no pair has
// the name (a later pair of the same name never counts).
std::optional<std::string> first_form_value(const FormPairs& pairs, std::string_view name);

// Field conversions; the error text is the reason a form detail names.
Result<int64_t> parse_form_int(std::string_view text);
Result<uint64_t> parse_form_uint(std::string_view text);
Result<double> parse_form_decimal(std::string_view text);

// One field of a typed record: its name, the member it fills and whether it must be given.
template <class R>
struct FormField {
    std::string_view name;
    std::variant<std::string R::*, int64_t R::*, uint64_t R::*, double R::*> member;
    bool required = false;
};

// Pairs into a record: unknown names skipped, a repeated field or a value that
// doesn't convert fails at once, then the first missing required field fails.
// The error text is the detail ("missing field `text`", "who: invalid digit found in string").
template <class R>
Result<R> decode_record(const FormPairs& pairs);

// The decoding layer. Each gives the input or the server's rejection (code = status).
Result<FormPairs> read_form_pairs(std::optional<std::string_view> content_type, std::string_view body);
template <class R>
Result<R> read_form(std::optional<std::string_view> content_type, std::string_view body);
template <class R>
Result<R> read_query(std::optional<std::string_view> query);
// Any JSON document (a repeated member keeps its last value).
Result<boost::json::value> read_json_body(std::optional<std::string_view> content_type, std::string_view body);

// The rejection of a body longer than kRequestBodyLimit, and of one that could not be received.
Error body_too_large();
Error body_unreadable(std::string_view transport_error);

bool is_form_content_type(std::optional<std::string_view> content_type);
bool is_json_content_type(std::optional<std::string_view> content_type);

// ---- The typed records of the routes that take them ----

struct LaunchAccountForm {
    std::string account;
    static constexpr auto fields() {
        return std::to_array<FormField<LaunchAccountForm>>({{"account", &LaunchAccountForm::account, true}});
    }
};
struct BookmarkTargetForm {
    int64_t location_id = 0;
    std::string mode;
    int64_t who = 0;
    static constexpr auto fields() {
        using F = BookmarkTargetForm;
        return std::to_array<FormField<F>>(
            {{"location_id", &F::location_id, true}, {"mode", &F::mode}, {"who", &F::who}});
    }
};
struct BookmarkAddForm {
    std::string name;
    int64_t pilot = 0;
    std::string system;
    static constexpr auto fields() {
        using F = BookmarkAddForm;
        return std::to_array<FormField<F>>({{"name", &F::name}, {"pilot", &F::pilot}, {"system", &F::system}});
    }
};
struct FlyAsForm {
    int64_t who = 0;
    static constexpr auto fields() { return std::to_array<FormField<FlyAsForm>>({{"who", &FlyAsForm::who}}); }
};
struct OpenOrderForm {
    std::string character;
    int64_t type_id = 0;
    std::string price;
    static constexpr auto fields() {
        using F = OpenOrderForm;
        return std::to_array<FormField<F>>(
            {{"character", &F::character}, {"type_id", &F::type_id, true}, {"price", &F::price}});
    }
};
struct LoginForm {
    std::string account;
    static constexpr auto fields() { return std::to_array<FormField<LoginForm>>({{"account", &LoginForm::account}}); }
};
struct AppSetupForm {
    std::string client_id;
    std::string contact;
    std::string callback;
    static constexpr auto fields() {
        using F = AppSetupForm;
        return std::to_array<FormField<F>>(
            {{"client_id", &F::client_id}, {"contact", &F::contact}, {"callback", &F::callback}});
    }
};
struct SharedAppForm {
    std::string contact;
    static constexpr auto fields() {
        return std::to_array<FormField<SharedAppForm>>({{"contact", &SharedAppForm::contact}});
    }
};
struct PilotAccessForm {
    int64_t id = 0;
    std::string action;
    std::string role;
    std::string account;
    static constexpr auto fields() {
        using F = PilotAccessForm;
        return std::to_array<FormField<F>>(
            {{"id", &F::id}, {"action", &F::action}, {"role", &F::role}, {"account", &F::account}});
    }
};
struct BackupForm {
    std::string action;
    std::string file;
    std::string password;
    std::string again;
    static constexpr auto fields() {
        using F = BackupForm;
        return std::to_array<FormField<F>>(
            {{"action", &F::action}, {"file", &F::file}, {"password", &F::password}, {"again", &F::again}});
    }
};
struct UpdateCheckingForm {
    std::string on;
    static constexpr auto fields() {
        return std::to_array<FormField<UpdateCheckingForm>>({{"on", &UpdateCheckingForm::on}});
    }
};
struct RescanForm {
    std::string tab;
    static constexpr auto fields() { return std::to_array<FormField<RescanForm>>({{"tab", &RescanForm::tab}}); }
};
struct CopyForm {
    std::string text;
    static constexpr auto fields() { return std::to_array<FormField<CopyForm>>({{"text", &CopyForm::text, true}}); }
};
struct FlipOrderForm {
    int64_t type_id = 0;
    double price = 0.0;
    std::string character;
    int64_t order_id = 0;
    static constexpr auto fields() {
        using F = FlipOrderForm;
        return std::to_array<FormField<F>>(
            {{"type_id", &F::type_id}, {"price", &F::price}, {"character", &F::character}, {"order_id", &F::order_id}});
    }
};
struct FlipHubForm {
    std::string tab;
    int64_t station_id = 0;
    static constexpr auto fields() {
        using F = FlipHubForm;
        return std::to_array<FormField<F>>({{"tab", &F::tab}, {"station_id", &F::station_id, true}});
    }
};
struct FlipFeesForm {
    std::string tab;
    std::string broker;
    std::string tax;
    static constexpr auto fields() {
        using F = FlipFeesForm;
        return std::to_array<FormField<F>>({{"tab", &F::tab}, {"broker", &F::broker}, {"tax", &F::tax}});
    }
};
struct StapleForm {
    int64_t type_id = 0;
    std::string item;
    std::string name;
    static constexpr auto fields() {
        using F = StapleForm;
        return std::to_array<FormField<F>>({{"type_id", &F::type_id}, {"item", &F::item}, {"name", &F::name}});
    }
};
struct TicketActionForm {
    std::string action;
    static constexpr auto fields() {
        return std::to_array<FormField<TicketActionForm>>({{"action", &TicketActionForm::action, true}});
    }
};
struct PreviewFocusForm {
    std::string name;
    static constexpr auto fields() {
        return std::to_array<FormField<PreviewFocusForm>>({{"name", &PreviewFocusForm::name, true}});
    }
};
struct PreviewShowForm {
    std::string key;
    std::string show;
    static constexpr auto fields() {
        using F = PreviewShowForm;
        return std::to_array<FormField<F>>({{"key", &F::key, true}, {"show", &F::show}});
    }
};
struct PreviewOrderForm {
    std::string names;
    static constexpr auto fields() {
        return std::to_array<FormField<PreviewOrderForm>>({{"names", &PreviewOrderForm::names}});
    }
};
struct PreviewArrangeForm {
    uint64_t monitor = 0;
    static constexpr auto fields() {
        return std::to_array<FormField<PreviewArrangeForm>>({{"monitor", &PreviewArrangeForm::monitor, true}});
    }
};
struct LibraryMarkForm {
    std::string title;
    std::string mark;
    std::string note;
    static constexpr auto fields() {
        using F = LibraryMarkForm;
        return std::to_array<FormField<F>>({{"title", &F::title, true}, {"mark", &F::mark}, {"note", &F::note}});
    }
};
struct MailSendForm {
    int64_t from = 0;
    std::string to;
    std::string subject;
    std::string body;
    double approved_cost = 0.0;
    static constexpr auto fields() {
        using F = MailSendForm;
        return std::to_array<FormField<F>>({{"from", &F::from, true},
                                            {"to", &F::to},
                                            {"subject", &F::subject},
                                            {"body", &F::body},
                                            {"approved_cost", &F::approved_cost}});
    }
};
struct NeverMarkForm {
    int64_t id = 0;
    std::string on;
    static constexpr auto fields() {
        using F = NeverMarkForm;
        return std::to_array<FormField<F>>({{"id", &F::id, true}, {"on", &F::on}});
    }
};
struct SigsForm {
    int64_t system = 0;
    std::string text;
    std::string action;
    std::string sig_id;
    std::string code;
    static constexpr auto fields() {
        using F = SigsForm;
        return std::to_array<FormField<F>>({{"system", &F::system, true},
                                            {"text", &F::text},
                                            {"action", &F::action},
                                            {"sig_id", &F::sig_id},
                                            {"code", &F::code}});
    }
};
struct LinkForm {
    int64_t a = 0;
    int64_t b = 0;
    std::string action;
    int64_t system = 0;
    std::string sig_id;
    static constexpr auto fields() {
        using F = LinkForm;
        return std::to_array<FormField<F>>({{"a", &F::a, true},
                                            {"b", &F::b, true},
                                            {"action", &F::action},
                                            {"system", &F::system},
                                            {"sig_id", &F::sig_id}});
    }
};
struct ChainForm {
    int64_t root = 0;
    int64_t system = 0;
    std::string action;
    static constexpr auto fields() {
        using F = ChainForm;
        return std::to_array<FormField<F>>({{"root", &F::root, true}, {"system", &F::system}, {"action", &F::action}});
    }
};
struct ScannerForm {
    int64_t system = 0;
    int64_t on = 0;
    static constexpr auto fields() {
        using F = ScannerForm;
        return std::to_array<FormField<F>>({{"system", &F::system, true}, {"on", &F::on, true}});
    }
};
struct MapImportForm {
    std::string text;
    static constexpr auto fields() { return std::to_array<FormField<MapImportForm>>({{"text", &MapImportForm::text}}); }
};
struct DscanForm {
    int64_t system = 0;
    std::string text;
    static constexpr auto fields() {
        using F = DscanForm;
        return std::to_array<FormField<F>>({{"system", &F::system, true}, {"text", &F::text}});
    }
};
struct FitCalcForm {
    std::string eft;
    std::string pilot;
    std::string activity;
    std::string max_each;
    std::string budget;
    static constexpr auto fields() {
        using F = FitCalcForm;
        return std::to_array<FormField<F>>({{"eft", &F::eft},
                                            {"pilot", &F::pilot},
                                            {"activity", &F::activity},
                                            {"max_each", &F::max_each},
                                            {"budget", &F::budget}});
    }
};
// The query of GET /snap/fresh.
struct SnapFreshQuery {
    std::string key;
    double built = 0.0;
    std::string data;
    std::string shown;
    static constexpr auto fields() {
        using F = SnapFreshQuery;
        return std::to_array<FormField<F>>(
            {{"key", &F::key, true}, {"built", &F::built}, {"data", &F::data}, {"shown", &F::shown}});
    }
};

// The body of POST /hotkey: {"command": "..."} or ["..."].
struct HotkeyBody {
    std::string command;
};
Result<HotkeyBody> read_hotkey_body(std::optional<std::string_view> content_type, std::string_view body);

// ---- template definitions ----

namespace form_detail {

// One field by its index in R::fields(): only the member kind the field has is
// compiled, so a record of numbers alone never meets the text branch.
template <class R, size_t I>
Status set_field(R& rec, const std::string& name, const std::string& value) {
    constexpr auto member = std::get<R::fields()[I].member.index()>(R::fields()[I].member);
    using M = std::remove_reference_t<decltype(rec.*member)>;
    if constexpr (std::is_same_v<M, std::string>) {
        rec.*member = value;
    } else {
        Result<M> v = [&] {
            if constexpr (std::is_same_v<M, int64_t>) return parse_form_int(value);
            else if constexpr (std::is_same_v<M, uint64_t>) return parse_form_uint(value);
            else return parse_form_decimal(value);
        }();
        if (!v) return fail(name + ": " + v.error().text);
        rec.*member = *v;
    }
    return ok();
}

template <class R, size_t... I>
Status set_field_at(R& rec, size_t i, const std::string& name, const std::string& value, std::index_sequence<I...>) {
    using Setter = Status (*)(R&, const std::string&, const std::string&);
    static constexpr Setter setters[] = {&set_field<R, I>...};
    return setters[i](rec, name, value);
}

}  // namespace form_detail

template <class R>
Result<R> decode_record(const FormPairs& pairs) {
    R rec{};
    constexpr auto fields = R::fields();
    std::array<bool, fields.size()> given{};
    for (const auto& pair : pairs) {
        const std::string& name = pair.first;
        const std::string& value = pair.second;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name != name) continue;
            if (given[i]) return fail("duplicate field `" + name + "`");
            Status converted =
                form_detail::set_field_at(rec, i, name, value, std::make_index_sequence<fields.size()>{});
            if (!converted) return std::unexpected(std::move(converted.error()));
            given[i] = true;
            break;
        }
    }
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].required && !given[i]) return fail("missing field `" + std::string(fields[i].name) + "`");
    return rec;
}

template <class R>
Result<R> read_form(std::optional<std::string_view> content_type, std::string_view body) {
    FormPairs pairs = TRY(read_form_pairs(content_type, body));
    auto rec = decode_record<R>(pairs);
    if (!rec) return fail_http(std::string(kFormBodyText) + ": " + rec.error().text, 422);
    return rec;
}

template <class R>
Result<R> read_query(std::optional<std::string_view> query) {
    auto rec = decode_record<R>(query ? parse_urlencoded(*query) : FormPairs{});
    if (!rec) return fail_http(std::string(kQueryText) + ": " + rec.error().text, 400);
    return rec;
}

}  // namespace vantrel::app
