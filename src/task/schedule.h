#pragma once

// A task's dates as the task model names them; the value itself lives with the date texts the
// board's cards share.

#include "board/card/schedule_text.h"

namespace task {

using Schedule = schedule::Schedule;

}  // namespace task
