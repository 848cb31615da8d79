#pragma once

// Table-driven record tests: one case is JSON text, how to read it (a record type and a short
// description of the value read), and the description expected, or the whole text of the decode
// error (the record layer's texts are exact: a case names all of it).
//
//     {"task_reads", test_support::reading<Task>([](const Task& t) { return t.id; }), json, true, "t1"}

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "sdk/record_table.h"

namespace test_support {

struct DecodeCase {
    const char* name;
    std::function<sdk::Result<std::string>(const sdk::Json&)> read;  // the value read, described
    std::string json;
    bool ok;
    std::string expected;  // the description, or the decode error's text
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
        ASSERT_TRUE(got.error().is_decode()) << got.error().to_string();
        EXPECT_EQ(got.error().as_decode()->detail, c.expected);
    }
}

}  // namespace test_support
