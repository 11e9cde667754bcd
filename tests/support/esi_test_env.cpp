#include "tests/support/esi_test_env.hpp"

#include "base/shutdown.hpp"
#include "core/storage/config.hpp"
#include "core/esi/esi_store.hpp"
#include "core/esi/reply_memory.hpp"

namespace vantrel::test {

namespace {

// Nothing of one test's replies, nor a shutdown it asked for, may reach the next:
// it opens its own files, and its waits and refreshes run.
void forget_replies() {
    core::close_reply_store_for_tests();
    core::reply_memory().clear();
    reset_shutdown_for_tests();
}

}  // namespace

EsiTestEnv::EsiTestEnv(std::optional<std::string> esi_base, std::string contact, TempHome::Sealing sealing)
    : home_(sealing) {
    home_.set_env("EVE_CONTACT", contact);
    home_.set_env("VANTREL_ESI_BASE", esi_base);
    core::reset_config_for_tests();
    forget_replies();
}

EsiTestEnv::~EsiTestEnv() {
    // Before the clock and the log sink go back: the test's threads read them.
    end_test_threads("as the test's ESI surroundings go");
    forget_replies();
}

void EsiTestEnv::set_contact(const std::string& contact) {
    const core::CoreConfig now = core::config_copy();   // no read lock may be held while it is replaced
    core::set_access_settings(now.client_id, contact, now.callback_url);
}

}  // namespace vantrel::test
