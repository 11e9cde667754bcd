// Errors as values: every operation that can fail returns Result<T>.
// Error carries the sentence a user may see and, when there is one, a code
// together with the kind of code it is. TRY() hands an error up to the caller;
// MUST() unwraps a call that cannot fail and ends the program loudly when it does.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string>
#include <utility>

namespace vantrel {

// Which number space an Error's code belongs to: errno 23 is not SQLite's 23,
// so a code is only ever read together with its kind.
enum class ErrorKind : std::uint8_t { none, os, sqlite, http, curl, ours };

struct Error {
    std::string text;                  // the sentence a user may see, exactly as the product says it
    ErrorKind kind = ErrorKind::none;  // none: there is no code
    int code = 0;

    static Error os(std::string t, int err) { return {std::move(t), ErrorKind::os, err}; }
    static Error sqlite(std::string t, int rc) { return {std::move(t), ErrorKind::sqlite, rc}; }
    static Error http(std::string t, int status) { return {std::move(t), ErrorKind::http, status}; }
    static Error curl(std::string t, int c) { return {std::move(t), ErrorKind::curl, c}; }
    static Error ours(std::string t, int c) { return {std::move(t), ErrorKind::ours, c}; }

    bool is_os(int err) const { return kind == ErrorKind::os && code == err; }
    // Compares the primary code, so an extended code such as SQLITE_BUSY_SNAPSHOT is a SQLITE_BUSY.
    bool is_sqlite(int rc) const { return kind == ErrorKind::sqlite && (code & 0xFF) == rc; }
    bool is_http(int status) const { return kind == ErrorKind::http && code == status; }
    bool is_curl(int c) const { return kind == ErrorKind::curl && code == c; }
    bool is_ours(int c) const { return kind == ErrorKind::ours && code == c; }

    // The same kind and code under another sentence, for a caller that adds context.
    Error retold(std::string t) const { return {std::move(t), kind, code}; }
};

// std::expected that may not be dropped unread: a caller that means to ignore
// an error says so with (void).
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
public:
    using Base = std::expected<T, Error>;
    using Base::Base;
    using Base::operator=;
    Result(Base b) : Base(std::move(b)) {}
};

using Status = Result<void>;

// fail(text) has no code; the others say which kind their code is.
inline std::unexpected<Error> fail(std::string text) { return std::unexpected(Error{std::move(text)}); }
inline std::unexpected<Error> fail_os(std::string text, int err) {
    return std::unexpected(Error::os(std::move(text), err));
}
inline std::unexpected<Error> fail_sqlite(std::string text, int rc) {
    return std::unexpected(Error::sqlite(std::move(text), rc));
}
inline std::unexpected<Error> fail_http(std::string text, int status) {
    return std::unexpected(Error::http(std::move(text), status));
}
inline std::unexpected<Error> fail_curl(std::string text, int c) {
    return std::unexpected(Error::curl(std::move(text), c));
}
// Codes the product defines itself, such as an exit status or a send that was refused.
inline std::unexpected<Error> fail_ours(std::string text, int c) {
    return std::unexpected(Error::ours(std::move(text), c));
}

inline Status ok() { return {}; }

}  // namespace vantrel

#define TRY(expr)                                                        \
    ({                                                                   \
        auto&& _try_r = (expr);                                          \
        if (!_try_r) return std::unexpected(std::move(_try_r.error()));  \
        std::move(*_try_r);                                              \
    })

// For Result<void> expressions, where there is no value to take.
#define TRY_VOID(expr)                                                   \
    do {                                                                 \
        auto&& _try_r = (expr);                                          \
        if (!_try_r) return std::unexpected(std::move(_try_r.error()));  \
    } while (0)

namespace vantrel::detail {
[[noreturn]] inline void must_failed(const char* expr, const Error& e, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: %s failed: %s\n", file, line, expr, e.text.c_str());
    std::abort();
}
template <class T>
T must_take(std::expected<T, Error>& r) { return std::move(*r); }
inline void must_take(std::expected<void, Error>&) {}
}  // namespace vantrel::detail

// For calls that cannot fail unless the program itself is wrong.
#define MUST(expr)                                                                          \
    ({                                                                                      \
        auto&& _must_r = (expr);                                                            \
        if (!_must_r) ::vantrel::detail::must_failed(#expr, _must_r.error(), __FILE__, __LINE__); \
        ::vantrel::detail::must_take(_must_r);                                               \
    })
