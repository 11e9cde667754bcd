// The server's asynchronous runtime: I/O threads running the HTTP connections and
// timers, and the blocking-task pool where database, file and long ESI work runs.
// The server owns one Runtime while it serves; jobs and handlers reach the pool
// through spawn_blocking, and a handler's Reply::blocking work runs on it too.
#pragma once
#include <functional>
#include <memory>
#include <string_view>

namespace boost::asio {
class io_context;
class thread_pool;
}  // namespace boost::asio

namespace vantrel::app {

class Runtime {
public:
    // io_threads 0 means one per processor.
    explicit Runtime(unsigned io_threads = 0, unsigned blocking_threads = 32);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The first I/O context: the listener, signals and timers of the server itself.
    boost::asio::io_context& io();
    // The I/O contexts take connections in turn; each has a thread of its own, so a
    // connection's work never needs a lock against another thread.
    boost::asio::io_context& next_io();
    boost::asio::thread_pool& blocking_pool();

    // Runs the I/O threads (the caller's thread among them) until stop() or until
    // SIGTERM or SIGINT arrives; then waits for the threads to end.
    void run();
    void stop();

    // The runtime that is running now, if any.
    static Runtime* current();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs work on the running runtime's blocking pool (on a thread of its own when no
// runtime runs) without waiting for it. Anything it throws is logged and dropped.
void spawn_blocking(std::string_view what, std::function<void()> work);

}  // namespace vantrel::app
