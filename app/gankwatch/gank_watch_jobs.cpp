/*
 * Binds the two gank watch job names to the functions that do their work.
 */
#include "app/gankwatch/gank_watch_jobs.hpp"

#include "app/gankwatch/history_sweep.hpp"
#include "app/gankwatch/live_feed.hpp"
#include "app/server/jobs.hpp"

namespace vantrel::app {

void install_gank_watch() {
    set_job_work("gank-feed", gank_feed_poll);
    set_job_work("gank-sweep", gank_sweep);
}

}  // namespace vantrel::app
