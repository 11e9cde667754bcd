// Window layouts between the program's pilots: which pilot is the template
// (the `layout_template` setting, else the main pilot, else the first), a
// pilot's layout and how long ago the client saved its file, copying the
// template's whole character settings file to logged-out pilots (each
// target backed up first) and putting a pilot's previous file back. Both
// writers hold the settings change lock. The layouts page and routes call these.
#pragma once
#include "app/pagekit/handler_frame.hpp"
#include "domain/game_settings/window_layout.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

namespace fs = std::filesystem;

inline constexpr std::string_view kLayoutTemplateKey = "layout_template";
inline constexpr std::string_view kUnknownPilotText = "Unknown pilot.";
inline constexpr std::string_view kTemplateChangedText = "Template changed.";
inline constexpr std::string_view kNoCharactersText = "No characters.";
inline constexpr std::string_view kTemplateNoFileText = "The template pilot has no EVE settings file on this PC.";
inline constexpr std::string_view kTemplateUnreadableText = "Couldn't read the template's settings file.";
inline constexpr std::string_view kTemplateNotSettingsText =
    "The template's settings file doesn't read as EVE settings: nothing copied.";
inline constexpr std::string_view kTickPilotsText = "Tick the pilots to copy to.";
inline constexpr std::string_view kLoggedInFailure = "logged in (log out first)";

struct LayoutPilot {
    std::string name;
    std::string account;
    int64_t character_id = 0;
    bool main = false;
};

// The program's characters in their list order; empty when the characters
// file can't be loaded.
std::vector<LayoutPilot> list_layout_pilots();

// The stored template when it is one of the pilots, else the first main
// pilot, else the first; none without pilots.
std::optional<int64_t> layout_template_pilot(std::span<const LayoutPilot> pilots);

// "Template changed." (ok), "Unknown pilot." (ok: nothing stored), or
// "Couldn't save that." when the store fails.
ActionOutcome set_layout_template(int64_t character_id);

// The layout of a character settings file; none when it can't be read or parsed.
std::optional<domain::game_settings::WindowLayout> read_window_layout(const fs::path& path);

// "59 min ago", "47 h ago", "2 days ago" since the file's last write on the
// settings clock; empty when its time can't be read or lies ahead.
std::string settings_age_text(const fs::path& path);

// The template's file over each listed pilot's (the template and ids that
// are no pilot passed over): "Layout copied to …" and/or "Not copied: …".
ActionOutcome copy_layout_to_pilots(std::span<const int64_t> character_ids);

// The pilot's latest backup back in place, the current file kept in a
// "-restore" run first.
ActionOutcome restore_layout(int64_t character_id);

}  // namespace vantrel::app
