/*
 * Encrypts a plain user database, plants further copies in different states beside it, and checks
 * which of them the listing reports and which ones sealing turns into sealed files. The checks run
 * as one sequence on a single temporary home: the first seal pass changes files that the second
 * pass and the last listing see, so the steps can't be reordered.
 */
#include "core/db/plain_copies.hpp"

#include "core/db/db.hpp"
#include "core/db/dbcrypt.hpp"
#include "core/storage/seal.hpp"
#include "tests/core/db/plain_db.hpp"

#include <gtest/gtest.h>

namespace vantrel::core {
namespace {

using test::kPlainHeader;
using test::make_plain_user_db;
using test::read_file;
using test::TempHome;
using test::write_file;

constexpr auto kUserKey = TempHome::Sealing::UserKey;

TEST(PlainCopies, AreListedAndSealedOnceTheirDatabaseIsEncryptedAndHealthy) {
    TempHome home(kUserKey);
    const auto data = home.data();
    make_plain_user_db(data / "vantrel.db");
    // The encryption itself leaves vantrel.db.plain-backup behind; nothing below writes that file,
    // yet it is listed and sealed.
    ASSERT_EQ(encrypt_database(data).size(), 1u);
    // A copy whose database has not been encrypted, one that is not plain any
    // more, a big one, and one whose database is damaged.
    write_file(data / "page_cache.db.plain-backup-5", kPlainHeader);
    write_file(data / "vantrel.db.plain-backup-9", "sealed or otherwise not plain at all");
    {
        auto db = open_connection(data / "static_cache.db");
        ASSERT_TRUE(db->exec("CREATE TABLE t (x);"));
    }
    // 16 header bytes plus 3 MiB make 3,145,744 bytes, over the first pass's limit of 2,097,152.
    write_file(data / "static_cache.db.plain-backup", kPlainHeader + std::string(3 * 1'048'576, 'x'));
    write_file(data / "page_cache.db", std::string(8192, '\x5a'));

    const std::vector<PlainCopy> want = {
        {data / "page_cache.db.plain-backup-5", "page_cache.db"},
        {data / "static_cache.db.plain-backup", "static_cache.db"},
        {data / "vantrel.db.plain-backup", "vantrel.db"},
    };
    // The -9 file has a fitting name but lacks the SQLite header, so it is left out: the contents
    // decide. The order, by path, is compared too.
    EXPECT_EQ(list_plain_copies(data), want);
    EXPECT_EQ(plain_copy_names(data),
              (std::vector<std::string>{"page_cache.db.plain-backup-5", "static_cache.db.plain-backup",
                                        "vantrel.db.plain-backup"}));

    // Taken before sealing, which replaces the contents under the same name.
    const std::string before = read_file(data / "vantrel.db.plain-backup");
    auto report = seal_plain_copies(data, 2 * 1'048'576);
    EXPECT_EQ(report.sealed, 1u);
    EXPECT_EQ(report.problems, (std::vector<std::string>{
                                   (data / "page_cache.db.plain-backup-5").string() +
                                       ": its database can't be checked: file is not a database",
                                   (data / "static_cache.db.plain-backup").string() + ": too big (3 MB)",
                               }));
    EXPECT_TRUE(is_sealed_file(read_file(data / "vantrel.db.plain-backup")));
    EXPECT_EQ(read_sealed_file(data / "vantrel.db.plain-backup").value_or(""), before);

    // A copy of exactly the limit is sealed; one whose database is missing waits.
    fs::remove(data / "page_cache.db");
    report = seal_plain_copies(data, fs::file_size(data / "static_cache.db.plain-backup"));
    // One and not two: the copy sealed in the first pass is no longer plain, so it isn't counted
    // again.
    EXPECT_EQ(report.sealed, 1u);
    EXPECT_EQ(report.problems, std::vector<std::string>{(data / "page_cache.db.plain-backup-5").string() +
                                                        ": its database isn't encrypted yet"});
    EXPECT_EQ(plain_copy_names(data), std::vector<std::string>{"page_cache.db.plain-backup-5"});
}

}  // namespace
}  // namespace vantrel::core
