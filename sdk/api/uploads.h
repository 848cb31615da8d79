#pragma once

// The two API steps of an upload (register it, sign an address for its bytes) and the MIME type
// the bytes are sent with. The whole flow, with the PUT of the bytes, is in src/uploads.h.

#include <memory>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

namespace sdk::uploads {

QCoro::Task<Result<ProjectUploadsCreateResult>> create(std::shared_ptr<ApiClient> client,
                                                       UploadCreateRequest request);
// The signed address the bytes go to.
QCoro::Task<Result<std::string>> sign(std::shared_ptr<ApiClient> client, UploadPartRequest request);

// The MIME type for a file name, by its last extension (lower-cased); the default is
// "application/octet-stream".
std::string_view content_type(std::string_view file_name);

}  // namespace sdk::uploads
