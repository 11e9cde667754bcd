// The one-time message a redirect carries back to a page (`note`, and `bad` when
// the action failed), drawn as the alert paragraph at the top of the screen.
// Called by the screen dispatcher and by screens that show the note themselves.
#pragma once
#include "app/pagekit/forms.hpp"

#include <string>

namespace vantrel::app {

// `<p class="alert" role="status">` (class "alert bad" when `bad` is "1") holding
// the trimmed, escaped `note`; the empty text when there is no note.
std::string render_query_note(const QueryMap& query);

}  // namespace vantrel::app
