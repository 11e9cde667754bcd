#include "tests/support/library_check.hpp"

namespace vantrel::test {

domain::library::CheckContext& LibraryCheck::context() {
    if (!context_) context_.emplace(facts, pages, today);
    return *context_;
}

}  // namespace vantrel::test
