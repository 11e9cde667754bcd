// Errors as values: every operation that can fail returns Result<T>.
// Error carries the sentence a user may see and, when there is one, a status,
// errno or SQLite code. TRY() hands an error up to the caller; MUST() unwraps a
// call that cannot fail and ends the program loudly when it does.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string>
#include <utility>

namespace vantrel {

struct Error {
    std::string text;   // the sentence a user may see, exactly as the product says it
    int code = 0;       // status, errno or SQLite code when there is one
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

inline std::unexpected<Error> fail(std::string text, int code = 0) {
    return std::unexpected(Error{std::move(text), code});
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
