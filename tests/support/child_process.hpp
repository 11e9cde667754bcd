// A program started in the background for black-box tests: its own environment
// (this process's, with the given variables replaced), standard output and error
// read as they arrive, and waiting or signalling with a time limit. The destructor
// ends a child that is still running, so a failed test leaves no server behind.
// Standard input is /dev/null, or a pipe the test holds: closing it is a signal
// the child can wait for, at the moment the test chooses.
#pragma once
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace vantrel::test {

class ChildProcess {
public:
    enum class Input { Null, Pipe };
    // Variables mapped to nothing are removed from the child's environment.
    ChildProcess(const std::vector<std::string>& argv, const std::map<std::string, std::optional<std::string>>& env,
                 Input input = Input::Null);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads standard output until it holds `lines` line feeds or the time is up.
    std::string read_stdout_lines(int lines, std::chrono::milliseconds limit);
    // Reads standard output until it holds `text`; false when the time was up or
    // the output ended first.
    bool read_stdout_until(std::string_view text, std::chrono::milliseconds limit);

    // Closes the test's end of a piped standard input: the child reads its end.
    void close_stdin();

    // Waits for the end; the exit status (128 + signal for a signal), or nothing on time-out.
    std::optional<int> wait(std::chrono::milliseconds limit);
    void signal(int sig);

    // Everything read so far, plus what is left once the child has ended.
    std::string out();
    std::string err();

private:
    void drain(int fd, std::string& into, bool block_until_eof);
    // Reads standard output until `enough` holds or the time is up.
    template <class Enough> void read_stdout(Enough enough, std::chrono::milliseconds limit);

    pid_t pid_ = -1;
    int out_fd_ = -1, err_fd_ = -1, in_fd_ = -1;
    std::string out_, err_;
    std::optional<int> status_;
};

}  // namespace vantrel::test
