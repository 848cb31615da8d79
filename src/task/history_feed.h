#pragma once

// Value formatters of the history feed, shared by the task's change rows.

#include <string>

#include "sdk/json.h"

namespace history_feed {

// A JSON string whose first ten characters are a date "YYYY-MM-DD", written "3 мар" when the
// interface language begins with "ru", else "Mar 3"; anything else the em dash.
std::string format_date_value(const sdk::Json& value);
// The first five bytes of a JSON string ("09:30" of "09:30:00") when that many bytes end on a
// character boundary; anything else the em dash.
std::string short_id(const sdk::Json& value);

}  // namespace history_feed
