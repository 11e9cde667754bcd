// The pi-restart job: a desktop notice before a colony's extractors stop and
// another once they have, each shown once per stop time. The job runner's run_job
// calls run_planetary_job; tests run the pass with their own notice double.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace vantrel::app {

// (title, body, sound), as platform::show_toast takes them.
using NoticeShow = std::function<void(std::string_view title, std::string_view body, std::string_view sound)>;

// One pass at the page clock's time: under the restart lock, load the restart
// state (a failed database read ends the pass), move its notice marks on, show
// the stopped notice and then the due notice, and save. A state without colonies
// or marks ends the pass with nothing saved.
void pi_restart_pass(const NoticeShow& show);

// The work of `name` that belongs to planetary industry ("pi-restart", with the
// desktop's notices); nothing for any other name. Names compare exactly.
void run_planetary_job(std::string_view name);

}  // namespace vantrel::app
