// The reader and writer of the records in repository.h, compiled once here.
#include "sdk/models/repository.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(ProjectRepository)
VURO_SDK_CODEC(ProjectRepositoryGetResult)
VURO_SDK_CODEC(UpdateRepositoryRemoteRequest)

}  // namespace sdk
