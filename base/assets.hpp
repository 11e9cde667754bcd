// Files compiled into the program from assets/ (template, script, style sheet, fonts).
// The app's static routes and the shell renderer look them up by their path under assets/.
#pragma once
#include <optional>
#include <span>
#include <string_view>

namespace vantrel::assets {

struct Asset {
    std::string_view name;   // path under assets/, with forward slashes
    std::string_view bytes;
};

std::span<const Asset> all();

inline std::optional<std::string_view> find(std::string_view name) {
    for (const auto& a : all())
        if (a.name == name) return a.bytes;
    return std::nullopt;
}

}  // namespace vantrel::assets
