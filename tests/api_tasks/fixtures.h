#pragma once

#include <string>

// A task as the service sends it, with every required member and a few optional ones.
inline std::string task_json(const std::string& id = "t1") {
    return R"({"id":")" + id + R"(","title":"Fix login","body":"","excerpt":"","column_id":"c1",)"
           R"("rank":"a0","priority":3,"assignees":[{"id":"u1","email":"a@x","is_agent":false}],)"
           R"("created_at":"2024-05-01T10:00:00+03:00"})";
}
