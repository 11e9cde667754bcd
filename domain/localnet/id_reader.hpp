// The id reader: reads the signature id of one Probe Scanner result row (three
// letters, a hyphen, three digits, or what of them shows) from a picture of the
// window with the small id network, one text and one confidence per row. The
// scan watch calls it for every row and decides what a usable id is.
#pragma once
#include "base/picture.hpp"
#include "domain/localnet/model_files.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::domain::localnet {

// Class c (1 .. 37) of the network is the c-th character; class 0 the blank.
inline constexpr std::string_view kIdAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";

struct IdReading {
    std::string text;       // characters of kIdAlphabet
    float confidence = 0;   // the least sure character's probability; 0 with no text

    bool operator==(const IdReading&) const = default;
};

// The row around `centre_y` between columns x_from and x_to (exclusive), at
// the picture's interface `scale`. Never fails: a crop narrower than 8 pixels
// or lower than 6 rows, a scaled crop too small for a layer's kernel, or a
// network whose layers don't fit together read as "" with confidence 0. One
// IdNet may be shared by every caller: it is only read.
IdReading read_id(const IdNet& net, const Picture& picture, uint32_t x_from, uint32_t x_to, double centre_y,
                  double scale);

}  // namespace vantrel::domain::localnet
