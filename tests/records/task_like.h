/*
 * Pairs a set of typed records with a function that writes matching JSON text. Each struct ties
 * its fields to wire keys in a json_record table, and the smaller structs nest by value inside
 * LikeTask, which LikeColumnPage holds in a list. make_board_page does not go through these
 * structs: it assembles the JSON by hand from seeded random draws. A key renamed, added or retyped
 * in a table therefore has to be changed in the generator as well, or the two stop describing the
 * same data.
 */
#pragma once

// A record shaped like the board's task (30 members: nested people lists, optional texts, free
// JSON values, enumerations, date-times) and a generator of board pages of them, for the
// benchmark and the random-input tests of the record layer.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "sdk/models/people.h"
#include "sdk/record.h"

namespace records_test {

using LikeUser = sdk::UserBrief;

// Enumerators and wire_names line up by position: Active is 1 and wire_names[1] is "active".
// Unrecognized is 3, one past the last name, so a new kind goes before it and its text at the same
// place in the array.
struct LikeColumnKind : sdk::StringEnum<LikeColumnKind> {
    enum Value : std::uint16_t { Backlog, Active, Done, Unrecognized };
    static constexpr std::array<std::string_view, 3> wire_names{"backlog", "active", "done"};
    using StringEnum::StringEnum;
};

struct LikeColumn {
    std::string id;
    std::string name;
    std::int64_t position = 0;
    std::optional<std::string> color;
    LikeColumnKind kind;
    std::optional<std::int64_t> task_limit;

    // The table has to stay below the fields, because the initializer of a static member sees only
    // names declared above it. Fields held in std::optional are listed with sdk::optional, plain
    // ones with sdk::required.
    static constexpr auto json_record = sdk::record("Column",
        sdk::required("id", &LikeColumn::id),
        sdk::required("name", &LikeColumn::name),
        sdk::required("position", &LikeColumn::position),
        sdk::optional("color", &LikeColumn::color),
        sdk::required("kind", &LikeColumn::kind),
        sdk::optional("task_limit", &LikeColumn::task_limit));
};

struct LikeTaskType {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    std::string color;
    std::string text_color;

    static constexpr auto json_record = sdk::record("TaskType",
        sdk::required("id", &LikeTaskType::id),
        sdk::required("name", &LikeTaskType::name),
        sdk::optional("description", &LikeTaskType::description),
        sdk::required("color", &LikeTaskType::color),
        sdk::required("text_color", &LikeTaskType::text_color));
};

// A flat summary rather than a nested LikeTask: std::optional needs a complete type, so LikeTask
// could not hold an optional of itself.
struct LikeParent {
    std::string id;
    std::string title;
    std::string column_id;

    static constexpr auto json_record = sdk::record("TaskParent",
        sdk::required("id", &LikeParent::id),
        sdk::required("title", &LikeParent::title),
        sdk::required("column_id", &LikeParent::column_id));
};

// Same layout rule as LikeColumnKind: the enumerator order must match wire_names, with
// Unrecognized last.
struct LikePullRequestState : sdk::StringEnum<LikePullRequestState> {
    enum Value : std::uint16_t { Open, Merged, Closed, Unrecognized };
    static constexpr std::array<std::string_view, 3> wire_names{"open", "merged", "closed"};
    using StringEnum::StringEnum;
};

struct LikePullRequest {
    std::string id;
    std::int64_t number = 0;
    LikePullRequestState state;
    std::optional<sdk::Instant> updated_at;
    bool is_synced = false;

    static constexpr auto json_record = sdk::record("TaskPullRequest",
        sdk::required("id", &LikePullRequest::id),
        sdk::required("number", &LikePullRequest::number),
        sdk::required("state", &LikePullRequest::state),
        sdk::optional("updated_at", &LikePullRequest::updated_at),
        sdk::required("is_synced", &LikePullRequest::is_synced));
};

// The nested records are stored by value, so their definitions must come before this one. The date
// and time-of-day texts stay plain strings, while created_at and updated_at are parsed instants.
struct LikeTask {
    std::string id;
    std::string title;
    std::string body;
    std::optional<sdk::MapOrList<sdk::Json>> body_doc;
    std::string excerpt;
    std::string column_id;
    std::optional<std::string> parent_id;
    std::optional<LikeParent> parent;
    std::optional<std::int64_t> children_count;
    std::optional<std::int64_t> children_done_count;
    std::optional<std::int64_t> waiting_count;
    // The one field listed with sdk::defaulted: it has no std::optional around it, and the
    // generator sends null for it in about nine tasks of ten.
    sdk::Json agent_waiting;
    std::optional<LikeColumn> column;
    std::optional<std::vector<LikeTaskType>> attributes;
    std::optional<std::vector<LikeUser>> assignees;
    std::optional<LikeUser> creator;
    std::optional<std::int64_t> comments_count;
    std::optional<std::vector<sdk::Json>> comments;
    std::optional<std::vector<sdk::Json>> attachments;
    std::optional<std::vector<LikePullRequest>> pull_requests;
    std::optional<std::vector<sdk::Json>> reactions;
    std::optional<std::string> cover_url;
    std::string rank;
    std::int64_t priority = 0;
    std::optional<std::string> start_date;
    std::optional<std::string> end_date;
    std::optional<std::string> start_time;
    std::optional<std::string> end_time;
    std::optional<sdk::Instant> created_at;
    std::optional<sdk::Instant> updated_at;

