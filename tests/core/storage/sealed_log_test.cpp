/*
 * Checks the encrypted log: each stored line is the Base64 of one sealed text, which may itself
 * hold several lines, and a file above 8 MiB is moved to old.log before the next line is written.
 * read_log turns both files back into plain lines, and seal_plain_log converts a log that still
 * has unencrypted ones. The rotation is tried with threads and with forked processes, because all
 * of them write to the same path and must not overwrite old.log twice. The FileLogger tests cover
 * append_log_line, which finds the home's log by itself and returns no error.
 */
#include "core/storage/sealed_log.hpp"

#include "core/storage/config.hpp"
#include "core/storage/file_io.hpp"
#include "core/storage/logger.hpp"
#include "core/storage/seal.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vantrel::core {
namespace {

using test::read_file;
using test::TempHome;
using test::TestSealer;
using test::write_file;

// The result brings its own newline, so stored lines can be joined without adding one.
std::string sealed_line(std::string_view text) { return seal_log_line(text).value(); }

// Both ends are included: from 148 to 150 gives three lines.
std::vector<std::string> numbered(std::string_view prefix, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(fmt::format("{} {}", prefix, i));
    return out;
}

// A file of `size` bytes without writing them (a hole reads as zeros).
void make_file_of_size(const fs::path& path, off_t size) {
    // An ASSERT can only be used in a function returning void, and it leaves this helper alone,
    // not the test that called it.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// Gives the lines as they are stored, still sealed and with empty ones kept, so a test can count
// the blobs where read_log would show only their text.
std::vector<std::string> file_lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::string text = read_file(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// logs/app.log one byte above the rotation limit, its history starting "HISTORY\n".
fs::path full_log(const TempHome& home) {
    const fs::path log = home.home() / "logs" / "app.log";
    write_file(log, "HISTORY\n");
    // Lengthening the file to 8388609 bytes fills it with zeros, so the history is recognized by
    // its start and its size. EXPECT is used since the function returns a value.
    EXPECT_EQ(::truncate(log.c_str(), 8 * 1024 * 1024 + 1), 0);
    return log;
}

TEST(SealedLog, LinesRoundTripAndStartWithTheHeadersBase64) {
    TempHome home;
    const std::string line = sealed_line("2025-03-07 09:05:41Z INFO vantrel::timing: app started 0.7.23");
    EXPECT_TRUE(line.starts_with("AQAAANCMnd8")) << line;
    EXPECT_TRUE(line.ends_with("\n"));
    // The one newline is the line's end. Those of the text are inside the blob, so a reader can
    // split the file at newlines before it unseals anything.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(unseal_log_line(std::string_view(line).substr(0, line.size() - 1)),
              "2025-03-07 09:05:41Z INFO vantrel::timing: app started 0.7.23");
}

TEST(SealedLog, UnsealingShowsWhatEachStoredLineHolds) {
    TempHome home;
    const std::string good = sealed_line("first\nsecond");
    const std::string not_text = base64_encode(TestSealer().protect("bad \xFF byte").value());
    struct Case {
        std::string line, want;
    };
    // A line without the full sealed prefix is returned as it is, even if it is one character
    // short of it. With the prefix it has to open, or a fixed note takes its place. Taking one
    // character off "good" removes the newline, taking two also cuts the Base64. Bytes that aren't
    // UTF-8 are replaced by U+FFFD here and are no error, unlike in unseal_text.
    const Case cases[] = {
        {"", ""},
        {"plain line", "plain line"},
        {"AQAAANCMnd", "AQAAANCMnd"},   // too short to count as sealed
        {good.substr(0, good.size() - 1), "first\nsecond"},
        {good.substr(0, good.size() - 2), "(a line that can't be read)"},             // Base64 cut short
        {"AQAAANCMnd8" + std::string(9, 'A'), "(a line that can't be read)"},         // does not unseal
        {"AQAAANCMnd8*", "(a line that can't be read)"},
        {not_text, "bad \xEF\xBF\xBD byte"},
    };
    for (const auto& c : cases) EXPECT_EQ(unseal_log_line(c.line), c.want) << c.line;
}

TEST(SealedLog, AppendRotatesOnlyAboveEightMebibytes) {
    TempHome home;
    const fs::path dir = home.home() / "logs";
    fs::create_directories(dir);
    const fs::path log = dir / "app.log";
    const off_t limit = 8 * 1024 * 1024;
    ASSERT_EQ(limit, 8388608);

    // The size is measured before the line is added, and exactly 8388608 bytes is not yet too
    // much, so the file may end up above the limit by one line.
    make_file_of_size(log, limit);
    ASSERT_TRUE(append_sealed_log_line(log, "at the limit"));
    EXPECT_FALSE(fs::exists(dir / "old.log"));
    EXPECT_EQ(fs::file_size(log), limit + sealed_line("at the limit").size());

    // There is one old log and no numbered series: the next rotation replaces this file.
    write_file(dir / "old.log", "an older old.log");
    make_file_of_size(log, limit + 1);
    ASSERT_TRUE(append_sealed_log_line(log, "one byte more"));
    // The full size shows that the whole file was moved, and the new line then starts a fresh
    // app.log.
    EXPECT_EQ(fs::file_size(dir / "old.log"), static_cast<uintmax_t>(limit + 1));
    EXPECT_EQ(read_file(log), sealed_line("one byte more"));
    EXPECT_EQ(fs::status(log).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(SealedLog, AppendReportsWhatStopsIt) {
    TempHome home;
    // This function doesn't create the logs folder; append_log_line does.
    auto missing_folder = append_sealed_log_line(home.home() / "logs" / "app.log", "x");
    ASSERT_FALSE(missing_folder);
    EXPECT_TRUE(missing_folder.error().is_os(ENOENT));

    // Sealing fails before the file is touched, so the last check finds no empty app.log left
    // behind.
    class RefusingSealer : public TestSealer {
        Result<std::string> protect(std::string_view) override { return fail_os("no key", EIO); }
    };
    auto previous = set_sealer(std::make_shared<RefusingSealer>());
    auto refused = append_sealed_log_line(home.root() / "app.log", "x");
    set_sealer(previous);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, "no key");
    EXPECT_FALSE(fs::exists(home.root() / "app.log"));
}

TEST(SealedLog, ReadLogTakesTheNewestLinesAcrossBothFiles) {
    TempHome home;
    const fs::path dir = home.home() / "logs";
    fs::create_directories(dir);
    std::string app, old;
    for (const auto& l : numbered("old", 1, 100)) old += sealed_line(l);
    for (const auto& l : numbered("app", 1, 150)) app += sealed_line(l);
    write_file(dir / "old.log", old);
    write_file(dir / "app.log", app);

    // Of 200 lines, app.log supplies its 150 and old.log the newest 50, which are 51 to 100. The
    // older file's lines come first, so the result runs from old to new.
    std::vector<std::string> want = numbered("old", 51, 100);
    for (const auto& l : numbered("app", 1, 150)) want.push_back(l);
    EXPECT_EQ(read_log(dir / "app.log", 200), want);
    EXPECT_EQ(read_log(dir / "app.log", 3), numbered("app", 148, 150));
    EXPECT_EQ(read_log(dir / "app.log", 150), numbered("app", 1, 150));
    // Asking for more than there is gives all 250 lines and no error.
    EXPECT_EQ(read_log(dir / "app.log", 1000).size(), 250u);
    EXPECT_TRUE(read_log(dir / "app.log", 0).empty());
    EXPECT_TRUE(read_log(home.home() / "nowhere" / "app.log", 10).empty());
}

TEST(SealedLog, ReadLogSplitsBlocksAndKeepsPlainAndBrokenLines) {
    TempHome home;
    const fs::path log = home.root() / "app.log";
    // A mix of what a log may hold: a plain line ending in "\r\n", a block of three lines in one
    // blob, a damaged line, an empty line, and a last line without a newline.
    write_file(log, "plain one\r\n" + sealed_line("block a\nblock b\nblock c") + "AQAAANCMnd8broken\n\nlast");
    // The "\r" is removed and the empty stored line is left out, while the damaged one keeps its
    // place as a note.
    EXPECT_EQ(read_log(log, 10), (std::vector<std::string>{"plain one", "block a", "block b", "block c",
                                                            "(a line that can't be read)", "last"}));
    // Only the newest lines of a block are kept when it crosses the limit.
    EXPECT_EQ(read_log(log, 4), (std::vector<std::string>{"block b", "block c", "(a line that can't be read)", "last"}));
}

TEST(SealPlainLog, LeavesAFullySealedOrMissingLogAlone) {
    TempHome home;
    const fs::path log = home.root() / "app.log";
    // A missing log is not an error; there is just nothing to seal.
    EXPECT_FALSE(seal_plain_log(log).value());
    const std::string sealed = sealed_line("a") + sealed_line("b");
    write_file(log, sealed);
    EXPECT_FALSE(seal_plain_log(log).value());
    EXPECT_EQ(read_file(log), sealed);
    // With nothing to convert, the log isn't moved either.
    EXPECT_FALSE(fs::exists(home.root() / "old.log"));
}

TEST(SealPlainLog, SealsPlainLinesIntoOldLogInOrder) {
    TempHome home;
    const fs::path log = home.root() / "app.log";
    write_file(home.root() / "old.log", "replaced");
    // One plain line is enough to convert the whole log. The lines already sealed are opened
    // first, so all five, the empty one among them, can go into a new blob in their old order.
    write_file(log, sealed_line("one") + "two (plain)\n" + sealed_line("three") + "\n" + sealed_line("four"));
    EXPECT_TRUE(seal_plain_log(log).value());
    // The converted log becomes old.log in place of the former one, and app.log is gone until the
    // next line is written.
    EXPECT_FALSE(fs::exists(log));
    const auto stored = file_lines(home.root() / "old.log");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].starts_with("AQAAANCMnd8"));
    EXPECT_EQ(unseal_log_line(stored[0]), "one\ntwo (plain)\nthree\n\nfour");
    // The empty line shows up here because it lies inside a blob; an empty line of the file itself
    // would be left out.
    EXPECT_EQ(read_log(log, 10), (std::vector<std::string>{"one", "two (plain)", "three", "", "four"}));
}

TEST(SealPlainLog, SealsLongLogsInBlocksOfTwoThousandLines) {
    TempHome home;
    const fs::path log = home.root() / "app.log";
    const auto lines = numbered("line", 1, 4001);
    std::string text;
    for (const auto& l : lines) text += l + "\n";
    write_file(log, text);
    EXPECT_TRUE(seal_plain_log(log).value());
    const auto stored = file_lines(home.root() / "old.log");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(unseal_log_line(stored[2]), "line 4001");
    EXPECT_EQ(read_log(log, 5000), lines);
}

TEST(SealPlainLog, FailedWriteLeavesTheLogInPlace) {
    TempHome home;
    const fs::path log = home.root() / "app.log";
    write_file(log, "plain\n");
    // A folder that isn't empty can't be replaced by a file, so putting the new old.log in place
    // fails with EISDIR. The plain log may go only after that step has worked.
    fs::create_directories(home.root() / "old.log" / "in the way");
    auto sealed = seal_plain_log(log);
    ASSERT_FALSE(sealed);
    EXPECT_TRUE(sealed.error().is_os(EISDIR));
    EXPECT_EQ(read_file(log), "plain\n");
}

// Two writers, threads or processes, both find app.log full. The second is held
// after its look until the first has rotated and written its line to a new
// app.log: measured again under the lock, that file is not full, and renaming it
// would put one line where old.log's history was.
TEST(SealedLog, TwoWritersThatBothSawAFullLogRotateOnce) {
    const off_t limit = 8 * 1024 * 1024;
    enum class Second { Thread, Process };
    // The lock has to hold between threads of one process as well as between processes, and a file
    // lock that does one need not do the other.
    for (Second second : {Second::Thread, Second::Process}) {
        TempHome home;
        const fs::path log = full_log(home);
        const fs::path dir = log.parent_path();

        // Through "saw" the second writer tells that it has found the log full; through "go" it
        // learns that the first one is done.
        int saw[2], go[2];
        ASSERT_EQ(::pipe(saw), 0);
        ASSERT_EQ(::pipe(go), 0);
        // A read that gives up after 5 s, so a writer that never pauses fails the test instead of hanging it.
        const auto wait_for = [](int fd) {
            pollfd p{fd, POLLIN, 0};
            char byte;
            return ::poll(&p, 1, 5000) == 1 && ::read(fd, &byte, 1) == 1;
        };
        // The hook runs on the thread of the writer that called it, so a flag per thread tells the
        // two apart. In the process case the child sets it in its own copy of the memory, and the
        // parent's stays false.
        static thread_local bool is_second = false;
        // Set before the thread or the fork, so both kinds of second writer get it. The first
        // writer waits here until the second has looked, and the second then stays until the first
        // has finished its append.
        set_rotation_pause_for_tests([&] {
            if (is_second) {
                (void)!::write(saw[1], "s", 1);
                wait_for(go[0]);
            } else {
                wait_for(saw[0]);
            }
        });
        const auto second_writer = [&] {
            is_second = true;
            return append_sealed_log_line(log, "second").has_value();
        };

        std::thread thread;
        pid_t child = -1;
        bool second_wrote = false;
        if (second == Second::Thread) {
            thread = std::thread([&] { second_wrote = second_writer(); });
        } else {
            child = ::fork();
            // The exit status carries the child's result back, and _exit keeps it from running on
            // into the rest of the test.
            if (child == 0) ::_exit(second_writer() ? 0 : 1);
        }
        // Returns only after the rotation and the write, so the "go" that follows always finds a
        // new, short app.log in place.
        const bool first_wrote = append_sealed_log_line(log, "first").has_value();
        (void)!::write(go[1], "g", 1);
        if (thread.joinable()) thread.join();
        if (child > 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
            second_wrote = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        // The hook refers to this round's pipes, so it is cleared once both writers have ended and
        // before the pipes are closed.
        set_rotation_pause_for_tests({});
        for (int fd : {saw[0], saw[1], go[0], go[1]}) ::close(fd);

        const bool as_thread = second == Second::Thread;
        EXPECT_TRUE(first_wrote && second_wrote) << as_thread;
        const std::string old = read_file(dir / "old.log");
        // A second rotation would have replaced the history with a file of one sealed line, so
        // size and start together show that there was only one.
        EXPECT_EQ(old.size(), static_cast<size_t>(limit + 1)) << as_thread;
        EXPECT_TRUE(old.starts_with("HISTORY\n")) << as_thread;
        std::vector<std::string> app;
        for (const auto& line : file_lines(log)) app.push_back(unseal_log_line(line));
        // The second writer was held back, so its line must come after the first one's, in the
        // same file.
        EXPECT_EQ(app, (std::vector<std::string>{"first", "second"})) << as_thread;
    }
}

// Several threads in each of several processes write while app.log is full: one
// rotation, the history whole in old.log, and no line lost.
TEST(SealedLog, ManyWritersAcrossARotationLoseNoLine) {
    TempHome home;
    const fs::path log = full_log(home);
    const fs::path dir = log.parent_path();
    const off_t limit = 8 * 1024 * 1024;

    constexpr int kProcesses = 3, kThreads = 4, kLines = 25;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    // Each thread waits for the start signal and then appends its lines, through
    // the program's writer that keeps the file open or the one that opens it per line.
    const auto run_writers = [&](int process) {
        std::vector<std::thread> threads;
        std::atomic<bool> go{false};
        for (int t = 0; t < kThreads; ++t) {
            // t is captured by value because the loop goes on changing it while the threads start.
            threads.emplace_back([&, t] {
                while (!go) std::this_thread::yield();
                for (int i = 0; i < kLines; ++i) {
                    const std::string text = fmt::format("p{} t{} line {}", process, t, i);
                    // Even threads use append_log_line, odd ones append_sealed_log_line, so both
                    // ways of writing meet at the rotation.
                    if (t % 2 == 0) append_log_line(text);
                    else (void)append_sealed_log_line(log, text);
                }
            });
        }
        char byte = 0;
        // Each process takes one byte from the shared pipe and then frees its own threads through
        // "go", which the other processes can't see.
        if (::read(start[0], &byte, 1) != 1) return;
        go = true;
        for (auto& t : threads) t.join();
    };
    std::vector<pid_t> children;
    for (int p = 1; p < kProcesses; ++p) {
        // The children are forked before this process starts its own writers: a fork copies only
        // the calling thread, and a lock that another thread held at that moment would stay locked
        // in the child.
        pid_t pid = ::fork();
        if (pid == 0) {
            run_writers(p);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    std::thread parent_writers([&] { run_writers(0); });
    // One byte for each of the three processes, the parent included, written at once so that they
    // start close together.
    const std::string go(kProcesses, 'g');
    ASSERT_EQ(::write(start[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    parent_writers.join();
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ::close(start[0]);
    ::close(start[1]);

    const std::string old = read_file(dir / "old.log");
    EXPECT_TRUE(old.starts_with("HISTORY\n")) << "old.log lost the history: " << old.size() << " bytes";
    // At least, not exactly: lines from writers that still had the file open may follow the
    // history.
    EXPECT_GE(old.size(), static_cast<size_t>(limit + 1));
    const std::string app = read_file(log);
    // Every line is in one of the two files: a writer that still held the old
    // file in the moment of the rotation put its line in old.log.
    const auto lines = std::count(old.begin(), old.end(), '\n') - 1 + std::count(app.begin(), app.end(), '\n');
    // 3 processes with 4 threads and 25 lines each make 300. The 1 taken off above is the newline
    // of "HISTORY", which no writer wrote.
    EXPECT_EQ(lines, kProcesses * kThreads * kLines);
    EXPECT_LE(app.size(), static_cast<size_t>(limit));
}

TEST(FileLogger, EachLineIsInTheFileAtOnceAndFollowsTheLogWhenItMoves) {
    TempHome home;
    const fs::path dir = home.home() / "logs";
    const fs::path log = dir / "app.log";
    const fs::path old = dir / "old.log";
    struct Case {
        std::string what;
        std::function<void()> before;   // what another process does to the log first
        std::vector<std::string> want_app, want_old;
    };
    // The cases build on each other and must keep their order: each finds the files the previous
    // one left. After a rename or removal, a file kept open would still take the line but no
    // longer be app.log, so the writer has to notice that the path now leads elsewhere, or
    // nowhere.
    const Case cases[] = {
        {"a first line", [] {}, {"first"}, {}},
        {"the next line", [] {}, {"first", "next"}, {}},
        {"rotated by another process", [&] { fs::rename(log, old); }, {"after the rotation"}, {"first", "next"}},
        {"removed", [&] { fs::remove(log); }, {"after the removal"}, {"first", "next"}},
        {"replaced by another file", [&] { write_file(log, sealed_line("written elsewhere")); },
         {"written elsewhere", "into the replacement"}, {"first", "next"}},
        {"its folder removed", [&] { fs::remove_all(dir); }, {"in a new folder"}, {}},
    };
    const std::string texts[] = {"first", "next", "after the rotation", "after the removal", "into the replacement",
                                 "in a new folder"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        c.before();
        append_log_line(texts[i]);
        // read_log gives old.log's lines before those of app.log, so the expected list is joined
        // in that order.
        EXPECT_EQ(read_log(log, 0 + 100), [&] {
            std::vector<std::string> want = c.want_old;
            want.insert(want.end(), c.want_app.begin(), c.want_app.end());
            return want;
        }()) << c.what;
        // The joined list can't tell which file a line went to, so app.log is checked by itself
        // too.
        std::vector<std::string> app_only;
        for (const auto& line : file_lines(log)) app_only.push_back(unseal_log_line(line));
        EXPECT_EQ(app_only, c.want_app) << c.what;
    }
    struct stat st{};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    // The last case removed the folder, so this is the mode the writer gave it when it made it
    // again.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const fs::path& f : {log, with_suffix(log, ".lock")}) {
        // The lock file need not exist at this point; if it does, it must be as private as the
        // log.
        if (!fs::exists(f)) continue;
        EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write) << f;
    }
}

TEST(FileLogger, AppendsSealedLinesToTheHomesLog) {
    TempHome home;
    // Takes out the current sink and keeps it, so the file logger installed next can be undone at
    // the end.
    LogSink previous = set_log_sink({});
    install_file_logger();
    set_debug_logging(true);   // even then the file takes INFO and above only
    log_info("vantrel::timing", "app started {}", kVersion);
    log_debug("vantrel::timing", "not written");
    // One record with a newline is stored as one sealed line but read back as two, hence 3
    // newlines in the file and 4 lines from read_log.
    log_warn("vantrel_core::secret", "two\nlines");
    log_error("vantrel::desktop", "the end");
    set_debug_logging(false);
    set_log_sink(previous);

    const fs::path log = home.home() / "logs" / "app.log";
    EXPECT_EQ(log_file_path(), log);
    const std::string stored = read_file(log);
    EXPECT_TRUE(stored.starts_with("AQAAANCMnd8"));
    EXPECT_EQ(stored.find("app started"), std::string::npos);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 3);

    const auto lines = read_log(log, 10);
    ASSERT_EQ(lines.size(), 4u);
    const std::regex stamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}Z )");
    EXPECT_TRUE(std::regex_search(lines[0], stamp)) << lines[0];
    // The version is written out here while the record takes it from kVersion, so a new version
    // has to be entered here as well.
    EXPECT_TRUE(lines[0].ends_with("Z INFO vantrel::timing: app started 0.7.23")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("Z WARN vantrel_core::secret: two")) << lines[1];
    EXPECT_EQ(lines[2], "lines");
    EXPECT_TRUE(lines[3].ends_with("Z ERROR vantrel::desktop: the end")) << lines[3];
}

TEST(FileLogger, AppendLineCreatesTheLogsFolderAndNeverFails) {
    TempHome home;
    // The text is stored as given, without a time or level, and the folder it needs is created on
    // the way.
    append_log_line("Vantrel couldn't start.");
    EXPECT_EQ(read_log(home.home() / "logs" / "app.log", 5), std::vector<std::string>{"Vantrel couldn't start."});

    // A file where the folder should be: the line is lost, quietly.
    fs::remove_all(home.home() / "logs");
    test::write_file(home.home() / "logs", "not a folder");
    append_log_line("lost");
    // The file in the folder's place is left as it was, neither replaced nor written to.
    EXPECT_EQ(read_file(home.home() / "logs"), "not a folder");
}

}  // namespace
}  // namespace vantrel::core
