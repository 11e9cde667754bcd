/*
 * Exercises the star map update from the pointer file to the installed universe.db, first through
 * its parts (pointer parsing, progress reports, the temporary zip) and then through whole
 * update_sde runs. Those runs talk to a fake HTTP site and share a fixture that redirects the base
 * address and TMPDIR through the environment and replaces the clock, the sleep and the stall limit
 * with test hooks. A run asks for the pointer file, downloads the zip into a temporary file,
 * imports it and puts the database in place; the messages collected in said show how far it came.
 * Many tests call install() first, because an update behaves differently once a usable build
 * exists.
 */
#include "core/sde/sde_update.hpp"

#include "core/storage/config.hpp"
#include "base/json_read.hpp"
#include "core/sde/sde_import_map.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/sde_zip.hpp"
#include "core/sde/universe_db.hpp"
#include "tests/support/esi_test_env.hpp"
#include "tests/support/http_fake.hpp"
#include "tests/support/sde_site.hpp"
#include "tests/support/temp_home.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cerrno>
#include <cstdlib>
#include <regex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace vantrel::core {
namespace {

using namespace std::chrono_literals;
using test::FakeReply;
using test::FakeRequest;
using test::kSmallSdeBuild;
using Texts = std::vector<std::string>;

// The quarter second is exact in binary, so formatting this value gives the same text that the
// update stores as checked_at, and tests can compare strings.
constexpr double kNow = 1'750'000'000.25;

std::string checking() { return std::string(kSdeCheckingText); }
std::string saving() { return std::string(kSdeSavingText); }
std::string retrying() { return std::string(kSdeRetryText); }

// ---------------------------------------------------------------- pointer file

TEST(SdePointer, FindsTheBuildOnTheSdeLineOnly) {
    // want holds either the build number or the expected failure, so one loop covers both
    // outcomes.
    struct Case {
        std::string name;
        std::string text;
        Result<int64_t> want;
    };
    const std::string no_number(kSdeNoBuildNumberText);
    // The first line whose _key is "sde" decides, even when its number is unusable: the text
    // "3044337" fails although a valid 5 follows. The limit is the signed 64-bit maximum, so
    // 9223372036854775807 passes and one more fails. A line that is not JSON fails the parse if it
    // comes before the sde line, whereas valid JSON of another shape is passed over.
    const Case cases[] = {
        {"CCP's form", test::sde_pointer_text(3044337), 3044337},
        {"one line without line feed", R"({"_key":"sde","buildNumber":7})", 7},
        {"white space lines", " \t\n\n{\"_key\":\"sde\",\"buildNumber\":8}\n  \n", 8},
        {"largest signed", R"({"_key":"sde","buildNumber":9223372036854775807})", 9223372036854775807},
        {"first sde line wins", "{\"_key\":\"sde\",\"buildNumber\":1}\n{\"_key\":\"sde\",\"buildNumber\":2}\n", 1},
        {"other lines of any kind passed over",
         "[1,2]\n\"sde\"\n{\"_key\":5,\"buildNumber\":4}\n{\"_key\":\"sde\",\"buildNumber\":3}\n", 3},
        {"number as text", "{\"_key\":\"sde\",\"buildNumber\":\"3044337\"}\n{\"_key\":\"sde\",\"buildNumber\":5}",
         fail(no_number)},
        {"number missing", "{\"_key\":\"sde\"}\n{\"_key\":\"sde\",\"buildNumber\":5}", fail(no_number)},
        {"floating point", R"({"_key":"sde","buildNumber":3044337.0})", fail(no_number)},
        {"beyond signed 64 bits", R"({"_key":"sde","buildNumber":9223372036854775808})", fail(no_number)},
        {"no sde line", R"({"_key":"types","buildNumber":5})", fail(no_number)},
        {"empty", "", fail(no_number)},
        {"bad line before the sde line", "{\"_key\":\n{\"_key\":\"sde\",\"buildNumber\":5}",
         fail(parse_json("{\"_key\":").error().text)},
    };
    for (const Case& c : cases) {
        auto got = parse_sde_pointer(c.text);
        // Both sides must agree on success before either is dereferenced below, hence the fatal
        // check.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << c.name;
        if (got)
            EXPECT_EQ(*got, *c.want) << c.name;
        else
            EXPECT_EQ(got.error().text, c.want.error().text) << c.name;
    }
}

// ---------------------------------------------------------------- progress

TEST(SdeDownloadProgress, ReportsEachFurtherFiveMebibytes) {
    constexpr uint64_t MiB = 1 << 20;
    struct Case {
        std::string name;
        std::optional<uint64_t> total;
        std::vector<uint64_t> writes;
        Texts want;
    };
    // The distance to the next report runs from the last reported size, not from multiples of
    // five. After a report at 6 MiB, a write of 4 MiB gives 10 and stays silent, MiB - 1 is still
    // one byte short, and the last byte reaches 11. Sizes are cut to whole MiB, so a total of 10
    // MiB less one byte reads as 9.
    const Case cases[] = {
        {"below the first mark", 100 * MiB, {5 * MiB - 1}, {}},
        {"exactly at the mark", 100 * MiB, {5 * MiB}, {"Downloading the star map: 5 of 100 MB\u2026"}},
        {"the next mark counts from the report",
         100 * MiB,
         {6 * MiB, 4 * MiB, MiB - 1, 1},
         {"Downloading the star map: 6 of 100 MB\u2026", "Downloading the star map: 11 of 100 MB\u2026"}},
        {"one big write reports once", std::nullopt, {23 * MiB}, {"Downloading the star map: 23 MB\u2026"}},
        {"rounded down", 10 * MiB - 1, {5 * MiB + MiB - 1}, {"Downloading the star map: 5 of 9 MB\u2026"}},
        {"no total",
         std::nullopt,
         {3 * MiB, 3 * MiB, 5 * MiB},
         {"Downloading the star map: 6 MB\u2026", "Downloading the star map: 11 MB\u2026"}},
    };
    for (const Case& c : cases) {
        Texts said;
        uint64_t passed = 0;
        // The sink counts what reaches it, which lets the test compare bytes passed on with bytes
        // counted by written().
        DownloadProgress progress([&](std::string_view bytes) { passed += bytes.size(); return ok(); },
                                  [&](std::string_view t) { said.emplace_back(t); });
        progress.set_total(c.total);
        uint64_t sum = 0;
        for (uint64_t n : c.writes) {
            ASSERT_TRUE(progress.write(std::string(n, 'x'))) << c.name;
            sum += n;
        }
        EXPECT_EQ(said, c.want) << c.name;
        EXPECT_EQ(progress.written(), sum) << c.name;
        EXPECT_EQ(passed, sum) << c.name;
    }
}

TEST(SdeDownloadProgress, AWriteFailureIsReturnedAndNotCounted) {
    Texts said;
    // The 6 MiB write is past the first 5 MiB mark, so the empty list of messages shows that bytes
    // the sink refused do not trigger a report either.
    DownloadProgress progress([](std::string_view) -> Status { return fail_os("No space left on device", ENOSPC); },
                              [&](std::string_view t) { said.emplace_back(t); });
    auto w = progress.write(std::string(6 << 20, 'x'));
    ASSERT_FALSE(w);
    EXPECT_EQ(w.error().text, "No space left on device");
    EXPECT_EQ(progress.written(), 0u);
    EXPECT_TRUE(said.empty());
}

// ---------------------------------------------------------------- temporary file

TEST(SdeTempZip, IsPrivateUnpredictableAndGoesAway) {
    test::TempHome home;
    const fs::path dir = home.root() / "tmp";
    fs::create_directories(dir);
    fs::path first, second;
    {
        // Same folder, same build and same process: the six random characters are all that can
        // keep these two names apart.
        auto a = TempZipFile::create(dir, 42);
        auto b = TempZipFile::create(dir, 42);
        ASSERT_TRUE(a && b);
        first = a->path();
        second = b->path();
        EXPECT_NE(first, second);
        const std::regex shape(fmt::format("vantrel-sde-42-{}-[A-Za-z0-9]{{6}}\\.zip", ::getpid()));
        for (const fs::path& p : {first, second}) {
            EXPECT_TRUE(std::regex_match(p.filename().string(), shape)) << p;
            EXPECT_EQ(p.parent_path(), dir);
            // The mode must be exactly 0600, readable and writable by the owner alone; the mask
            // drops the file type bits that stat also returns.
            struct stat st {};
            ASSERT_EQ(::stat(p.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u) << p;
        }
        ASSERT_TRUE(a->close());
        EXPECT_TRUE(fs::exists(first)) << "closing keeps the file for the zip reader";
        // The move hands over the path, and with it the duty to delete. The emptied object a is
        // destroyed in this scope as well, and the folder listing afterwards shows that all three
        // destructors together leave nothing behind.
        TempZipFile moved(std::move(*a));
        EXPECT_EQ(moved.path(), first);
    }
    EXPECT_EQ(test::folder_names(dir), Texts{});

    // The folder has to exist beforehand; create() does not make it but reports the system error
    // with the folder's path in front.
    auto missing = TempZipFile::create(dir / "gone", 42);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().text, (dir / "gone").string() + ": No such file or directory");
}

// ---------------------------------------------------------------- update

class SdeUpdateTest : public ::testing::Test {
protected:
    test::HttpFake site;
    test::EsiTestEnv env;
    fs::path tmp;
    // The now hook reads this member on each call, so a test moves time by assigning to it. It
    // stands still otherwise.
    double clock = kNow;
    // The sleep hook records the requested pauses here instead of waiting, so a retry costs no
    // real time.
    std::vector<std::chrono::seconds> pauses;
    Texts said;
    SdeUpdateHooks previous;

