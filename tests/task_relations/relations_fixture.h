/*
 * Builds the JSON bodies that the scripted service answers with and holds the model's delayed
 * searches until a test releases them. A test shapes entries with entry(), wraps them with
 * relations_json(), registers the body under relations_path, and passes ManualWait::wait() to the
 * model. Searches then queue up in the ManualWait until fire_all() runs them, so it has to outlive
 * the models that hold its wait.
 */
#pragma once

// The relations model against a scripted service: relation entries, search answers and a wait
// that fires only when the test says.

#include <chrono>
#include <functional>
#include <vector>

#include "support/wait.h"
#include "task/relations.h"
#include "task_detail/fixture.h"

namespace relations_test {

using namespace std::chrono_literals;
using task_test::Json;
using task_test::Reply;
using task_test::Service;
using test_support::wait_until;

inline const std::string task_id = "11111111-1111-1111-1111-111111111111";
inline const std::string relations_path = "/p/acme/tasks/" + task_id + "/relations";

// Members of extra are written last and so replace id or title when the names match. An empty
// title becomes "Task " plus the id, so entry("w1") is titled "Task w1".
inline Json entry(const std::string& id, const std::string& title = "", const Json& extra = Json::object()) {
    Json value{{"id", id}, {"title", title.empty() ? "Task " + id : title}};
    for (auto& [key, member] : extra.items()) value[key] = member;
    return value;
}

inline Json relations_json(const Json& waits_for = Json::array(), const Json& blocks = Json::array(),
                           const Json& children = Json::array(), const Json& ancestors = Json::array(),
                           const Json& indirect_waits_for = Json::array(),
                           const Json& indirect_blocks = Json::array()) {
    return {{"waits_for", waits_for},   {"blocks", blocks},
            {"indirect_waits_for", indirect_waits_for}, {"indirect_blocks", indirect_blocks},
            {"ancestors", ancestors},   {"children", children}};
}

inline Json task_json(const std::string& id) { return Service::task_json(id, "Task " + id); }

// Waits the test fires itself, in the order they were started.
struct ManualWait {
    std::vector<std::function<void()>> pending;
    std::vector<std::chrono::milliseconds> delays;
    relations::Wait wait() {
        return [this](std::chrono::milliseconds delay, std::function<void()> fire) {
            delays.push_back(delay);
            pending.push_back(std::move(fire));
        };
    }
    // The list is moved out first, so a callback that starts another wait adds to the emptied list
    // and stays for the next call. The recorded delays are kept.
    void fire_all() {
        auto due = std::move(pending);
        pending.clear();
        for (auto& fire : due) fire();
    }
};

// The condition cannot hold, so the full time passes; tests use this to show that something does
// not happen.
inline void settle(std::chrono::milliseconds time = 200ms) { wait_until([] { return false; }, time); }

inline std::vector<std::string> ids(const std::vector<relations::LinkedTask>& list) {
    std::vector<std::string> out;
    for (auto& task : list) out.push_back(task.id);
    return out;
}

}  // namespace relations_test
