// The id reader: reads the signature id of one Probe Scanner result row (three
// letters, a hyphen, three digits, or what of them shows) from a picture of the
// window with the small id network, one text and one confidence per row. The
// scan watch calls it for every row and decides what a usable id is.
#pragma once
#include "base/picture.hpp"
#include "domain/localnet/model_files.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace vantrel::domain::localnet {

// Class c (1 .. 37) of the network is the c-th character; class 0 the blank.
inline constexpr std::string_view kIdAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-";

struct IdReading {
    std::string text;       // characters of kIdAlphabet
    float confidence = 0;   // the least sure character's probability; 0 with no text

    bool operator==(const IdReading&) const = default;
};

// Text of normal size is scaled to about 24 rows, the network's input height.
inline constexpr uint32_t kIdGridRows = 24;

// What the network reads of a row: kIdGridRows rows of `width` values, the
// crop's grey levels normalised by their median and 99th percentile with
// eight empty columns either side. The trainer teaches on exactly this.
struct IdGrid {
    std::vector<float> values;
    uint32_t width = 0;
};

// Nothing where read_id gives "" before its first layer: a crop too narrow or
// too low, or rows the bytes don't hold.
std::optional<IdGrid> id_reader_input(const Picture& picture, uint32_t x_from, uint32_t x_to, double centre_y,
                                      double scale);

// The row around `centre_y` between columns x_from and x_to (exclusive), at
// the picture's interface `scale`. Never fails: a crop narrower than 8 pixels
// or lower than 6 rows, a scaled crop too small for a layer's kernel, or a
// network whose layers don't fit together read as "" with confidence 0. One
// IdNet may be shared by every caller: it is only read.
IdReading read_id(const IdNet& net, const Picture& picture, uint32_t x_from, uint32_t x_to, double centre_y,
                  double scale);

}  // namespace vantrel::domain::localnet