    void SetUp() override {
        ::setenv(std::string(kSdeBaseEnv).c_str(), site.base_url().c_str(), 1);
        // mkdtemp overwrites the six X characters in place, which is why it gets a writable
        // string. A folder of its own lets tests demand that it is empty after an update.
        std::string tmpl = (env.home().root() / "tmp-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(tmpl.data()));
        tmp = tmpl;
        ::setenv("TMPDIR", tmp.c_str(), 1);
        // The hooks capture this, so they must be replaced before the fixture dies; TearDown does
        // that with the saved previous set. The one-second stall time keeps the stalled transfer
        // test short.
        previous = set_sde_update_hooks_for_tests({
            .now = [this] { return clock; },
            .sleep = [this](std::chrono::seconds s) { pauses.push_back(s); },
            .stall_time = 1s,
        });
    }
    void TearDown() override {
        set_sde_update_hooks_for_tests(previous);
        ::unsetenv(std::string(kSdeBaseEnv).c_str());
        ::unsetenv("TMPDIR");
    }

    Result<int64_t> update(bool force) {
        // Clearing first means that said describes the latest call alone, also when a test updates
        // several times.
        said.clear();
        return update_sde(force, [this](std::string_view t) { said.emplace_back(t); });
    }
    fs::path db() const { return env.data_dir() / "universe.db"; }
    std::string pointer_url() const { return site.base_url() + std::string(test::kSdePointerRoute); }
    std::string zip_url(int64_t build = kSmallSdeBuild) const { return site.base_url() + test::sde_zip_route(build); }
    size_t zip_requests(int64_t build = kSmallSdeBuild) const { return site.count("GET", test::sde_zip_route(build)); }
    size_t pointer_requests() const { return site.count("GET", test::kSdePointerRoute); }

    Texts warnings() const {
        Texts out;
        for (const std::string& l : env.log_lines())
            if (l.starts_with("WARN ")) out.push_back(l);
        return out;
    }
    // The messages of a complete run without retry. The small test archive stays below the first
    // progress mark, so no progress lines appear between downloading and reading.
    Texts full_run(int64_t build = kSmallSdeBuild) const {
        return {checking(), sde_downloading_text(build), sde_reading_text(build), saving()};
    }

    // Forces an update at the current clock, which also records checked_at. An unforced update
    // right afterwards is therefore not due. Both logs are emptied so that later request counts
    // and warnings belong to the test itself.
    void install() {
        test::serve_sde_site(site, kSmallSdeBuild, test::small_sde_bytes());
        auto got = update(true);
        ASSERT_TRUE(got) << got.error().text;
        site.clear_log();
        env.clear_log();
    }
};

TEST_F(SdeUpdateTest, AFirstRunDownloadsImportsAndInstalls) {
    test::serve_sde_site(site, kSmallSdeBuild, test::small_sde_bytes());
    auto got = update(false);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(*got, kSmallSdeBuild);
    EXPECT_EQ(said, full_run());
    EXPECT_EQ(sde_version(db()), kSmallSdeBuild);
    // checked_at is stored as the text of the hook's time, including the fraction.
    EXPECT_EQ(meta_get(db(), "checked_at"), fmt::format("{}", kNow));

    auto conn = open_universe_db(db());
    ASSERT_TRUE(conn);
    // The fallback of -1 keeps a query without a value apart from an empty table, which would
    // count 0.
    const int64_t systems = conn->query_int("SELECT COUNT(*) FROM systems")->value_or(-1);
    const int64_t gates = conn->query_int("SELECT COUNT(*) FROM gates")->value_or(-1);
    EXPECT_GT(systems, 0);
    // Built from the counts read back from the database, the expected line proves that the logged
    // totals match what was really stored.
    const Texts infos = [&] {
        Texts out;
        for (const std::string& l : env.log_lines())
            if (l.starts_with("INFO vantrel_core::sde")) out.push_back(l);
        return out;
    }();
    EXPECT_EQ(infos, Texts{fmt::format("INFO vantrel_core::sde: SDE map {} loaded: {} systems, {} gate links",
                                       kSmallSdeBuild, systems, gates)});

    const auto reqs = site.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, test::kSdePointerRoute);
    EXPECT_EQ(reqs[1].path, test::sde_zip_route(kSmallSdeBuild));
    for (const FakeRequest& r : reqs) EXPECT_EQ(r.header("User-Agent"), "vantrel/0.7.23 (pilot@example.com)");
    // Neither the downloaded zip nor the database's .tmp companion may outlast a successful run.
    EXPECT_EQ(test::folder_names(tmp), Texts{});
    EXPECT_FALSE(fs::exists(db().string() + ".tmp"));
}

TEST_F(SdeUpdateTest, WithoutAContactNothingIsFetched) {
    test::serve_sde_site(site, kSmallSdeBuild, test::small_sde_bytes());
    // The round without a database has to come first, because install() creates one and nothing in
    // the loop removes it.
    for (bool installed : {false, true}) {
        if (installed) install();
        // A contact is missing when it is empty, blank, or the word "unset" in any letter case
        // with white space around it.
        for (const char* contact : {"", "   ", "unset", " UnSet\t"}) {
            env.set_contact(contact);
            for (bool force : {false, true}) {
                // Moving on by two intervals makes a check due each time, so the absence of
                // requests is due to the contact and not to the daily limit.
                clock += 2 * kSdeCheckIntervalSeconds;
                auto got = update(force);
                ASSERT_FALSE(got) << '"' << contact << '"';
                EXPECT_EQ(got.error().text, kContactProblemText) << '"' << contact << '"';
                EXPECT_EQ(site.requests().size(), 0u) << '"' << contact << '"';
                EXPECT_EQ(said, Texts{});
            }
        }
        EXPECT_EQ(fs::exists(db()), installed) << "the check never creates universe.db";
        // The second round's install() needs a valid contact, or it would be refused like the
        // calls above.
        env.set_contact("pilot@example.com");
    }
}

TEST_F(SdeUpdateTest, ChecksAtMostOnceADayUnlessForced) {
    install();
    struct Case {
        std::string name;
        double age;
        bool force;
        size_t pointer, zip;
    };
    // The boundary is inclusive: at an age of 86,399 seconds nothing is fetched, at 86,400 the
    // pointer is read. An unchanged build number then ends the run without a download, unless it
    // is forced.
    const Case cases[] = {
        {"just checked", 0, false, 0, 0},
        {"checked 86,399 s ago", 86'399, false, 0, 0},
        {"checked 86,400 s ago: same build, no download", 86'400, false, 1, 0},
        {"forced right after a check: the same build again", 0, true, 1, 1},
    };
    for (const Case& c : cases) {
        // Earlier rows may have recorded a newer check, so the stored time is put back before each
        // age is applied.
        ASSERT_TRUE(meta_set(db(), "checked_at", fmt::format("{}", kNow)));
        clock = kNow + c.age;
        site.clear_log();
        auto got = update(c.force);
        ASSERT_TRUE(got) << c.name << ": " << got.error().text;
        EXPECT_EQ(*got, kSmallSdeBuild) << c.name;
        EXPECT_EQ(pointer_requests(), c.pointer) << c.name;
        EXPECT_EQ(zip_requests(), c.zip) << c.name;
        if (c.pointer == 0) {
            EXPECT_EQ(said, Texts{}) << c.name;
            // A skipped check must leave the time alone. If it were renewed, frequent callers
            // would push the next real check ahead of them for ever.
            EXPECT_EQ(meta_get(db(), "checked_at"), fmt::format("{}", kNow)) << c.name;
        } else {
            EXPECT_EQ(said, c.zip ? full_run() : Texts{checking()}) << c.name;
            EXPECT_EQ(meta_get(db(), "checked_at"), fmt::format("{}", clock)) << c.name << ": the check is recorded";
        }
    }
}

TEST_F(SdeUpdateTest, ANewerBuildReplacesTheInstalledOne) {
    install();
    // A marker row that the test archive does not supply. It would survive if the new build were
    // merged into the old tables, so its absence at the end shows that the contents were replaced.
    ASSERT_TRUE(open_universe_db(db())->exec("INSERT INTO regions VALUES (1, 'Left over')"));
    constexpr int64_t newer = kSmallSdeBuild + 1;
    // The same archive bytes are served under a higher number; the build number comes from the
    // pointer file, not from the zip's contents.
    test::serve_sde_site(site, newer, test::small_sde_bytes());
    clock += kSdeCheckIntervalSeconds;
    auto got = update(false);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(*got, newer);
    EXPECT_EQ(said, full_run(newer));
    EXPECT_EQ(sde_version(db()), newer);
    EXPECT_EQ(open_universe_db(db())->query_int("SELECT COUNT(*) FROM regions WHERE id = 1")->value_or(-1), 0);
    EXPECT_EQ(meta_get(db(), "checked_at"), fmt::format("{}", clock));
}

TEST_F(SdeUpdateTest, AnOlderSchemaCountsAsNothingInstalled) {
    install();
    // Only the stored schema number changes, yet the file no longer counts as installed. The daily
    // limit is then ignored, and the rebuilt database carries schema 15 again.
    ASSERT_TRUE(meta_set(db(), "schema", "14"));
    auto got = update(false);   // checked a moment ago, yet nothing usable is installed
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(zip_requests(), 1u);
    EXPECT_EQ(meta_get(db(), "schema"), "15");
}

TEST_F(SdeUpdateTest, AFirstFailedDownloadIsRetriedOnceInANewFile) {
    const std::string& zip = test::small_sde_bytes();
    FakeReply short_body = test::zip_reply(zip);
    // The reply still announces the full length but sends half of it, so the shortfall is what the
    // client has to notice.
    short_body.send_only = zip.size() / 2;
    // A few bytes, then silence: only the stall limit can end this transfer.
    FakeReply stalled = short_body;
    stalled.send_only = 100;
    stalled.stall_after_partial = true;
    struct Case {
        std::string name;
        FakeReply first;
        std::optional<std::string> warning;   // when the library's own message is not ours to fix
    };
    const Case cases[] = {
        {"server error", FakeReply::text(500, "oops"),
         fmt::format("WARN vantrel_core::sde: SDE download failed, retrying once: HTTP status 500 for {}", zip_url())},
        {"short body", short_body,
         fmt::format("WARN vantrel_core::sde: SDE download failed, retrying once: "
                     "The star map download ended early ({} of {} bytes)",
                     zip.size() / 2, zip.size())},
        {"stalled transfer", stalled, std::nullopt},
    };
    // Removing the database makes each case a first run, so the update goes ahead although the
    // clock has not moved since the previous case.
    for (const Case& c : cases) {
        ::unlink(db().c_str());
        site.clear_log();
        env.clear_log();
        pauses.clear();
        site.reply("GET", std::string(test::kSdePointerRoute), FakeReply::text(200, test::sde_pointer_text(kSmallSdeBuild)));
        // Each attempt must find exactly one private file of its own.
        Texts seen;
        int calls = 0;
        // The handler runs while the client waits for its reply, so the folder listing shows the
        // temporary files that exist during that attempt. The first call returns the broken reply,
        // the second the good one.
        site.on("GET", test::sde_zip_route(kSmallSdeBuild), [&](const FakeRequest&) {
            for (const std::string& name : test::folder_names(tmp)) {
                struct stat st {};
                ::stat((tmp / name).c_str(), &st);
                seen.push_back(fmt::format("{} {:o}", name, st.st_mode & 0777));
            }
            return calls++ == 0 ? c.first : test::zip_reply(zip);
        });
        auto got = update(false);
        ASSERT_TRUE(got) << c.name << ": " << got.error().text;
        EXPECT_EQ(*got, kSmallSdeBuild) << c.name;
        // The downloading message is not repeated for the second attempt; the retry text takes its
        // place.
        EXPECT_EQ(said, (Texts{checking(), sde_downloading_text(kSmallSdeBuild), retrying(),
                               sde_reading_text(kSmallSdeBuild), saving()}))
            << c.name;
        EXPECT_EQ(pauses, std::vector<std::chrono::seconds>{5s}) << c.name;
        EXPECT_EQ(zip_requests(), 2u) << c.name;
        const Texts warned = warnings();
        ASSERT_EQ(warned.size(), 1u) << c.name;
        if (c.warning)
            EXPECT_EQ(warned[0], *c.warning) << c.name;
        else
            EXPECT_TRUE(warned[0].starts_with("WARN vantrel_core::sde: SDE download failed, retrying once: "))
                << c.name << ": " << warned[0];
        // One entry per request means that the first attempt's file was gone before the second
        // began. Had it remained, the second listing would add two names and the total would be
        // three.
        ASSERT_EQ(seen.size(), 2u) << c.name;
        EXPECT_NE(seen[0], seen[1]) << c.name;
        for (const std::string& s : seen) EXPECT_TRUE(s.ends_with(" 600")) << c.name << ": " << s;
        EXPECT_EQ(test::folder_names(tmp), Texts{}) << c.name;
        EXPECT_EQ(sde_version(db()), kSmallSdeBuild) << c.name;
    }
}

TEST_F(SdeUpdateTest, LongDownloadsReportTheirProgress) {
    // At least 11 MiB passes the marks at 5 and 10 and leaves some room, since the first report
    // may come slightly after 5 MiB and the next is counted from there.
    const std::string zip = test::padded_sde_bytes(11 << 20);
    ASSERT_GE(zip.size(), 11u << 20);
    const uint64_t total_mib = zip.size() >> 20;
    for (bool with_length : {true, false}) {
        ::unlink(db().c_str());
        FakeReply reply = test::zip_reply(zip);
        // Without a Content-Length the total is unknown, and the messages must drop the "of N"
        // part.
        reply.omit_content_length = !with_length;
        site.reply("GET", std::string(test::kSdePointerRoute), FakeReply::text(200, test::sde_pointer_text(kSmallSdeBuild)));
        site.reply("GET", test::sde_zip_route(kSmallSdeBuild), reply);
        auto got = update(false);
        ASSERT_TRUE(got) << got.error().text;
        // Six messages: checking, downloading, two progress reports, reading and saving. The fatal
        // check also protects the indexing below.
        ASSERT_EQ(said.size(), 6u) << fmt::format("{}", fmt::join(said, " | "));
        const std::regex progress(with_length ? fmt::format("Downloading the star map: (\\d+) of {} MB\u2026", total_mib)
                                              : std::string("Downloading the star map: (\\d+) MB\u2026"));
        std::smatch m;
        ASSERT_TRUE(std::regex_match(said[2], m, progress)) << said[2];
        EXPECT_EQ(m[1], "5") << said[2];
        ASSERT_TRUE(std::regex_match(said[3], m, progress)) << said[3];
        EXPECT_EQ(m[1], "10") << said[3];
        EXPECT_EQ(said[4], sde_reading_text(kSmallSdeBuild));
        EXPECT_EQ(test::folder_names(tmp), Texts{});
    }
}

TEST_F(SdeUpdateTest, AFailureKeepsTheInstalledBuildUnlessForced) {
    install();
    const std::string installed_bytes = test::read_file(db());
    const std::string checked_before = *meta_get(db(), "checked_at");

    const std::string not_a_zip = "this is not a zip";
    const std::string no_types = test::zip_bytes(test::small_sde().without("types.jsonl"));
    // Runs the same open and import steps on a probe file to obtain the expected reason, so the
    // test need not repeat the library's wording. The bytes passed in must fail in one of the two
    // steps, because error() is read without a check.
    auto import_error = [&](const std::string& bytes) {
        const fs::path probe = env.home().root() / "probe.zip";
        test::write_file(probe, bytes);
        auto zip = ZipArchive::open(probe);
        std::string text = zip ? import_sde_types_and_map(*zip).error().text : zip.error().text;
        fs::remove(probe);
        return text;
    };
    // The pointer names a newer build. With the installed number, an unforced update would stop
    // after the check and not reach the broken zip.
    const std::string pointer = test::sde_pointer_text(kSmallSdeBuild + 1);
    const std::string zip_route = test::sde_zip_route(kSmallSdeBuild + 1);
    struct Case {
        std::string name;
        FakeReply pointer, zip;
        std::string why;
    };
    // The first four rows fail at the pointer file, so their empty zip reply plays no part.
    const Case cases[] = {
        {"pointer file missing", FakeReply::text(404, "none"), test::zip_reply(""),
         fmt::format("HTTP status 404 for {}", pointer_url())},
        {"pointer without an sde line", FakeReply::text(200, "{\"_key\":\"types\"}\n"), test::zip_reply(""),
         std::string(kSdeNoBuildNumberText)},
        {"pointer not JSON", FakeReply::text(200, "<html>"), test::zip_reply(""), parse_json("<html>").error().text},
        {"pointer not text", FakeReply::text(200, "\xff\xfe"), test::zip_reply(""),
         fmt::format("the reply from {} is not UTF-8 text", pointer_url())},
        {"zip missing both times", FakeReply::text(200, pointer), FakeReply::text(404, "gone"),
         fmt::format("HTTP status 404 for {}", site.base_url() + zip_route)},
        {"not a zip", FakeReply::text(200, pointer), test::zip_reply(not_a_zip), import_error(not_a_zip)},
        {"a member missing", FakeReply::text(200, pointer), test::zip_reply(no_types), import_error(no_types)},
    };
    for (const Case& c : cases) {
        site.reply("GET", std::string(test::kSdePointerRoute), c.pointer);
        site.reply("GET", zip_route, c.zip);
        for (bool force : {false, true}) {
            // Two intervals after the install a check is due. The time can stay the same for all
            // rows because a failed update leaves checked_at as it was.
            clock = kNow + 2 * kSdeCheckIntervalSeconds;
            env.clear_log();
            auto got = update(force);
            // A forced update reports the failure to its caller. An unforced one returns the
            // installed build as a success, and just the log tells that the update failed.
            if (force) {
                ASSERT_FALSE(got) << c.name;
                EXPECT_EQ(got.error().text, fmt::format("Star map download failed: {}. Try again on EVE access.", c.why))
                    << c.name;
            } else {
                ASSERT_TRUE(got) << c.name << ": " << got.error().text;
                EXPECT_EQ(*got, kSmallSdeBuild) << c.name;
            }
            const Texts warned = warnings();
            ASSERT_FALSE(warned.empty()) << c.name;
            // The last warning is compared because a failed download also logs one for its retry
            // before this one.
            EXPECT_EQ(warned.back(), "WARN vantrel_core::sde: SDE map update failed: " + c.why) << c.name;
            EXPECT_EQ(test::read_file(db()), installed_bytes) << c.name << ": the installed file is untouched";
            // The old check time stays, so the next unforced call tries again at once instead of
            // waiting a day.
            EXPECT_EQ(meta_get(db(), "checked_at"), checked_before) << c.name;
            EXPECT_EQ(test::folder_names(tmp), Texts{}) << c.name;
        }
    }
}

TEST_F(SdeUpdateTest, WithNothingInstalledAFailureIsReturnedAndNoFileMade) {
    site.reply("GET", std::string(test::kSdePointerRoute), FakeReply::text(503, "busy"));
    auto got = update(false);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text,
              fmt::format("Star map download failed: HTTP status 503 for {}. Try again on EVE access.", pointer_url()));
    // The run ends at the pointer file: neither a retry nor a download is announced.
    EXPECT_EQ(said, Texts{checking()});
    EXPECT_FALSE(fs::exists(db()));
}

TEST_F(SdeUpdateTest, AnUnusableTemporaryFolderFailsTheUpdate) {
    test::serve_sde_site(site, kSmallSdeBuild, test::small_sde_bytes());
    // TMPDIR will name a regular file, which the standard library rejects as a temporary folder.
    const fs::path not_a_folder = tmp / "file";
    test::write_file(not_a_folder, "x");
    ::setenv("TMPDIR", not_a_folder.c_str(), 1);
    std::error_code ec;
    (void)fs::temp_directory_path(ec);
    // Confirms the precondition on this platform; the same error code then supplies the expected
    // message.
    ASSERT_TRUE(ec);
    auto got = update(false);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, sde_failed_text(ec.message()));
    EXPECT_EQ(zip_requests(), 0u);
    EXPECT_FALSE(fs::exists(db()));
}

TEST_F(SdeUpdateTest, TheSiteAddressMustBeSafe) {
    ::setenv(std::string(kSdeBaseEnv).c_str(), "http://example.com/static", 1);
    // Asking the address check directly yields the reason that the update must pass on. The zero
    // request count shows that the refusal comes before any fetch from the site.
    auto refused = service_base_url(kSdeBaseEnv, kSdeBaseUrl);
    ASSERT_FALSE(refused);
    auto got = update(false);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().text, sde_failed_text(refused.error().text));
    EXPECT_EQ(site.requests().size(), 0u);
}

