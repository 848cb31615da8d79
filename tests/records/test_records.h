#pragma once

// Records declared the way the API's records are, for the record layer's own tests.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sdk/models/people.h"
#include "sdk/record.h"

namespace records_test {

// The person record of the API serves as the nested record of these fixtures.
using UserBrief = sdk::UserBrief;

struct RunStatus : sdk::StringEnum<RunStatus> {
    enum Value : std::uint16_t { Queued, Running, Done, Null, Unrecognized };
    static constexpr std::array<std::string_view, 4> wire_names{"queued", "running", "done", "null"};
    using StringEnum::StringEnum;
};

// One member of every kind and presence.
struct Sample {
    std::string id;
    std::int64_t count = 0;
    std::optional<double> ratio;
    std::optional<bool> flag;
    std::optional<sdk::Instant> at;
    sdk::Json extra;
    std::optional<std::vector<std::string>> tags;
    std::optional<UserBrief> user;
    std::optional<RunStatus> status;
    std::optional<sdk::MapOrList<std::string>> labels;
    std::int64_t position = 7;
    std::vector<UserBrief> people;

    static constexpr auto json_record = sdk::record("Sample",
        sdk::required("id", &Sample::id),
        sdk::required("count", &Sample::count),
        sdk::optional("ratio", &Sample::ratio),
        sdk::optional("flag", &Sample::flag),
        sdk::optional("at", &Sample::at),
        sdk::defaulted("extra", &Sample::extra),
        sdk::optional("tags", &Sample::tags),
        sdk::optional("user", &Sample::user),
        sdk::optional("status", &Sample::status),
        sdk::optional("labels", &Sample::labels),
        sdk::defaulted("position", &Sample::position),
        sdk::defaulted("people", &Sample::people));
};

// A record that holds a list of itself.
struct Thread {
    std::string id;
    std::vector<Thread> replies;

    static constexpr auto json_record = sdk::record("Thread",
        sdk::required("id", &Thread::id),
        sdk::defaulted("replies", &Thread::replies));
};

}  // namespace records_test
