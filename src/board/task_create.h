#pragma once

// The placeholder card a creation shows until the server answers.

#include <string>
#include <string_view>

#include <QDate>

#include "sdk/models/tasks.h"

namespace task_create {

// "pending:N" (N from one process-wide counter), the title, the column, an empty rank (first in
// the column) and today's local date as its start.
sdk::Task placeholder(const std::string& column_id, const std::string& title, const QDate& today);
bool is_placeholder(std::string_view task_id);

}  // namespace task_create
