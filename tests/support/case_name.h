#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace harnvik::testing {

// A table row's `name` as its test's name, so that a failure names its case: "just above low"
// becomes "just_above_low".
struct CaseName {
    template <typename Row> std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    }
};

} // namespace harnvik::testing
