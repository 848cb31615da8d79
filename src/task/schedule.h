#pragma once

// A task's dates: the value of the schedule field, the payload of its change event and what
// TaskDetail::set_schedule saves.

#include <optional>
#include <string>

#include <QDate>

namespace task {

struct Schedule {
    std::optional<QDate> start_date;
    std::optional<std::string> start_time;  // "%H:%M" as the field writes it
    std::optional<QDate> end_date;
    std::optional<std::string> end_time;

    bool operator==(const Schedule&) const = default;
};

}  // namespace task
