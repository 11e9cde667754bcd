// The encoder of the game client's settings stream: a SettingsValue written in
// the smallest of the game's own byte forms, never shared and never a
// reference. The patcher writes new values and moved shared objects with it;
// tests and benchmarks build settings files with it.
#pragma once
#include "base/result.hpp"
#include "domain/game_settings/settings_value.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vantrel::domain::game_settings {

inline constexpr std::string_view kCantWriteInstance = "can't write an instance";

// Appends a size field: one byte up to 254, else 0xFF and 32 bits.
void encode_size(uint32_t n, std::vector<uint8_t>& out);

// Appends the value's encoding to `out`. An Instance anywhere in it fails with
// kCantWriteInstance, and `out` is then left as it was.
Status encode_value(const SettingsValue& value, std::vector<uint8_t>& out);

}  // namespace vantrel::domain::game_settings