    static constexpr auto json_record = sdk::record("Task",
        sdk::required("id", &LikeTask::id),
        sdk::required("title", &LikeTask::title),
        sdk::required("body", &LikeTask::body),
        sdk::optional("body_doc", &LikeTask::body_doc),
        sdk::required("excerpt", &LikeTask::excerpt),
        sdk::required("column_id", &LikeTask::column_id),
        sdk::optional("parent_id", &LikeTask::parent_id),
        sdk::optional("parent", &LikeTask::parent),
        sdk::optional("children_count", &LikeTask::children_count),
        sdk::optional("children_done_count", &LikeTask::children_done_count),
        sdk::optional("waiting_count", &LikeTask::waiting_count),
        sdk::defaulted("agent_waiting", &LikeTask::agent_waiting),
        sdk::optional("column", &LikeTask::column),
        sdk::optional("attributes", &LikeTask::attributes),
        sdk::optional("assignees", &LikeTask::assignees),
        sdk::optional("creator", &LikeTask::creator),
        sdk::optional("comments_count", &LikeTask::comments_count),
        sdk::optional("comments", &LikeTask::comments),
        sdk::optional("attachments", &LikeTask::attachments),
        sdk::optional("pull_requests", &LikeTask::pull_requests),
        sdk::optional("reactions", &LikeTask::reactions),
        sdk::optional("cover_url", &LikeTask::cover_url),
        sdk::required("rank", &LikeTask::rank),
        sdk::required("priority", &LikeTask::priority),
        sdk::optional("start_date", &LikeTask::start_date),
        sdk::optional("end_date", &LikeTask::end_date),
        sdk::optional("start_time", &LikeTask::start_time),
        sdk::optional("end_time", &LikeTask::end_time),
        sdk::optional("created_at", &LikeTask::created_at),
        sdk::optional("updated_at", &LikeTask::updated_at));
};

// One column page of a board: {"tasks":[…], "has_more":…}.
struct LikeColumnPage {
    std::vector<LikeTask> tasks;
    bool has_more = false;

