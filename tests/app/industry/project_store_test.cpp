/*
 * Tests how the project book is loaded from and saved to one JSON setting, and the lock that keeps
 * its writers apart. Most tests go through add_project, which does a writer's full step, and then
 * compare the raw stored text or reload the book. The first ones cover the stored form and the
 * refusals that protect a book that can't be read or written; the later ones set threads, then
 * processes, against each other and count what is left.
 */
#include "app/industry/project_store.hpp"

#include "domain/industry/industry_project.hpp"
#include "platform/file_lock.hpp"
#include "tests/support/child_main.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/raw_settings.hpp"
#include "tests/support/temp_home.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::app {
namespace {

constexpr std::string_view kKey = "industry_projects";

// One writer's whole step: lock, load, add a project, save.
Status add_project(std::string name) {
    // The lock lives until the function returns, so it covers the save too. Without it two writers
    // could load the same book, and the later save would drop the other's project.
    auto lock = TRY(lock_project_book());
    domain::Book book = TRY(load_project_book());
    // Also moves the book's next_id on, so the save below stores the new project and the raised
    // counter together.
    const uint64_t id = TRY(domain::allocate_project_id(book));
    book.projects.push_back(domain::Project{.id = id, .name = std::move(name), .created = "2026-01-31T09:05:00Z"});
    return save_project_book(book);
}

TEST(ProjectStore, TheFirstProjectOfAnEmptyBookIsStoredCanonically) {
    test::TempHome home;
    // A home with nothing stored loads as a default book, not as an error; the first project can
    // be added without any setup.
    EXPECT_EQ(MUST(load_project_book()), domain::Book{});
    MUST(add_project("Rifters"));
    // Keys come in alphabetical order and empty fields are written out, so equal books give equal
    // text. The first id is 1, which leaves next_id at 2.
    EXPECT_EQ(test::raw_setting(kKey),
              R"({"claimed_sales":[],"ignored_jobs":[],"next_id":2,"projects":[{"archived":false,"build_at":0,)"
              R"("choices":{},"costs":[],"created":"2026-01-31T09:05:00Z","id":1,"jobs":[],"name":"Rifters",)"
              R"("notes":"","targets":[]}]})");
    EXPECT_EQ(MUST(load_project_book()).projects.at(0).name, "Rifters");
}

TEST(ProjectStore, AnUnknownMemberIsDroppedAndAnUnchangedBookIsNotRewritten) {
    test::TempHome home;
    // Just id, name and created are given: the other known fields may be absent, while the unknown
    // color is accepted on load and gone after the save.
    test::put_raw_setting(kKey, R"({"projects":[{"id":7,"name":"a","created":"b","color":"red"}]})");
    const domain::Book book = MUST(load_project_book());
    MUST(save_project_book(book));
    const auto saved = test::raw_setting(kKey);
    EXPECT_EQ(saved->find("color"), std::string::npos);
    // The first save brought the text into its stored form, so another load and save must give the
    // very same text.
    MUST(save_project_book(MUST(load_project_book())));
    EXPECT_EQ(test::raw_setting(kKey), saved);
}

TEST(ProjectStore, AnUnreadableBookIsRefusedLoggedAndNeverReplaced) {
    const std::string why_prefix = "WARN vantrel::projects: industry_projects can't be read: ";
    // An empty second value means that the parser's own wording isn't checked, just the prefix.
    // The last case is valid JSON but not an object, and must not pass for an empty book.
    const std::pair<std::string, std::string> cases[] = {
        {"not json", ""},
        {R"({"projects":[{"id":1,"name":"a"}]})", "missing field `created`"},
        {R"({"next_id":1,"next_id":1})", "duplicate field `next_id`"},
        {R"(null)", "invalid type for `the book`: expected an object"},
    };
    for (const auto& [stored, why] : cases) {
        test::TempHome home;
        test::put_raw_setting(kKey, stored);
        test::LogCapture log;
        auto book = load_project_book();
        ASSERT_FALSE(book.has_value()) << stored;
        EXPECT_EQ(book.error().text, kProjectBookUnreadableText);
        // Taken before add_project below, whose own load meets the same bad text and would log
        // again.
        const auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << stored;
        EXPECT_TRUE(lines[0].starts_with(why_prefix)) << lines[0];
        if (!why.empty()) EXPECT_EQ(lines[0], why_prefix + why);
        EXPECT_FALSE(add_project("new").has_value()) << "a writer stops at the refusal";
        EXPECT_EQ(test::raw_setting(kKey), stored) << "the stored text is left as it is";
    }
}

TEST(ProjectStore, ADatabaseThatCantBeReadIsNoEmptyBook) {
    test::TempHome home;
    MUST(add_project("kept"));
    const auto stored = test::raw_setting(kKey);
    {
        // Reads fail until the end of this block. If a failed read counted as an empty book,
        // add_project would save a book holding just "lost" over the stored one.
        test::SettingReadsFail reads_fail;
        test::LogCapture log;
        auto book = load_project_book();
        ASSERT_FALSE(book.has_value());
        EXPECT_EQ(book.error().text, kProjectBookUnreadableText);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.lines()[0].starts_with("WARN vantrel::projects: industry_projects can't be read: "));
        EXPECT_FALSE(add_project("lost").has_value());
    }
    EXPECT_EQ(test::raw_setting(kKey), stored);
    EXPECT_EQ(MUST(load_project_book()).projects.size(), 1u);
}

