// The surroundings of the mail store, sync and sending tests: a fresh home with
// pilots in its characters file, ESI on a loopback fake whose mailboxes play the
// mail routes (tests/support/mail_esi_fake.hpp), the ESI clock standing still
// (so the store's 60- and 900-second rules move only when told), and an empty
// mail store before and after, with every mail worker joined.
#pragma once
#include "app/mail/mail_store.hpp"
#include "app/server/workers.hpp"
#include "core/storage/token_refresh.hpp"
#include "tests/support/esi_temp_home.hpp"
#include "tests/support/mail_esi_fake.hpp"
#include "tests/support/saved_pilots.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vantrel::app {

inline constexpr int64_t kAnn = 90000001;
inline constexpr int64_t kBob = 90000002;

inline const std::vector<std::string> kAllMailScopes = {
    std::string(kReadMailScope), std::string(kSendMailScope), std::string(kOrganizeMailScope)};

class MailFixture : public ::testing::Test {
protected:
    test::HttpFake esi;
    test::EsiTempHome env{esi.base_url()};
    test::MailEsiFake mail{esi};
    test::SavedPilots pilots;

    void SetUp() override {
        core::reset_token_refresh_state_for_tests();
        reset_mail_store_for_tests();
        mail.name(kAnn, "Ann Pilot");
        mail.name(kBob, "Bob Pilot");
    }
    void TearDown() override {
        join_workers();
        reset_mail_store_for_tests();
    }

    // Waits for the mail workers a test started (they run on owned threads).
    static void join_workers() {
        join_every_owned_thread_for_tests(std::chrono::steady_clock::now() + std::chrono::seconds(20));
    }

    // Ann (and Bob) saved with every mail scope.
    void save_ann_and_bob() {
        pilots.add(kAnn, "Ann Pilot", kAllMailScopes);
        pilots.add(kBob, "Bob Pilot", kAllMailScopes);
        pilots.save();
    }
    MailPilot pilot(int64_t id) const {
        for (const MailPilot& p : mail_pilots())
            if (p.character_id == id) return p;
        ADD_FAILURE() << "no pilot " << id;
        return {};
    }

    static std::string route(int64_t id) { return fmt::format("/characters/{}/mail", id); }
    static std::string item(int64_t id, int64_t mail_id) { return fmt::format("/characters/{}/mail/{}", id, mail_id); }

    // A copy of the pilot's mailbox; an empty one when there is none.
    static PilotMailbox box(int64_t id) {
        auto boxes = lock_mailboxes();
        auto it = boxes->find(id);
        return it == boxes->end() ? PilotMailbox{} : it->second;
    }
    static bool has_box(int64_t id) { return lock_mailboxes()->contains(id); }
    static std::vector<int64_t> cached_ids(int64_t id) {
        std::vector<int64_t> ids;
        const PilotMailbox copy = box(id);
        for (const MailHeader& h : copy.headers.headers()) ids.push_back(h.mail_id);
        return ids;
    }
};

}  // namespace vantrel::app
