/*
 * Maps kinds to their stored texts and back; kind_from_name compares against kind_name, so a new
 * kind needs a case there and a place in this loop's list.
 */
#include "domain/gankwatch/gank_records.hpp"

namespace vantrel::domain {

std::string_view kind_name(Kind kind) {
    switch (kind) {
        case Kind::alliance: return "alliance";
        case Kind::corporation: return "corporation";
        case Kind::character: return "character";
    }
    return "character";
}

std::optional<Kind> kind_from_name(std::string_view text) {
    for (Kind k : {Kind::alliance, Kind::corporation, Kind::character})
        if (text == kind_name(k)) return k;
    return std::nullopt;
}

}  // namespace vantrel::domain
