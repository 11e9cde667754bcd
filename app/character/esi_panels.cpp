/*
 * Turns a tab key into a finished panel through one fixed table, whose row gives the title, the
 * route's suffix and the body renderer. One shared function then makes the pilot's client, reads
 * the route and hands client and reply to the renderer. A renderer therefore runs only after a
 * successful read.
 */
#include "app/character/esi_panels.hpp"

#include "app/character/assets_panel.hpp"
#include "app/character/ledger_panels.hpp"
#include "app/character/notifications_panel.hpp"
#include "app/pagekit/screens.hpp"
#include "core/esi/esi_paging.hpp"
#include "core/esi/esi_pilot.hpp"

#include <fmt/format.h>

#include <array>

namespace vantrel::app {
namespace {

struct EsiTab {
    std::string_view key;
    std::string_view title;
    std::string_view suffix;   // the pilot needs the scope named beside it
    BodyRenderer render;
};

// A new row whose route comes in pages must also join the suffix test in render_esi_panel;
// otherwise core::esi_get reads it as one reply.
constexpr std::array<EsiTab, 4> kEsiTabs = {{
    {"assets", "Assets", "/assets", render_assets_panel},                     // esi-assets.read_assets.v1
    {"alerts", "Alerts", "/notifications", render_notifications_panel},       // esi-characters.read_notifications.v1
    {"loyalty", "Loyalty", "/loyalty/points", render_loyalty_panel},          // esi-characters.read_loyalty.v1
    {"contracts", "Contracts", "/contracts", render_contracts_panel},         // esi-contracts.read_character_contracts.v1
}};

}  // namespace

std::string render_esi_panel(int64_t character_id, std::string_view title, std::string_view suffix, BodyRenderer render) {
    auto client = core::esi_client_for_character(character_id);
    if (!client) return panel_html(title, error_body_html(core::esi_error_text(client.error())));
    // The suffix must bring its own leading slash: pilot 42 with "/loyalty/points" gives
    // "/characters/42/loyalty/points".
    const std::string path = fmt::format("/characters/{}{}", character_id, suffix);
    // The long lists come in pages; the others are one reply.
    auto reply = suffix == "/assets" || suffix == "/contracts" ? core::esi_get_paged(*client, path) : core::esi_get(*client, path);
    if (!reply) return panel_html(title, error_body_html(core::esi_error_text(reply.error())));
    return panel_html(title, render(*client, *reply));
}

std::optional<std::string> render_esi_tab(int64_t character_id, std::string_view tab) {
    for (const EsiTab& t : kEsiTabs)
        if (t.key == tab) return render_esi_panel(character_id, t.title, t.suffix, t.render);
    return std::nullopt;
}

}  // namespace vantrel::app
