// Errors as values: every operation that can fail returns Result<T>.
// Error carries the sentence a user may see and, when there is one, a status,
// errno or SQLite code. TRY() hands an error up to the caller.
#pragma once
#include <expected>
#include <string>
#include <utility>

namespace vantrel {

struct Error {
    std::string text;   // the sentence a user may see, exactly as the product says it
    int code = 0;       // status, errno or SQLite code when there is one
};

template <class T>
using Result = std::expected<T, Error>;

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
