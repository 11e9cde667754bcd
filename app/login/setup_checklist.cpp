/*
 * Builds the checklist afresh on each call from the config, the star map database and the
 * characters file. Nothing is cached, so a step's mark follows its source the next time the list
 * is built.
 */
#include "app/login/setup_checklist.hpp"

#include "base/utf8.hpp"
#include "core/sde/sde_lookups.hpp"
#include "core/sde/universe_db.hpp"
#include "core/storage/character_store.hpp"
#include "core/storage/config.hpp"

#include <fmt/format.h>

namespace vantrel::app {

std::string register_app_detail() {
    return fmt::format(
        "At {}: Authentication & API Access, the callback shown on EVE access, and every scope (Copy scopes). Paste "
        "its client id on EVE access.",
        kDevelopersSiteUrl);
}

std::vector<SetupStep> render_esi_app_setup() {
    std::string contact, client_id;
    {
        auto cfg = core::config();
        contact = cfg->contact;
        client_id = cfg->client_id;
    }
    std::vector<SetupStep> steps;
    // The step appears only when the default id is blank, and is done once the saved id isn't; an
    // id of spaces counts as blank in both tests.
    if (trim_white_space(core::default_client_id()).empty())
        steps.push_back({std::string(kRegisterAppTitle), !trim_white_space(client_id).empty(), register_app_detail()});
    // contact_problem gives a value when something is wrong, hence the negation.
    steps.push_back({std::string(kContactTitle), !core::contact_problem(contact).has_value(), std::string(kContactDetail)});
    steps.push_back({std::string(kStarMapTitle), core::sde_version(core::universe_db_path()).has_value(),
                     std::string(kStarMapDetail)});
    auto store = core::load_characters();
    // A file that fails to load counts like one without characters; store is tested first because
    // a failed result can't be dereferenced.
    steps.push_back({std::string(kCharactersTitle), store && !store->characters.empty(), std::string(kCharactersDetail)});
    return steps;
}

}  // namespace vantrel::app
