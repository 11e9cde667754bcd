// The colony template files the game loads: the folder, the file each template
// name maps to, the writer that never replaces a file, and the Templates form's
// body. The view worker writes a fresh plan's templates; the PI page asks which exist.
#pragma once
#include "base/result.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app {

inline constexpr std::string_view kNoDocumentsFolderText = "Couldn't find your Documents folder.";
inline constexpr std::string_view kTemplatesAllThereText = "Every template this plan uses is already there.";

// "Wrote {n} template file{s} to Documents\EVE\PlanetaryInteractionTemplates. ..."
std::string templates_written_text(size_t count);

// Documents/EVE/PlanetaryInteractionTemplates.
Result<std::filesystem::path> pi_templates_folder();

// The file a template name is stored in: characters that would leave the folder
// or that the game's file system refuses become "_", a hidden or empty name gets
// a leading "_", at most 250 bytes (whole characters), then ".json".
std::string pi_template_file_name(std::string_view name);

// Writes each template whose file is not there yet, in name order, and gives the
// names written. A name whose file exists (a link too, even a dangling one) is
// left alone. The first file-system failure ends it with "{path}: {error}";
// files written before it stay.
Result<std::vector<std::string>> pi_templates_write(const std::map<std::string, std::string>& templates);

// Whether the template's file (not followed when a link) is there; false when
// the folder can't be found.
bool pi_template_file_exists(std::string_view name);

// The /pi/templates form: writes the current view's planned templates.
Result<std::string> pi_templates_action();

// Tests: stand-ins for the two system calls that put a finished file in place.
struct TemplatePlacing {
    std::function<int(int dir, const char* from, const char* to)> link;
    std::function<int(int dir, const char* from, const char* to)> rename_noreplace;
};
void set_template_placing_for_tests(TemplatePlacing placing);

}  // namespace vantrel::app
