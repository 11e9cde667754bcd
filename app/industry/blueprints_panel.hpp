// The "Your blueprints" panel of the Blueprints tab: every manufacturing
// blueprint the scanned pilots own, identical ones counted once, products that a
// project already builds marked, and a form that adds a product to a project.
// The industry page draws it above the research section.
#pragma once
#include "app/industry/project_context.hpp"
#include "domain/industry/project_records.hpp"

#include <span>
#include <string>
#include <string_view>

namespace vantrel::app {

inline constexpr std::string_view kBlueprintsWaitingPanel =
    R"(<section class="panel"><div class="body"><p class="muted">Blueprints load with the first industry scan )"
    R"((Rescan).</p></div></section>)";
inline constexpr std::string_view kNoManufacturingBlueprintsText =
    "None of your pilots owns a manufacturing blueprint.";

// From the saved book and a fresh project context; never fails.
std::string render_blueprints_panel();

// The panel for these projects (archived ones included) and context.
std::string blueprints_panel_html(std::span<const domain::Project> projects, const ProjectContext& ctx);

// `<p class="bad">` with the escaped text: what a project tab shows when its context fails.
std::string project_context_failure_html(std::string_view error);

// Registers the Blueprints tab's two parts with the industry page.
void install_blueprints_tab();

}  // namespace vantrel::app
