// The reader and writer of the records in tasks.h for comments, compiled once here.
#include "sdk/models/tasks.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(TaskCommentApplicationResult)
VURO_SDK_CODEC(TaskCommentReaction)
VURO_SDK_CODEC(TaskComment)
VURO_SDK_CODEC(TaskCommentsListResultRead)
VURO_SDK_CODEC(TaskCommentsListResult)
VURO_SDK_CODEC(TaskCommentsReadResult)
VURO_SDK_CODEC(ReadCommentsRequest)
VURO_SDK_VALUE_CODEC(TaskCommentIntent)

}  // namespace sdk
