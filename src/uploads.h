#pragma once

// The upload flow: register the upload, sign an address, PUT the bytes there (without the API
// token), and hand back the upload's id. Runs on the network runtime. Also the attach step that
// turns an uploaded file into an attachment of a task.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/error.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

namespace uploads {

// The error of the composite steps: a text, and the API error it wraps when there is one.
struct Failure {
    std::string text;
    std::optional<sdk::Error> error;

    Failure(std::string text, std::optional<sdk::Error> error = std::nullopt)
        : text(std::move(text)), error(std::move(error)) {}
    Failure(sdk::Error api_error) : text(api_error.to_string()), error(std::move(api_error)) {}

    const std::string& to_string() const { return text; }
};

template <class T>
using Result = sdk::Result<T, Failure>;

// An in-memory file (pasted from the clipboard, say).
struct MemoryFile {
    std::string name;
    QByteArray bytes;
};
// A local file, read from disk while it is sent.
struct LocalFile {
    std::string path;
};
using FileSource = std::variant<LocalFile, MemoryFile>;

// Uploads bytes held in memory; gives the upload's id.
QCoro::Task<Result<std::string>> upload(std::shared_ptr<sdk::ApiClient> client, std::string file_name,
                                        QByteArray bytes, sdk::UploadKind kind);
// Uploads a local file, streaming it from disk; gives the upload's id.
QCoro::Task<Result<std::string>> upload_file(std::shared_ptr<sdk::ApiClient> client, std::string path,
                                             sdk::UploadKind kind);
// Uploads the file (kind "file", also for pictures) and attaches it to the task. A failed upload
// stops before anything is attached; a failed attach leaves the uploaded file on the service.
QCoro::Task<Result<sdk::TaskAttachmentsCreateResult>> attach(std::shared_ptr<sdk::ApiClient> client,
                                                             std::string project, std::string task,
                                                             FileSource file);

// The storage address behind an attachment's API address: a GET that follows no redirect, with
// the bearer token (nothing after "Bearer " without one) and `Accept: application/json`, whose
// Location header is the answer. The attachment's address must have the origin of `api_base`
// (the service's address, as session::api_base_url() gives it), else nothing is sent; only http
// and https addresses are asked or given back, a relative Location is resolved against the
// request, and a status from 400 to 599 fails even with a Location. The request stops when the
// network task it runs in is abandoned.
QCoro::Task<Result<std::string>> attachment_redirect(std::string url, std::optional<std::string> token,
                                                     std::string api_base);

// Whether two addresses share scheme, host and port (a missing port counting as the scheme's
// default); only http and https addresses have an origin here.
bool same_origin(std::string_view a, std::string_view b);

}  // namespace uploads

namespace attachments {

// Of the paths picked or dropped to attach, those that name regular files (symbolic links
// followed), in order; unreadable paths, directories, devices and sockets are dropped silently.
std::vector<std::string> existing_files(const std::vector<std::string>& paths);

}  // namespace attachments
