// A reference-library check context over facts and wiki pages that a test
// fills in code: set `facts` and `pages` first, then call context(), which
// builds the context once and keeps it (it refers to both).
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

private:
    std::optional<domain::library::CheckContext> context_;
};

}  // namespace vantrel::test
