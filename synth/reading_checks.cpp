/*
 * Scores the two networks on synthetic samples whose true answers are known. Both functions draw
 * `count` samples, run a reader on each and count the exact matches; the list check also puts
 * today's reader on the same sample. A reading that fails stays in the total, so it counts as a
 * miss.
 */
#include "synth/reading_checks.hpp"

#include "domain/localnet/id_reader.hpp"
#include "domain/localnet/local_net.hpp"
#include "domain/localnet/mark_columns.hpp"
#include "domain/localwatch/local_rows.hpp"
#include "domain/localwatch/pictures.hpp"
#include "synth/training_sets.hpp"

namespace vantrel::synth {

ListFigures list_reading_figures(const domain::localnet::LocalNet& net, uint64_t seed, uint32_t count) {
    ListFigures out;
    for (uint32_t i = 0; i < count; ++i) {
        // Sample seeds run on from seed × 1000003: a seed of 2 gives 2000006, 2000007 and so on,
        // so neighbouring seeds share no sample while count is at most 1000003.
        const MarkSample s = draw_mark_sample(seed * 1000003 + i, {1, 60, false});
        ++out.lists;
        if (auto map = domain::localnet::local_net_classify(net, s.picture)) {
            const auto readings = domain::localnet::read_columns(*map);
            if (!readings.empty() && domain::localnet::reading_labels(readings.front()) == s.kinds) ++out.network_right;
        }
        // Today's reader on the member list right of the divider, as the pilot read crops it.
        const Picture list = domain::localwatch::capture_crop(s.window, s.divider_x, 0, s.window.width - s.divider_x,
                                                              s.window.height);
        // This reader gets the window at the scale it was drawn in, so its geometry must be for
        // s.scale; s.picture, which the network reads, is already at 90 %.
        const auto rows = domain::localwatch::find_local_rows(list, domain::localwatch::list_geometry_at_scale(s.scale));
        std::vector<uint8_t> kinds;
        for (const auto& r : rows) kinds.push_back(static_cast<uint8_t>(r.mark));
        if (kinds == s.kinds) ++out.today_right;
    }
    return out;
}

IdFigures id_reading_figures(const domain::localnet::IdNet& net, uint64_t seed, uint32_t count) {
    IdFigures out;
    for (uint32_t i = 0; i < count; ++i) {
        const IdSample s = draw_id_sample(seed * 1000003 + i);
        ++out.rows;
        const auto r = domain::localnet::read_id(net, s.picture, s.x_from, s.x_to, s.centre_y, s.scale);
        if (r.text == s.text && r.confidence >= kSureId) ++out.right;
    }
    return out;
}

}  // namespace vantrel::synth
