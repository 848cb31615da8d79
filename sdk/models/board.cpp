// The reader and writer of the records in board.h, compiled once here.
#include "sdk/models/board.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(ColumnsTasksResult)

}  // namespace sdk
