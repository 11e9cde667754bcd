// The background step that keeps the saved build projects in line with the
// game: it links the pilots' manufacturing jobs to planned project jobs, follows
// them to their end and books wallet sales against finished jobs. The
// `industry-sync` job runs it after each jobs sync.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace vantrel::app {

// One run: empty when all went well or nothing needed doing, else the one text
// saying what failed. Reads the archives before taking the project book lock,
// then applies what it read to the book as stored under the lock.
std::vector<std::string> refresh_project_progress();

// Makes refresh_project_progress the jobs sync's follow-up step.
void install_project_refresh();

// Tests: called between the reads and the lock (empty: nothing).
void set_project_refresh_pause_for_tests(std::function<void()> pause);

}  // namespace vantrel::app
