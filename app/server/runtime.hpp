// The server's asynchronous runtime: I/O threads running the HTTP connections and
// timers, and two pools for blocking work: one where database, file and long ESI
// work of pages and jobs runs, and a small one for the shell's own routes, so
// page loads waiting on ESI never hold them up. The server owns one Runtime while
// it serves; jobs and handlers reach the page pool through spawn_blocking, and a
// handler's Reply::blocking work runs on the pool its route belongs to.
#pragma once
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace vantrel::app {

class WorkPool;

class Runtime {
    struct Impl;

public:
    // io_threads 0 means one per processor.
    explicit Runtime(unsigned io_threads = 0, unsigned blocking_threads = 32, unsigned interface_threads = 4);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The first I/O context: the listener, signals and timers of the server itself.
    boost::asio::io_context& io();
    // The I/O contexts take connections in turn; each has a thread of its own, so a
    // connection's work never needs a lock against another thread.
    boost::asio::io_context& next_io();
    WorkPool& blocking_pool();    // pages, jobs, spawn_blocking
    WorkPool& interface_pool();   // the shell's own routes

    // Held by each task while it runs on either pool, so that shut_down knows what
    // it waits for and can name it.
    class Busy {
    public:
        Busy(Busy&& other) noexcept;
        Busy(const Busy&) = delete;
        Busy& operator=(const Busy&) = delete;
        Busy& operator=(Busy&&) = delete;
        ~Busy();

    private:
        friend class Runtime;
        Busy(Runtime::Impl* owner, std::list<std::string>::iterator at) : owner_(owner), at_(at) {}
        Runtime::Impl* owner_;
        std::list<std::string>::iterator at_;
    };
    Busy busy(std::string what);

    // Runs the I/O threads (the caller's thread among them) until stop() or until
    // SIGTERM or SIGINT arrives, which also requests the process's shutdown
    // (base/shutdown.hpp); then waits for the I/O threads to end.
    void run();
    void stop();

    // After run(): stops both pools (queued tasks never start), requests the
    // process's shutdown and waits until the running tasks have ended or the
    // deadline has passed. Gives back the names of those still running, each
    // logged; while any runs, the Runtime must not be destroyed, since its
    // destructor would wait for them.
    std::vector<std::string> shut_down(std::chrono::steady_clock::time_point deadline);

    // The runtime that is running now, if any.
    static Runtime* current();

private:
    std::unique_ptr<Impl> impl_;
};

// Runs work on the running runtime's page pool (on a thread the process owns,
// app/server/workers.hpp, when no runtime runs) without waiting for it. Anything
// it throws is logged and dropped.
void spawn_blocking(std::string_view what, std::function<void()> work);

}  // namespace vantrel::app
