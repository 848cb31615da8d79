#pragma once

// Table-driven record tests: one case is JSON text, how to read it (a record type and a short
// description of the value read), and the description expected, or a part of the error text.
//
//     {"task_reads", test_support::reading<Task>([](const Task& t) { return t.id; }), json, true, "t1"}

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "sdk/record.h"

namespace test_support {

struct DecodeCase {
    const char* name;
    std::function<sdk::Result<std::string>(const sdk::Json&)> read;  // the value read, described
    std::string json;
    bool ok;
    std::string expected;  // the description, or a part of the error text
};

template <class T>
std::function<sdk::Result<std::string>(const sdk::Json&)> reading(std::function<std::string(const T&)> describe) {
    return [describe](const sdk::Json& json) -> sdk::Result<std::string> {
        auto value = sdk::decode<T>(json);
        if (!value) return value.error();
        return describe(*value);
    };
}

inline void check_decode(const DecodeCase& c) {
    const auto got = c.read(sdk::Json::parse(c.json));
    ASSERT_EQ(got.has_value(), c.ok) << (got ? *got : got.error().to_string());
    if (c.ok) {
        EXPECT_EQ(*got, c.expected);
    } else {
        EXPECT_TRUE(got.error().is_decode());
        EXPECT_NE(got.error().to_string().find(c.expected), std::string::npos) << got.error().to_string();
    }
}

}  // namespace test_support
