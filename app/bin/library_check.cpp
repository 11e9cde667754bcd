/*
 * Runs one refresh and prints the library database's "counts" and "left_out" values as a text
 * table; a failed refresh only puts its error text first, with the kept values still printed,
 * while a database that didn't open ends the report early.
 */
#include "app/bin/library_check.hpp"

#include "app/library/library_refresh.hpp"
#include "app/library/library_store.hpp"
#include "base/json_text.hpp"

#include <boost/json/object.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace vantrel::app::cli {

namespace {

constexpr std::string_view kCountKinds[] = {"ore", "moon", "ice", "gas", "pi",
                                            "sites", "wh", "systems", "missions", "guides"};

}  // namespace

std::string library_check_text(const Status& refreshed, core::DbConn* library) {
    std::string out;
    if (!refreshed) out += refreshed.error().text + "\n";
    if (!library) return out + std::string(kLibraryFileCantOpen);
    const boost::json::value counts = library_kept_get(*library, "counts");
    for (auto kind : kCountKinds) {
        // A kind missing from the object, or a "counts" value that isn't an object, prints as
        // null, so each kind keeps its line.
        const boost::json::value* count = counts.is_object() ? counts.as_object().if_contains(kind) : nullptr;
        out += fmt::format("{:10} {}\n", kind, count ? json_text(*count) : std::string("null"));
    }
    const boost::json::value left_out = library_kept_get(*library, "left_out");
    if (left_out.is_object()) {
        std::vector<std::pair<std::string_view, size_t>> kinds;
        for (const auto& member : left_out.as_object())
            kinds.emplace_back(member.key(), member.value().is_array() ? member.value().as_array().size() : 0);
        // Pairs sort by kind name first. The names are views into left_out, which must outlive
        // this list.
        std::ranges::sort(kinds);
        for (const auto& [kind, n] : kinds) out += fmt::format("{:5} {}\n", n, kind);
    }
    return out;
}

std::string library_check_report(bool now) {
    const Status refreshed = update_library(now);
    auto library = open_library_db();
    return library_check_text(refreshed, library ? &*library : nullptr);
}

int run_library_check(Args args, Streams io) {
    io.out << library_check_report(parse_library_now(args)) << '\n';
    return kExitOk;
}

}  // namespace vantrel::app::cli
