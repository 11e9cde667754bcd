// What the gank watch asks of the rest of the program: whether any tracked pilot
// is in empire space (the Local watch answers; until it does the answer is yes),
// and the notifier its silent notices go through (the desktop's own, unless a
// test puts a double in its place).
#pragma once
#include <functional>
#include <string_view>

namespace vantrel::app {

using EmpireSpaceCheck = std::function<bool()>;
// Gives back the check before; an empty one answers yes again.
EmpireSpaceCheck set_empire_space_check(EmpireSpaceCheck check);
// The live feed and the history sweep do nothing while this is false.
bool gank_pilot_in_empire_space();

using GankNotifier = std::function<void(std::string_view title, std::string_view body, std::string_view sound)>;
// Gives back the notifier before; an empty one puts the desktop's back.
GankNotifier set_gank_notifier(GankNotifier notifier);
// Shows a notice without sound.
void gank_notify(std::string_view title, std::string_view body);

}  // namespace vantrel::app
