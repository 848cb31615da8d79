// The reader and writer of the records in tasks.h for pull requests, compiled once here.
#include "sdk/models/tasks.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(TaskPullRequest)
VURO_SDK_CODEC(TaskPullRequestsStatusResult)
VURO_SDK_CODEC(ProjectPullRequestsListResult)
VURO_SDK_CODEC(LinkPullRequestRequest)
VURO_SDK_CODEC(UpdatePullRequestRequest)
VURO_SDK_CODEC(MergePullRequestRequest)
VURO_SDK_VALUE_CODEC(PullRequestState)
VURO_SDK_VALUE_CODEC(PullRequestProvider)
VURO_SDK_VALUE_CODEC(MergeMethod)
VURO_SDK_VALUE_CODEC(std::optional<TaskPullRequestsStatusResult>)

}  // namespace sdk
