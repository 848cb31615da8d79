// The reader and writer of the records in tasks.h for attachments and uploads, compiled once here.
#include "sdk/models/tasks.h"

#include "sdk/record.h"

namespace sdk {

VURO_SDK_CODEC(TaskAttachmentArtifact)
VURO_SDK_CODEC(TaskAttachment)
VURO_SDK_CODEC(TaskAttachmentsCreateResult)
VURO_SDK_CODEC(TaskAttachmentsDeleteResult)
VURO_SDK_CODEC(TaskAttachmentsCreateBody)
VURO_SDK_CODEC(UploadCreateRequest)
VURO_SDK_CODEC(UploadPartRequest)
VURO_SDK_CODEC(ProjectUploadsCreateResult)
VURO_SDK_VALUE_CODEC(AttachmentKind)
VURO_SDK_VALUE_CODEC(UploadKind)
VURO_SDK_VALUE_CODEC(UploadMethod)

}  // namespace sdk
