// `vantrel fit-check` and `vantrel fit-find`: the fitting features run once
// without the dashboard. fit-check prints every figure of one fit (EFT text or
// a fit editor document as JSON); fit-find prints the fit finder's page as text
// and tries to open every fit it offers. cli calls the run_ functions.
#pragma once
#include "app/bin/console.hpp"
#include "app/fit_editor/pilot_skills.hpp"
#include "app/fittings/fitting_data_loader.hpp"
#include "app/pagekit/forms.hpp"
#include "base/result.hpp"
#include "domain/fitting/fit_import.hpp"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::app::cli {

// A text whose first character is "{" is a JSON request, anything else EFT text.
Result<std::string> fit_check(std::string_view text, std::string_view character_id);
Result<std::string> fit_check_report(std::string_view text, std::string_view pilot);
Result<std::string> fit_check_json(std::string_view text);

// The report's lines for an imported fit flown by the pilot.
std::string fit_check_figures(const FittingDataHandle& data, const domain::ImportedFit& imported,
                              const PilotSkills& pilot);
// The answer of a JSON request over loaded data, the pilot's skills read through `skills`.
Result<std::string> fit_check_json_over(const FittingDataHandle& data, std::string_view text,
                                        const std::function<Result<PilotSkills>(std::string_view)>& skills);

// "src" from the first word, key=value words after it, "pilot" all5 unless given.
QueryMap fit_find_query(std::span<const std::string> words);
// The finder's HTML as plain text.
std::string fit_page_text(std::string_view html);
// The `data-load` values of the page, in order.
std::vector<std::string> fit_page_loads(std::string_view html);

struct FitOpening {
    std::function<Result<FittingDataHandle>()> load_data;
    std::function<Result<std::string>(const domain::FittingData&, std::string_view key)> fit_text;
};
// The page as text, then the counts line and the fits that can't be opened.
std::string fit_find_page(std::string_view html, const FitOpening& opening);
std::string fit_find_text(const QueryMap& query);
std::string fit_find(std::span<const std::string> words);

int run_fit_check(Args args, Streams io);
int run_fit_find(Args args, Streams io);

}  // namespace vantrel::app::cli
