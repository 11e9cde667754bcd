// `vantrel page-times`: renders every dashboard screen three times in this
// process (cached replies allowed, fresh ones demanded, cached again) and
// tables the milliseconds and network waits of each render. cli calls run_page_times.
#pragma once
#include "app/bin/console.hpp"
#include "app/pagekit/screens.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vantrel::app::cli {

struct TimedScreen {
    std::string name;                      // what the table shows
    std::string key;                       // what the screen dispatcher is asked for
    std::optional<std::string> tab;
    std::optional<int64_t> character_id;
};

// The page table's distinct paths, then the eight pilot tabs when there is a main character.
std::vector<TimedScreen> timed_screen_list(std::optional<int64_t> main_character);

// Mode 0 serves expired cached replies, mode 1 demands fresh ones.
struct TimedRender {
    std::string html;
    uint64_t waits = 0;   // requests that had to go over the network
};
TimedRender render_timed(const std::string& key, std::optional<int64_t> character_id, const QueryMap& query,
                         int mode);

using ScreenTimer = std::function<TimedRender(const TimedScreen&, const QueryMap&, int mode)>;

std::string page_times_header();
// The table for the entries whose name holds one of the words (all without words).
std::string page_times_table(std::span<const std::string> words, std::span<const TimedScreen> screens,
                             const ScreenTimer& render);
// The whole command: the installed dashboard's screens, the stored main character.
std::string page_times(std::span<const std::string> words);

int run_page_times(Args args, Streams io);

}  // namespace vantrel::app::cli
