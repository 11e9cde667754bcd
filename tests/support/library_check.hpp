// A reference-library check context over facts and wiki pages that a test
// fills in code: set `facts` and `pages` first, then call context(), which
// builds the context once and keeps it (it refers to both); and the left-out
// record as the compact JSON text the rebuild stores, to compare whole.
#pragma once
#include "domain/library/check_context.hpp"
#include "domain/library/facts.hpp"

#include <optional>
#include <string>

namespace vantrel::test {

struct LibraryCheck {
    domain::library::LibraryFacts facts;
    domain::library::WikiPages pages;
    std::string today = "2025-06-01";

    domain::library::CheckContext& context();
    // The context's left-out record as JSON: {"reason":["text",...],...}.
    std::string left_out_json();

private:
    std::optional<domain::library::CheckContext> context_;
};

std::string left_out_json(const domain::library::LeftOut& left_out);

}  // namespace vantrel::test
