#pragma once

// The upload flow: register the upload, sign an address, PUT the bytes there (without the API
// token), and hand back the upload's id. Runs on the network runtime. Also the attach step that
// turns an uploaded file into an attachment of a task.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QCoro/QCoroTask>

#include "sdk/api_client.h"
#include "sdk/error.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

namespace uploads {

// The error of the composite steps: a text, the API error it wraps when there is one, and the
// system's error beneath a wrapping text ("read <path>" over "No such file or directory"). The
// text alone is what reports print.
struct Failure {
    std::string text;
    std::optional<sdk::Error> error;
    std::optional<std::string> cause;

    Failure(std::string text, std::optional<sdk::Error> error = std::nullopt)
        : text(std::move(text)), error(std::move(error)) {}
    Failure(sdk::Error api_error) : text(api_error.to_string()), error(std::move(api_error)) {}
    // A context text over the error that caused it.
    static Failure caused(std::string text, std::string cause) {
        Failure failure(std::move(text));
        failure.cause = std::move(cause);
        return failure;
    }

    const std::string& to_string() const { return text; }
    // The text with its cause, "read /x: No such file or directory", for logs and tests.
    std::string with_cause() const { return cause ? text + ": " + *cause : text; }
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

// Uploads bytes held in memory; gives the upload's id. The PUT counts as stored only on a 2xx
// answer (a redirect is not followed: it stored nothing); a transport failure is the client's
// error text, any other status "the server answered <status> for <address without its query>".
QCoro::Task<Result<std::string>> upload(std::shared_ptr<sdk::ApiClient> client, std::string file_name,
                                        QByteArray bytes, sdk::UploadKind kind);
// The name an upload of that local path is sent under: the path's last component, invalid
// UTF-8 replaced by U+FFFD; nothing when the last component names no file (the root, a path
// ending in "/", ".", or ".." that walks up to the parent folder).
std::optional<std::string> upload_name(std::string_view path);
// Uploads a local file, read whole on the blocking pool before anything is registered (the size
// registered is that of the bytes sent); gives the upload's id. A path without a file name fails
// with "a file name"; a file that cannot be read with "read <path>", its cause the system's error.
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

class QUrl;

namespace attachments {

// The file system path of a local file address, as the file system's bytes (a name that is not
// UTF-8 keeps its bytes, where QUrl::toLocalFile() would replace them).
std::string local_path(const QUrl& url);

// Of the paths picked or dropped to attach, those that name regular files (symbolic links
// followed), in order; unreadable paths, directories, devices and sockets are dropped silently.
std::vector<std::string> existing_files(const std::vector<std::string>& paths);

}  // namespace attachments
