#include "app/character/assets_panel.hpp"

namespace vantrel::app {

std::string render_assets_panel(const core::EsiClient&, const boost::json::value&) { return "<p class=\"muted\">No assets.</p>"; }

}  // namespace vantrel::app
