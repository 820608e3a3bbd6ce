// Names the cases of a value-parameterised test by their `name` member (a
// C++ identifier), so that a failure and --gtest_filter name the case:
// INSTANTIATE_TEST_SUITE_P(, Suite, ::testing::ValuesIn(Cases), CaseName()).
#pragma once

#include <gtest/gtest.h>

#include <string>

struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};
