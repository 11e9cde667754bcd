// Fit text as a player may paste it: any bytes, valid UTF-8 or not, read and
// resolved over a small fitting data fixture. Reading fails only with its own
// sentences, resolving besides only for an unknown ship; what comes out keeps
// to the limits; CR LF reads as LF; and a pasted fit written back as text
// pastes again without a name left out.
#include "domain/fitting/fit_import.hpp"
#include "domain/fitting/fit_text.hpp"
#include "fuzz/fuzz_checks.hpp"

#include "tests/support/fit_text_fixture.hpp"

#include <cstdint>
#include <string>
#include <string_view>

using namespace vantrel;
using namespace vantrel::domain;
using namespace vantrel::fuzz;

namespace {

bool is_parse_refusal(const std::string& text) {
    return text == kFitTooLongText || text == kPasteAFitText || text == kNotBracketedText ||
           text == kNoShipNameText || text == kTooManyModulesText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    static const std::shared_ptr<const FittingData> data = test::fit_text_data();
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);

    const Result<FitText> read = eft_fit_parse(text);
    if (!read) {
        check(is_parse_refusal(read.error().text));
    } else {
        check(!read->ship.empty() && read->modules.size() <= kMaxFitTextModules);
        for (const ValueLine& v : read->mutations) check(v.line < read->modules.size() && !v.values.empty());
    }
    if (const std::string crlf = with_crlf(text); crlf.size() <= kMaxFitTextBytes) {
        const Result<FitText> again = eft_fit_parse(crlf);
        check(again.has_value() == read.has_value());
        if (read) check(*again == *read);
    }

    const Result<ImportedFit> imported = import_fit_text(*data, text);
    check(read || !imported);
    if (!imported) {
        const std::string& why = imported.error().text;
        check(read ? why == std::string(kUnknownShipText) + read->ship : why == read.error().text);
        return 0;
    }
    const EngineFit& fit = imported->fit;
    check(fit.drones.size() <= static_cast<size_t>(kMaxImportDrones));
    check(fit.fighters.size() <= static_cast<size_t>(kMaxImportFighters));
    for (const EngineSquadron& s : fit.fighters) check(s.size >= 1 && s.size <= kMaxImportFighters);
    for (const RolledValue& r : fit.rolled) check(r.module < fit.modules.size());

    std::vector<std::string> notes;
    const Result<Doc> doc = fit_paste_import(data, text, notes);
    check(doc.has_value() && notes.size() == (imported->unmatched.empty() ? 0u : 1u));
    const std::string written = fit_doc_to_eft(*doc, *data);
    notes.clear();
    const Result<Doc> back = fit_paste_import(data, written, notes);
    check(back.has_value() && notes.empty());
    return 0;
}