TEST_F(SdeUpdateTest, ABaseWithAPathKeepsIt) {
    ::setenv(std::string(kSdeBaseEnv).c_str(), (site.base_url() + "/mirror/").c_str(), 1);
    // Replies exist just under /mirror followed by the usual route. The base ends in a slash, so
    // losing the path or doubling that slash would miss them.
    site.reply("GET", "/mirror" + std::string(test::kSdePointerRoute),
               FakeReply::text(200, test::sde_pointer_text(kSmallSdeBuild)));
    site.reply("GET", "/mirror" + test::sde_zip_route(kSmallSdeBuild), test::zip_reply(test::small_sde_bytes()));
    auto got = update(false);
    ASSERT_TRUE(got) << got.error().text;
    EXPECT_EQ(*got, kSmallSdeBuild);
}

TEST_F(SdeUpdateTest, ConcurrentCallersRunOneAfterTheOther) {
    test::serve_sde_site(site, kSmallSdeBuild, test::small_sde_bytes());
    // Starting from a failure exposes a caller that did not store its result.
    std::vector<Result<int64_t>> results(3, fail("not run"));
    {
        // The jthread destructors join at the end of this scope, so the results are read after all
        // callers have finished. Each thread writes to its own element, and the vector is not
        // resized meanwhile.
        std::vector<std::jthread> callers;
        // No message callback is given: it is optional, and said is not guarded against use from
        // several threads.
        for (auto& r : results) callers.emplace_back([&r] { r = update_sde(false, nullptr); });
    }
    for (const auto& r : results) {
        ASSERT_TRUE(r) << r.error().text;
        EXPECT_EQ(*r, kSmallSdeBuild);
    }
    // One caller does the work. The others then find a check recorded at the same frozen time, so
    // nothing is due and they return the installed build without a request.
    EXPECT_EQ(pointer_requests(), 1u);
    EXPECT_EQ(zip_requests(), 1u);
}

}  // namespace
}  // namespace vantrel::core
