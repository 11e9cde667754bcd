// For tables of reader cases: what a reader should give (the record, or the
// whole error text) and the check of one case, labelled with its input.
#pragma once
#include "base/result.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace vantrel::test {

template <class R>
using Want = std::variant<R, std::string>;

template <class R>
void expect_read(const Result<R>& got, const Want<R>& want, const std::string& label) {
    if (const R* record = std::get_if<R>(&want)) {
        ASSERT_TRUE(got) << label << ": " << got.error().text;
        EXPECT_EQ(*got, *record) << label;
    } else {
        ASSERT_FALSE(got) << label;
        EXPECT_EQ(got.error().text, std::get<std::string>(want)) << label;
    }
}

}  // namespace vantrel::test