    static constexpr auto json_record = sdk::record("ColumnsTasksResult",
        sdk::required("tasks", &LikeColumnPage::tasks),
        sdk::required("has_more", &LikeColumnPage::has_more));
};

// A board page of `count` tasks as the server would send it (compact JSON, member order as
// declared, a realistic mix of present, null and absent members).
inline std::string make_board_page(int count, std::uint32_t seed = 7) {
    // The mt19937 sequence is fixed by the standard, so equal count and seed give the same draws
    // on every platform. Adding, removing or reordering a pick call shifts all later values in the
    // page.
    std::mt19937 random(seed);
    // n must be positive, since zero would divide by zero. The modulo is done unsigned, so the
    // result lies in 0 to n - 1.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<std::uint32_t>(n)); };
    // Holds 20 entries, the number hard-coded in sentence. The Cyrillic words put multi-byte text
    // into the page.
    static const char* const words[] = {"fix", "the", "board", "drag", "column", "render", "task", "panel",
                                        "sync", "cache", "update", "agent", "run", "release", "notes",
                                        "слияние", "задача", "review", "api", "timeout"};
    auto sentence = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            if (i) s += ' ';
            s += words[pick(20)];
        }
        return s;
    };
    // Name and avatar are drawn afresh on each call, so the same n can appear with a name in one
    // task and null in another. The id, email and is_agent depend on n alone: 14 gives usr_1014
    // and an agent.
    auto user = [&](int n) {
        sdk::Json u = sdk::Json::object();
        u["id"] = "usr_" + std::to_string(1000 + n);
        u["email"] = "person" + std::to_string(n) + "@example.com";
        u["display_name"] = pick(4) ? sdk::Json("Person " + std::to_string(n)) : sdk::Json();
        u["username"] = "person" + std::to_string(n);
        u["avatar_url"] = pick(2) ? sdk::Json("https://cdn.example.com/avatars/" + std::to_string(n) + ".png") : sdk::Json();
        u["is_agent"] = n % 7 == 0;
        u["color"] = "#3a7bd5";
        return u;
    };
    std::string out = "{\"tasks\":[";
    for (int i = 0; i < count; ++i) {
        sdk::Json t = sdk::Json::object();
        const std::string column = "col_" + std::to_string(i % 6);
        t["id"] = "tsk_" + std::to_string(100000 + i);
        t["title"] = sentence(2 + pick(5));
        t["body"] = sentence(4 + pick(12));
        // About one task in five gets a document. The sentence is spliced into raw JSON unescaped,
        // which works because no entry in words contains a quote or backslash.
        if (pick(5) == 0)
            t["body_doc"] = sdk::Json::parse(R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" +
                                             sentence(4) + R"("}]}]})");
        else
            t["body_doc"] = nullptr;
        t["excerpt"] = sentence(3);
        t["column_id"] = column;
        if (pick(4) == 0) {
            // count is at least 1 inside the loop, so the draw is valid. It may pick this very
            // task, and the parent title below is a new sentence, so parent links form no
            // consistent tree.
            t["parent_id"] = "tsk_" + std::to_string(100000 + pick(count));
            t["parent"] = {{"id", t["parent_id"]}, {"title", sentence(3)}, {"column_id", column}};
        } else {
            t["parent_id"] = nullptr;
            t["parent"] = nullptr;
        }
        // The counters are drawn independently: a task can report 0 children and 1 done.
        t["children_count"] = pick(5);
        t["children_done_count"] = pick(2);
        t["waiting_count"] = pick(2);
        t["agent_waiting"] = pick(10) == 0 ? sdk::Json{{"agent", "coder"}, {"since", "2024-05-01T10:00:00Z"}} : sdk::Json();
        // Half the tasks carry only column_id. Otherwise the kind agrees for every task of a
        // column, since 3 divides 6: tasks 1 and 7 both give col_1, position 1, active.
        if (pick(2) == 0)
            t["column"] = nullptr;
        else
            t["column"] = {{"id", column}, {"name", "Column " + std::to_string(i % 6)}, {"position", i % 6},
                       {"color", "#aabbcc"}, {"kind", (i % 3 == 0) ? "backlog" : "active"}, {"task_limit", nullptr}};
        sdk::Json attributes = sdk::Json::array();
        // pick(3) / 2 turns 0, 1, 2 into 0, 0, 1, so one task in three gets a single entry and the
        // rest an empty array.
        for (int a = pick(3) / 2; a > 0; --a)
            attributes.push_back({{"id", "typ_" + std::to_string(a)}, {"name", "Bug"}, {"description", nullptr},
                                  {"color", "#ff0000"}, {"text_color", "#ffffff"}});
        t["attributes"] = attributes;
        sdk::Json assignees = sdk::Json::array();
        for (int a = pick(3) / 2; a > 0; --a) assignees.push_back(user(pick(40)));
        t["assignees"] = assignees;
        t["creator"] = pick(2) ? user(pick(40)) : sdk::Json();
        t["comments_count"] = pick(12);
        // Stays empty whatever comments_count says.
        t["comments"] = sdk::Json::array();
        t["attachments"] = sdk::Json::array();
        sdk::Json pulls = sdk::Json::array();
        if (pick(5) == 0)
            pulls.push_back({{"id", "pr_" + std::to_string(i)}, {"number", 100 + i}, {"state", "open"},
                             {"updated_at", "2024-05-02T08:00:00Z"}, {"is_synced", true}});
        t["pull_requests"] = pulls;
        t["reactions"] = sdk::Json::array();
        t["cover_url"] = nullptr;
        t["rank"] = "0|hzzzzz:" + std::to_string(i);
        t["priority"] = pick(11);
        // Days run from 01 to 09, so the literal zero keeps two digits. End dates fall on June 10
        // to 19, always after any start date.
        t["start_date"] = pick(3) ? sdk::Json("2024-05-0" + std::to_string(1 + pick(9))) : sdk::Json();
        t["end_date"] = pick(3) ? sdk::Json("2024-06-1" + std::to_string(pick(10))) : sdk::Json();
        t["start_time"] = nullptr;
        t["end_time"] = nullptr;
        // The two timestamps differ in form on purpose of coverage: microseconds with Z here,
        // whole seconds with a +03:00 offset below, which is 06:30 UTC.
        t["created_at"] = "2024-04-01T12:34:56.789012Z";
        t["updated_at"] = "2024-05-01T09:30:00+03:00";
        // The comma goes before every task but the first, so a count of 0 still yields a valid
        // empty list.
        if (i) out += ',';
        out += t.dump();
    }
    out += "],\"has_more\":true}";
    return out;
}

}  // namespace records_test
