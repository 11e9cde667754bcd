// The JSON form of the gank watch's two stored records (Cfg and State): whole-
// record reading, where one wrong field makes the record unreadable, and the
// writer that puts every field down in key order. gank_state stores them; the
// tests of the watch build stored texts with them.
//
// Reading: every field may be missing (its default then); unknown keys are
// skipped; integers must be JSON integers within the field's range (10.0 and
// 1e1 are refused); a kind is exactly "alliance", "corporation" or "character";
// a nested record (manual entry, CONCORD kill, fight) must carry every field; a
// back-off value is exactly two numbers. A key given twice counts once, the
// last, as the settings reader parses the text.
#pragma once
#include "base/result.hpp"
#include "domain/gankwatch/gank_records.hpp"

#include <boost/json/value.hpp>

namespace vantrel::app {

// The failure names the field and what it held, for the log line.
Result<domain::Cfg> gank_cfg_from_json(const boost::json::value& v);
Result<domain::State> gank_state_from_json(const boost::json::value& v);

// Objects whose members stand in ascending byte order of their keys, every
// field written, so the compact text is the stored form.
boost::json::value gank_cfg_to_json(const domain::Cfg& cfg);
boost::json::value gank_state_to_json(const domain::State& state);

}  // namespace vantrel::app
