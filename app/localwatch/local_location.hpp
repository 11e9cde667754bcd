// Finding and copying a pilot's Local window: the window's place as the game
// saved it in the pilot's settings file, looked at every 5 s and read only
// when the file changed (or while Local's place is unknown), and the picture of
// that place in the client: a copy of the box from the screen first, else a
// copy of the whole client area (at most one per pilot every 2 s, and for 10 s
// after a screen copy gave an unreadable list) cut to the box. The pilot read
// calls these on the watch thread.
#pragma once
#include "app/localwatch/pilot_read_state.hpp"
#include "app/localwatch/watch_desk.hpp"
#include "base/picture.hpp"
#include "domain/localwatch/local_box.hpp"

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vantrel::app {

using domain::localwatch::LocalBox;

inline constexpr double kSavedLocalLookGap = 5;      // seconds between looks at the file
inline constexpr double kWindowCopyGap = 2;          // seconds between window copies of a pilot
inline constexpr double kScreenCopyRest = 10;        // window copies only, after an unreadable screen copy
inline constexpr uint32_t kMinClientSide = 200;

// The saved Local window in a character's settings file; not_saved when the
// file can't be read or parsed or holds no usable Local entry.
SavedLocalWindow read_saved_local(const std::filesystem::path& file);

// The pilot's saved Local window, keeping `saved_local` current. Whenever the
// file is read, the pilot's divider column is forgotten: the window may have moved.
SavedLocalWindow refresh_saved_local(PilotReadState& state, uint64_t pilot_id, const std::filesystem::path& file);

enum class CopyKind : uint8_t { screen, window };
std::string_view copy_kind_word(CopyKind kind);   // "screen", "window"

struct LocalPicture {
    enum class Outcome : uint8_t { taken, skipped, couldnt_copy };
    Outcome outcome = Outcome::couldnt_copy;
    Picture picture;       // exactly the box, when taken
    LocalBox box;
    CopyKind kind = CopyKind::screen;
    ClientSize client;     // the client area as measured first
};

// "couldn't copy" for a client area that can't be measured or is under
// 200 × 200, and for a window copy that fails; "skipped" when a window copy is
// due but the last one is under 2 s old.
LocalPicture take_local_picture(PilotReadState& state, uint64_t pilot_id, X11Window window,
                                const SavedLocalWindow& saved);

}  // namespace vantrel::app