TEST(ProjectStore, ABookWithoutAFiniteAmountIsNotSaved) {
    test::TempHome home;
    MUST(add_project("kept"));
    const auto stored = test::raw_setting(kKey);
    // JSON has no way to write NaN or infinity, so the save must refuse the whole book rather than
    // store something that can't be loaded again.
    for (double bad : {std::nan(""), double(INFINITY)}) {
        domain::Book book = MUST(load_project_book());
        book.projects[0].costs.push_back(domain::Cost{"haul", bad});
        auto saved = save_project_book(book);
        ASSERT_FALSE(saved.has_value());
        EXPECT_EQ(saved.error().text, kProjectBookNotFiniteText);
        EXPECT_EQ(test::raw_setting(kKey), stored);
    }
}

TEST(ProjectStore, WritersHoldingTheLockNeverLoseEachOthersProjects) {
    test::TempHome home;
    constexpr int kThreads = 4, kEach = 10;
    {
        // The threads join when this block ends, so the book is loaded after the last save.
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([t] {
                for (int i = 0; i < kEach; ++i) EXPECT_TRUE(add_project(fmt::format("{}-{}", t, i)).has_value());
            });
    }
    const domain::Book book = MUST(load_project_book());
    // 4 threads with 10 projects each make 40. A lost update would show as a smaller count, and an
    // id given out twice as a smaller set below.
    ASSERT_EQ(book.projects.size(), size_t{kThreads * kEach});
    std::set<uint64_t> ids;
    for (const auto& p : book.projects) ids.insert(p.id);
    EXPECT_EQ(ids.size(), book.projects.size());
}

constexpr int kWriterThreads = 2, kEachWriterAdds = 25;
// Printed by the child and awaited by the parent, so both sides must use the same text.
constexpr std::string_view kWriterReady = "writer ready\n";

// One of the processes below, a fresh start of this program on the test's home:
// its threads add their projects once standard input ends, and it ends in 0 when
// every save succeeded.
[[maybe_unused]] const bool kProjectWriter = test::register_child_main("project-writer", [](std::string_view process) {
    (void)core::set_sealer(std::make_shared<test::TestSealer>());
    // Open the database before the start, so neither process is still opening
    // it while the other writes.
    (void)load_project_book();
    (void)!::write(STDOUT_FILENO, kWriterReady.data(), kWriterReady.size());
    char byte = 0;
    // Throws away any input and blocks until the parent closes the pipe; that end of input is the
    // start signal.
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    // Atomic because the writer threads may clear it at the same time. They have joined by the
    // time it is read for the exit code.
    std::atomic<bool> all_saved = true;
    {
        std::vector<std::jthread> writers;
        for (int t = 0; t < kWriterThreads; ++t)
            writers.emplace_back([&all_saved, process, t] {
                for (int i = 0; i < kEachWriterAdds; ++i)
                    if (!add_project(fmt::format("{}-{}-{}", process, t, i))) all_saved = false;
            });
    }
    return all_saved ? 0 : 1;
});

// Two processes on one data folder, as two servers sharing a home would be: only
// the lock file keeps them apart, as each has a mutex of its own.
TEST(ProjectStore, TwoProcessesOnOneDataFolderKeepEveryProject) {
    test::TempHome home;
    constexpr int kProcesses = 2;
    using test::ChildProcess;
    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (int c = 0; c < kProcesses; ++c) {
        // The number becomes the first part of the child's project names, and the pipe lets the
        // parent hold the child back until both are ready.
        writers.push_back(test::start_child_main("project-writer", std::to_string(c), {}, ChildProcess::Input::Pipe));
        ASSERT_TRUE(writers.back()->started());
    }
    // Both start together, once both have the database open.
    for (auto& writer : writers)
        ASSERT_TRUE(writer->read_stdout_until(kWriterReady, std::chrono::minutes(2))) << writer->err();
    // Closed in a loop of its own, after both children have reported ready, so their writes
    // overlap as much as possible.
    for (auto& writer : writers) writer->close_stdin();
    for (auto& writer : writers)
        EXPECT_EQ(writer->wait(std::chrono::minutes(5)), 0) << "every save of the child succeeded\n" << writer->err();
    const domain::Book book = MUST(load_project_book());
    // 2 processes with 2 threads and 25 projects each make 100.
    ASSERT_EQ(book.projects.size(), size_t{kProcesses * kWriterThreads * kEachWriterAdds});
    std::set<uint64_t> ids;
    for (const auto& p : book.projects) ids.insert(p.id);
    EXPECT_EQ(ids.size(), book.projects.size());
}

TEST(ProjectStore, TheLockShutsOutOtherProcessesUntilReleased) {
    test::TempHome home;
    {
        auto held = MUST(lock_project_book());
        // A fresh open file stands in for another server on the same data folder.
        auto other = platform::try_lock_file(project_book_lock_path());
        ASSERT_FALSE(other.has_value());
        EXPECT_EQ(other.error().text, platform::kLockHeldText);
    }
    // The guard went out of scope with the block above, so the same call now succeeds.
    EXPECT_TRUE(platform::try_lock_file(project_book_lock_path()).has_value());
    // The lock file sits directly in the data folder, so servers sharing that folder meet on the
    // same file.
    EXPECT_EQ(project_book_lock_path().parent_path(), home.data());
}

}  // namespace
}  // namespace vantrel::app
