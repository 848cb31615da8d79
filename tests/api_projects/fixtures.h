/*
 * Builds the JSON records the tests feed to the fake server and the decoders. Arguments are
 * spliced in unescaped, so an id, slug or rank with a quote or backslash would break the JSON.
 */
#pragma once

#include <string>

inline std::string project_json(const std::string& slug = "alpha") {
    return R"({"id":"p-)" + slug + R"(","slug":")" + slug + R"(","name":"Alpha","public_link":false,)"
           R"("is_member":true,"is_owner":true,"can_manage":true,"can_delete":true,"disable_tests":false})";
}

inline std::string column_json(const std::string& id) {
    return R"({"id":")" + id + R"(","name":"Todo","rank":"a","is_done":false,"task_move_retry_after":0})";
}

inline std::string task_json(const std::string& id, const std::string& rank = "a0") {
    return R"({"id":")" + id + R"(","title":"T","body":"","excerpt":"","column_id":"c","rank":")" + rank +
           R"(","priority":1})";
}

/* The id goes in without quotes, so passing "7.5" gives a fractional number, not text. */
inline std::string role_json(const std::string& id = "7") {
    return R"({"id":)" + id + R"(,"name":"Editor","is_default":false,"abilities":{}})";
}
