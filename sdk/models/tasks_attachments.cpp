// The reader and writer of the records in tasks.h for attachments and uploads, compiled once here.
#include "sdk/models/tasks.h"

#include "sdk/record.h"

namespace sdk {

// The member tables.

template <>
constexpr auto record_table<TaskAttachmentArtifact> = record("TaskAttachmentArtifact",
    optional("id", &TaskAttachmentArtifact::id),
    optional("version_id", &TaskAttachmentArtifact::version_id),
    required("number", &TaskAttachmentArtifact::number),
    required("preview_status", &TaskAttachmentArtifact::preview_status),
    required("versions_url", &TaskAttachmentArtifact::versions_url),
    required("version_url", &TaskAttachmentArtifact::version_url));

// Order counts here as well as the keys, because an array is read by position: element 0 goes to
// application_result and element 2 to id. An object without id, task_id, kind, filename, mime,
// size or url is refused, while an absent preview_url or uploader_id is left empty.
template <>
constexpr auto record_table<TaskAttachment> = record("TaskAttachment",
    optional("application_result", &TaskAttachment::application_result),
    optional("artifact", &TaskAttachment::artifact),
    required("id", &TaskAttachment::id),
    required("task_id", &TaskAttachment::task_id),
    optional("comment_id", &TaskAttachment::comment_id),
    required("kind", &TaskAttachment::kind),
    required("filename", &TaskAttachment::filename),
    required("mime", &TaskAttachment::mime),
    required("size", &TaskAttachment::size),
    required("url", &TaskAttachment::url),
    optional("preview_url", &TaskAttachment::preview_url),
    optional("screen_url", &TaskAttachment::screen_url),
    optional("uploader_id", &TaskAttachment::uploader_id),
    optional("created_at", &TaskAttachment::created_at));

// The whole answer fails when attachment is absent or when that member's own reader refuses its
// value. A null cover_url reads the same as an absent one.
template <>
constexpr auto record_table<TaskAttachmentsCreateResult> = record("TaskAttachmentsCreateResult",
    required("attachment", &TaskAttachmentsCreateResult::attachment),
    optional("cover_url", &TaskAttachmentsCreateResult::cover_url));

// An object holding just ok is complete, and so is a one-element array, since cover_url comes last
// and may be absent.
template <>
constexpr auto record_table<TaskAttachmentsDeleteResult> = record("TaskAttachmentsDeleteResult",
    required("ok", &TaskAttachmentsDeleteResult::ok),
    optional("cover_url", &TaskAttachmentsDeleteResult::cover_url));

// When written, an unset comment_id leaves its key out of the body instead of sending null. upload
// is written whatever it holds.
template <>
constexpr auto record_table<TaskAttachmentsCreateBody> = record("TaskAttachmentsCreateBody",
    required("upload", &TaskAttachmentsCreateBody::upload),
    optional("comment_id", &TaskAttachmentsCreateBody::comment_id));

// No member may be absent, so the body carries kind, filename and size in this order. An array of
// two elements fails at position 2, for want of size.
template <>
constexpr auto record_table<UploadCreateRequest> = record("UploadCreateRequest",
    required("kind", &UploadCreateRequest::kind),
    required("filename", &UploadCreateRequest::filename),
    required("size", &UploadCreateRequest::size));

// Nothing in the table ties upload_id to part_number. Each is written when it is set, so a body
// can hold both, one or neither next to key and method.
template <>
constexpr auto record_table<UploadPartRequest> = record("UploadPartRequest",
    required("key", &UploadPartRequest::key),
    required("method", &UploadPartRequest::method),
    optional("upload_id", &UploadPartRequest::upload_id),
    optional("part_number", &UploadPartRequest::part_number));

// Both members must be present. Keys that are not listed here are skipped, so further members in
// the answer do no harm.
template <>
constexpr auto record_table<ProjectUploadsCreateResult> = record("ProjectUploadsCreateResult",
    required("id", &ProjectUploadsCreateResult::id),
    required("key", &ProjectUploadsCreateResult::key));

// The readers and writers.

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
