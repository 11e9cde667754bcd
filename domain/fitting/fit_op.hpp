// One edit operation of the fit editor as the page posts it beside the whole
// document, and its reader. The edit route reads the operation with
// deserialize_fit_op before it applies it to the document.
#pragma once
#include "base/result.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vantrel::domain {

// All a player learns of an operation that doesn't read: what failed is neither
// shown nor logged.
inline constexpr std::string_view kUnreadableEditText = "Couldn't read that edit. Reload the page.";

// Racks, positions and list entries are indexes; types and the signed numbers
// are signed 64-bit. What each kind does to a document is the edit's own.
struct Op {
    struct Put {
        int64_t t = 0;
        std::optional<uint64_t> rack;   // with pos: the slot it was dropped on
        std::optional<uint64_t> pos;
        bool operator==(const Put&) const = default;
    };
    struct Move {
        uint64_t rack = 0;
        uint64_t pos = 0;
        uint64_t to = 0;   // a position in the same rack
        bool operator==(const Move&) const = default;
    };
    struct Remove {
        uint64_t rack = 0;
        uint64_t pos = 0;
        bool operator==(const Remove&) const = default;
    };
    struct State {
        uint64_t rack = 0;
        uint64_t pos = 0;
        bool all = false;    // every module like it in the rack (Shift)
        bool back = false;   // the previous state (right-click)
        bool operator==(const State&) const = default;
    };
    struct Unload {
        uint64_t rack = 0;
        uint64_t pos = 0;
        bool operator==(const Unload&) const = default;
    };
    struct Fill {
        uint64_t rack = 0;
        uint64_t pos = 0;
        bool operator==(const Fill&) const = default;
    };
    struct Swap {
        int64_t from = 0;     // the module type replaced
        int64_t to = 0;       // the type replacing it
        bool all = false;
        uint64_t count = 0;   // 0: one module
        bool operator==(const Swap&) const = default;
    };
    struct TurnOff {
        int64_t t = 0;
        bool operator==(const TurnOff&) const = default;
    };
    struct Drop {
        std::string list;   // a list's key in the document
        uint64_t index = 0;
        bool operator==(const Drop&) const = default;
    };
    struct Count {
        std::string list;
        uint64_t index = 0;
        int64_t count = 0;   // signed: the edit raises it to at least 1
        bool operator==(const Count&) const = default;
    };
    struct Launch {
        uint64_t index = 0;   // a drone entry
        bool operator==(const Launch&) const = default;
    };
    struct Side {
        uint64_t index = 0;   // a booster
        int64_t effect = 0;
        bool operator==(const Side&) const = default;
    };
    struct Hull {
        int64_t t = 0;   // 0: the empty "Pick a hull" choice
        bool operator==(const Hull&) const = default;
    };
    // The page changed the document itself; nothing but the limits applies.
    struct Look {
        bool operator==(const Look&) const = default;
    };

    std::variant<Put, Move, Remove, State, Unload, Fill, Swap, TurnOff, Drop, Count, Launch, Side, Hull, Look> kind;
    bool operator==(const Op&) const = default;
};

// An object tagged by its member "do" ("put", "move", "remove", "state",
// "unload", "fill", "swap", "turn_off", "drop", "count", "launch", "side",
// "hull", "look", exactly), the kind's fields as further members (others
// ignored), or an array of the tag and the fields in order. A field must keep to
// its type: an index 0 to 2^64-1 and a type or signed number within the signed
// 64-bit range, both written whole; a flag true or false; a text a string; an
// optional index also null. A required field that is missing fails; "all",
// "back" and a swap's "count" default to false and 0, a put's "rack" and "pos"
// to not given. The error says what failed, for tests only: callers show
// kUnreadableEditText.
Result<Op> deserialize_fit_op(const boost::json::value& v);

}  // namespace vantrel::domain
