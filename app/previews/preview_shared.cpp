/*
 * Holds one value per accessor, made on the first call and the same object on every later one. The
 * function-local statics make that first call free of races between threads.
 */
#include "app/previews/preview_shared.hpp"

namespace vantrel::app {

namespace {

// Never destroyed: the previews threads may still publish while the program ends.
template <class T>
Published<T>& leaked() {
    // Makes a new object at each call, so it belongs only in a static's initialiser.
    return *new Published<T>;
}

}  // namespace

Published<std::vector<PreviewFlag>>& preview_flags() {
    static auto& value = leaked<std::vector<PreviewFlag>>();
    return value;
}

Published<std::vector<std::string>>& preview_shown_pilots() {
    static auto& value = leaked<std::vector<std::string>>();
    return value;
}

Published<domain::previews::StripIndex>& preview_strip_index() {
    static auto& value = leaked<domain::previews::StripIndex>();
    return value;
}

Published<std::vector<std::string>>& preview_lookouts() {
    static auto& value = leaked<std::vector<std::string>>();
    return value;
}

Published<PilotStatusMap>& preview_pilot_status() {
    static auto& value = leaked<PilotStatusMap>();
    return value;
}

Published<std::vector<std::string>>& preview_taken_hotkeys() {
    static auto& value = leaked<std::vector<std::string>>();
    return value;
}

// Empties the objects in place, so references already handed out stay good. Each takes its own
// lock: the six are not cleared as one step.
void reset_preview_shared_for_tests() {
    preview_flags().reset();
    preview_shown_pilots().reset();
    preview_strip_index().reset();
    preview_lookouts().reset();
    preview_pilot_status().reset();
    preview_taken_hotkeys().reset();
}

}  // namespace vantrel::app
