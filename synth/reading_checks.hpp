// How well the two networks read held-out synthetic pictures, for the
// built-in models' accuracy check and the trainer's own report: the share of
// Local lists whose first mark column has exactly the true kinds (beside
// today's reader on the same windows), and of id rows read exactly and surely.
#pragma once
#include "domain/localnet/model_files.hpp"

#include <cstdint>

namespace vantrel::synth {

struct ListFigures {
    uint32_t lists = 0;
    uint32_t network_right = 0;   // the first reading's kinds equal the true ones
    uint32_t today_right = 0;     // today's reader's marks equal them
};

// Lists of 1 to 60 rows, whole (no scrollbar), drawn from `seed`.
ListFigures list_reading_figures(const domain::localnet::LocalNet& net, uint64_t seed, uint32_t count);

struct IdFigures {
    uint32_t rows = 0;
    uint32_t right = 0;   // read exactly, with a confidence of 0.6 or more
};

inline constexpr float kSureId = 0.6f;

IdFigures id_reading_figures(const domain::localnet::IdNet& net, uint64_t seed, uint32_t count);

}  // namespace vantrel::synth
