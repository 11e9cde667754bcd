/*
 * Checks MailList, a sorted cache of mail headers, together with the functions that feed it pages.
 * upsert_mail_headers adds or replaces headers, while merge_mail_page also removes the pilot's
 * cached mails that the newest page should contain but lacks. A mail is identified by its pilot
 * and mail id together, so two pilots can hold the same id. One test runs random pages through
 * both the list and a plain vector model and compares them after each round.
 */
#include "domain/mail/mail_list.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>

namespace vantrel::domain {
namespace {

constexpr int64_t kAnn = 90000001, kBob = 90000002;

// A header whose timestamp grows with its id, as ESI's do.
MailHeader mail(int64_t pilot, int64_t id, std::string subject = "") {
    MailHeader h;
    h.character_id = pilot;
    h.mail_id = id;
    h.subject = std::move(subject);
    // Id 900 gives 15:00 and id 850 gives 14:10, so sorting by time and sorting by id agree unless
    // a test sets another timestamp.
    h.timestamp = fmt::format("2024-05-01T{:02}:{:02}:00Z", id / 60, id % 60);   // ids below 1440
    return h;
}

std::vector<std::pair<int64_t, int64_t>> keys(const MailList& list) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (const MailHeader& h : list.headers()) out.emplace_back(h.character_id, h.mail_id);
    return out;
}

TEST(MailOrder, NewestFirstThenLargerIdThenSmallerPilot) {
    auto at = [](int64_t pilot, int64_t id, std::string ts) {
        MailHeader h;
        h.character_id = pilot, h.mail_id = id, h.timestamp = std::move(ts);
        return h;
    };
    // Id 9 goes before 5 on the shared time, and for the two mails with id 5 the pilot 90000001
    // goes before 90000002.
    std::vector<MailHeader> headers = {
        at(kBob, 5, "2024-05-01T10:00:00Z"), at(kAnn, 5, "2024-05-01T10:00:00Z"), at(kAnn, 9, "2024-05-01T10:00:00Z"),
        at(kAnn, 1, "2024-05-02T00:00:00Z"), at(kAnn, 2, "2024-05-01T10:00:00"),  at(kAnn, 3, ""),
    };
    sort_mail_headers(headers);
    std::vector<std::pair<int64_t, int64_t>> got;
    for (const MailHeader& h : headers) got.emplace_back(h.character_id, h.mail_id);
    // "…T10:00:00" is a prefix of "…T10:00:00Z" and sorts after it; the empty timestamp comes last.
    EXPECT_EQ(got, (std::vector<std::pair<int64_t, int64_t>>{
                       {kAnn, 1}, {kAnn, 9}, {kAnn, 5}, {kBob, 5}, {kAnn, 2}, {kAnn, 3}}));
}

// The newest page whose ids run from 900 down to 800 in steps of 2, without 850.
std::vector<MailHeader> page_900_to_800(int64_t pilot) {
    std::vector<MailHeader> page;
    for (int64_t id = 900; id >= 800; id -= 2)
        if (id != 850) page.push_back(mail(pilot, id));
    return page;
}

TEST(MailPageMerge, RemovesWhatTheNewestPageLacksWithinItsRange) {
    ASSERT_EQ(page_900_to_800(kAnn).size(), 50u);
    struct Case {
        const char* label;
        std::vector<MailHeader> page;
        bool short_page;
        std::vector<int64_t> ann_kept_outside_page;   // Ann's cached ids that stay, beside the page's
    };
    const Case cases[] = {
        {"a full page keeps what lies above and below it", page_900_to_800(kAnn), false, {950, 901, 799, 700}},
        {"a short page reaches the oldest mail: below it goes too", page_900_to_800(kAnn), true, {950, 901}},
        {"an empty page removes nothing", {}, true, {950, 901, 900, 851, 850, 799, 700}},
    };
    for (const Case& c : cases) {
        MailList list;
        // Ids 950 and 901 lie above the page, 799 and 700 below it, and 851 and 850 inside its
        // range but absent from it. Bob's 850 has an id that is removed for Ann, which shows that
        // the merge looks at the pilot too.
        upsert_mail_headers(list, {mail(kAnn, 950), mail(kAnn, 901), mail(kAnn, 900, "old"), mail(kAnn, 851),
                                   mail(kAnn, 850), mail(kAnn, 799), mail(kAnn, 700), mail(kBob, 850)});
        merge_mail_page(list, kAnn, c.page, c.short_page);

        std::vector<int64_t> ann_outside;
        for (const MailHeader& h : list.headers()) {
            const bool in_page = std::any_of(c.page.begin(), c.page.end(),
                                             [&](const MailHeader& p) { return p.mail_id == h.mail_id; });
            if (h.character_id == kAnn && !in_page) ann_outside.push_back(h.mail_id);
        }
        EXPECT_EQ(ann_outside, c.ann_kept_outside_page) << c.label;
        EXPECT_NE(list.find(kBob, 850), nullptr) << c.label << ": another pilot's mail stays";
        // The one added is Bob's mail: the full page gives 4 + 50 + 1 = 55, so a cached 900 kept
        // beside the page's copy would show up here.
        EXPECT_EQ(list.size(), ann_outside.size() + c.page.size() + 1) << c.label;
        const std::string want_subject = c.page.empty() ? "old" : "";   // the page's copy replaces the cached one
        EXPECT_EQ(list.find(kAnn, 900)->subject, want_subject) << c.label;
    }
}

TEST(MailPageMerge, APageHeaderReplacesTheCachedOneWhole) {
    MailList list;
    MailHeader old = mail(kAnn, 5, "old");
    old.labels = {1, 16};
    upsert_mail_headers(list, {old, mail(kAnn, 4)});
    MailHeader fresh = mail(kAnn, 5, "new");
    fresh.is_read = true;
    fresh.from = 77;
    upsert_mail_headers(list, {fresh, mail(kAnn, 6)});
    // The fresh header has no labels, so the cached 1 and 16 must go with the old copy instead of
    // being merged in.
    EXPECT_EQ(*list.find(kAnn, 5), fresh);
    EXPECT_EQ(keys(list), (std::vector<std::pair<int64_t, int64_t>>{{kAnn, 6}, {kAnn, 5}, {kAnn, 4}}));

    // A page naming one mail twice keeps its later copy.
    upsert_mail_headers(list, {mail(kAnn, 9, "first"), mail(kAnn, 9, "second")});
    EXPECT_EQ(list.find(kAnn, 9)->subject, "second");
    EXPECT_EQ(list.size(), 4u);
}

// The rules as written, on a plain vector: replace in place or append, then a
// stable sort; the newest page first drops what it lacks in its range.
void reference_upsert(std::vector<MailHeader>& cached, const std::vector<MailHeader>& page) {
    // A repeat within one page finds the copy just appended and overwrites it, so the later one
    // wins, as in MailList.
    for (const MailHeader& h : page) {
        auto it = std::find_if(cached.begin(), cached.end(), [&](const MailHeader& c) {
            return c.character_id == h.character_id && c.mail_id == h.mail_id;
        });
        if (it != cached.end()) *it = h;
        else cached.push_back(h);
    }
    sort_mail_headers(cached);
}

TEST(MailPageMerge, MatchesTheRulesAsWrittenOverManyRandomPages) {
    // The fixed seed makes a failing round repeat exactly.
    std::mt19937_64 rng(20240501);
    MailList list;
    std::vector<MailHeader> reference;
    for (int round = 0; round < 400; ++round) {
        const int64_t pilot = rng() % 2 ? kAnn : kBob;
        // With at most 59 mails and steps up to 3, the lowest id is 200 - 58 * 3 = 26, so ids stay
        // positive and below 1440.
        const int64_t start = 200 + int64_t(rng() % 600);
        const size_t count = rng() % 60;
        std::vector<MailHeader> page;
        for (size_t i = 0; i < count; ++i) {
            // The step is drawn anew for each mail, so ids can repeat or come out of order: i = 2
            // with step 1 and i = 1 with step 2 both give start - 2. The range of the page
            // therefore needs a scan below.
            MailHeader h = mail(pilot, start - int64_t(i * (1 + rng() % 3)), fmt::format("r{}", round));
            // The changed time moves the mail behind those of 2024, so a replaced header must also
            // be sorted again.
            if (rng() % 25 == 0) h.timestamp = "2023-01-01T00:00:00Z";   // a mail whose time changed
            page.push_back(h);
        }
        if (rng() % 3 == 0) {
            const bool short_page = count < 50;
            if (!page.empty()) {
                int64_t top = page[0].mail_id, bottom = page[0].mail_id;
                for (const auto& h : page) top = std::max(top, h.mail_id), bottom = std::min(bottom, h.mail_id);
                // For a page from 500 down to 450, a missing 470 goes, 501 stays, and 449 goes
                // only when the page is short.
                std::erase_if(reference, [&](const MailHeader& c) {
                    const bool in_page = std::any_of(page.begin(), page.end(),
                                                     [&](const MailHeader& p) { return p.mail_id == c.mail_id; });
                    return c.character_id == pilot && !in_page && c.mail_id <= top &&
                           (c.mail_id >= bottom || short_page);
                });
            }
            reference_upsert(reference, page);
            merge_mail_page(list, pilot, page, short_page);
        } else {
            reference_upsert(reference, page);
            upsert_mail_headers(list, page);
        }
        if (rng() % 10 == 0 && !reference.empty()) {
            // This is a copy because std::erase shifts the vector's elements while it compares,
            // and a reference would change under it.
            const MailHeader gone = reference[rng() % reference.size()];
            std::erase(reference, gone);
            EXPECT_TRUE(list.erase(gone.character_id, gone.mail_id));
        }
        // Later rounds build on this state, so the test stops at the first difference.
        ASSERT_EQ(list.headers(), reference) << "round " << round;
    }
    for (const MailHeader& h : reference) {
        const MailHeader* found = list.find(h.character_id, h.mail_id);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, h);
    }
    EXPECT_EQ(list.find(kAnn, 100000), nullptr);
    EXPECT_FALSE(list.erase(kAnn, 100000));
}

TEST(MailList, EraseIfKeepsTheRestInOrderAndForgetsTheRemoved) {
    MailList list;
    upsert_mail_headers(list, {mail(kAnn, 1), mail(kAnn, 2), mail(kAnn, 3), mail(kBob, 2)});
    // The condition sees the headers of both pilots, so it removes Ann's 2 and Bob's 2.
    EXPECT_EQ(list.erase_if([](const MailHeader& h) { return h.mail_id == 2; }), 2u);
    EXPECT_EQ(keys(list), (std::vector<std::pair<int64_t, int64_t>>{{kAnn, 3}, {kAnn, 1}}));
    EXPECT_EQ(list.find(kBob, 2), nullptr);
    upsert_mail_headers(list, {mail(kBob, 2)});
    EXPECT_NE(list.find(kBob, 2), nullptr);
}

}  // namespace
}  // namespace vantrel::domain
