// The reader and writer of the records in columns.h, compiled once here.
#include "sdk/models/columns.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(ColumnTaskMove)
VURO_SDK_CODEC(Column)
VURO_SDK_CODEC(ColumnsTaskMoveDestroyResult)
VURO_SDK_CODEC(SaveColumnRequest)
VURO_SDK_CODEC(UpdateColumnRequest)
VURO_SDK_CODEC(MoveColumnRequest)
VURO_SDK_CODEC(MoveColumnTasksRequest)
VURO_SDK_VALUE_CODEC(ColumnTaskMoveStatus)

}  // namespace sdk
