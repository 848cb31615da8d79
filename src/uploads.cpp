#include "uploads.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <stop_token>

#include "bridge.h"
#include "sdk/api/task_attachments.h"
#include "sdk/api/uploads.h"
#include "sdk/stop.h"

namespace uploads {

namespace {

// A plain client of its own for the signed address: it never carries the API token. One per
// network thread, like the API client's.
QNetworkAccessManager& plain_client() {
    thread_local QNetworkAccessManager manager;
    return manager;
}

struct Signed {
    std::string id;
    std::string url;
};

QCoro::Task<Result<Signed>> register_and_sign(std::shared_ptr<sdk::ApiClient> client, std::string file_name,
                                              std::int64_t size, sdk::UploadKind kind) {
    // Requests are named before they are handed to a coroutine: g++ 12 destroys a braced
    // temporary argument of a co_await expression twice.
    sdk::UploadCreateRequest create_request{.kind = kind, .filename = file_name, .size = size};
    auto created = co_await sdk::uploads::create(client, std::move(create_request));
    if (!created) co_return Failure(std::move(created).error());
    sdk::UploadPartRequest sign_request{.key = created->key, .method = sdk::UploadMethod::Put};
    auto url = co_await sdk::uploads::sign(client, std::move(sign_request));
    if (!url) co_return Failure(std::move(url).error());
    co_return Signed{std::move(created->id), std::move(*url)};
}

// The signed address as a status failure names it: without its query, which holds the
// signature.
std::string shown_address(const QUrl& address) {
    return address.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::FullyEncoded).toStdString();
}

// PUTs the bytes to the signed address.
QCoro::Task<Result<sdk::Unit>> put_bytes(std::string url, std::string file_name, QByteArray bytes) {
    // The address comes from the service: only a web address is sent to, never a local file.
    const QUrl target(QString::fromStdString(url));
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        target.host().isEmpty())
        co_return Failure("the storage address is not a web address");
    QNetworkRequest request(target);
    const auto type = sdk::uploads::content_type(file_name);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(type.data(), qsizetype(type.size())));
    // The storage may take long to answer a large file: the PUT waits as long as it takes.
    request.setTransferTimeout(0);
    // A redirect is the storage's final answer: followed, a 301/302/303 would turn the PUT into
    // a GET whose 200 says nothing about the bytes.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = plain_client().put(request, bytes);
    co_await reply;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) co_return Failure(reply->errorString().toStdString());
    // Only a 2xx says the bytes were stored: a 1xx or 3xx final answer stored nothing either.
    if (status < 200 || status > 299)
        co_return Failure("the server answered " + sdk::status_text(static_cast<std::uint16_t>(status)) + " for " +
                          shown_address(target));
    co_return sdk::Unit{};
}

}  // namespace

std::optional<std::string> upload_name(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.empty() || last == "." || last == "..") return std::nullopt;
    return QString::fromUtf8(last.data(), qsizetype(last.size())).toStdString();
}

QCoro::Task<Result<std::string>> upload(std::shared_ptr<sdk::ApiClient> client, std::string file_name,
                                        QByteArray bytes, sdk::UploadKind kind) {
    auto target = co_await register_and_sign(client, file_name, bytes.size(), kind);
    if (!target) co_return std::move(target).error();
    auto sent = co_await put_bytes(target->url, file_name, std::move(bytes));
    if (!sent) co_return std::move(sent).error();
    co_return std::move(target->id);
}

namespace {

struct FileBytes {
    QByteArray bytes;
    std::optional<std::string> error;
};

// Reads a whole file (on the blocking pool: a slow disk never holds up a network thread). The path
// is the file system's bytes, opened as they are (a name that is not UTF-8 still opens).
FileBytes read_whole(std::string path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {{}, std::strerror(errno)};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {{}, file.errorString().toStdString()};
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return {{}, file.errorString().toStdString()};
    return {std::move(bytes), std::nullopt};
}

}  // namespace

QCoro::Task<Result<std::string>> upload_file(std::shared_ptr<sdk::ApiClient> client, std::string path,
                                             sdk::UploadKind kind) {
    const auto file_name = upload_name(path);
    if (!file_name) co_return Failure("a file name");
    // The file is read before anything is registered, so an unreadable file costs no request, and
    // the size registered is the size of the bytes sent.
    QFuture<FileBytes> reading = QtConcurrent::run(bridge::blocking_pool(), &read_whole, path);
    FileBytes read = co_await reading;
    if (read.error) co_return Failure::caused("read " + path, *read.error);
    auto uploaded = co_await upload(std::move(client), *file_name, std::move(read.bytes), kind);
    co_return uploaded;
}

QCoro::Task<Result<sdk::TaskAttachmentsCreateResult>> attach(std::shared_ptr<sdk::ApiClient> client,
                                                             std::string project, std::string task,
                                                             FileSource file) {
    Result<std::string> uploaded = Failure("");
    if (auto* local = std::get_if<LocalFile>(&file)) {
        uploaded = co_await upload_file(client, local->path, sdk::UploadKind::File);
    } else {
        auto& memory = std::get<MemoryFile>(file);
        uploaded = co_await upload(client, memory.name, std::move(memory.bytes), sdk::UploadKind::File);
    }
    if (!uploaded) co_return std::move(uploaded).error();
    sdk::TaskAttachmentsCreateBody body{.upload = *uploaded};
    auto created = co_await sdk::task_attachments::create(client, std::move(project), std::move(task),
                                                          std::move(body));
    if (!created) co_return Failure(std::move(created).error());
    co_return std::move(*created);
}

namespace {

struct Origin {
    QString scheme;
    QString host;
    int port = -1;
    bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(std::string_view address) {
    const QUrl url(QString::fromUtf8(address.data(), qsizetype(address.size())), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    int fallback = -1;
    if (scheme == QLatin1String("http")) fallback = 80;
    if (scheme == QLatin1String("https")) fallback = 443;
    if (fallback < 0 || url.host().isEmpty()) return std::nullopt;
    return Origin{scheme, url.host().toLower(), url.port(fallback)};
}

// A Location value: visible ASCII and tabs only.
bool is_visible_ascii(const QByteArray& value) {
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7e)) return false;
    }
    return true;
}

bool is_web_address(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace

bool same_origin(std::string_view a, std::string_view b) {
    const auto first = origin_of(a);
    const auto second = origin_of(b);
    return first && second && *first == *second;
}

QCoro::Task<Result<std::string>> attachment_redirect(std::string url, std::optional<std::string> token,
                                                     std::string api_base) {
    // Taken before the first suspension: the stop of the network task this runs in.
    const std::stop_token stop = sdk::current_stop_token();
    if (!same_origin(url, api_base)) co_return Failure("the attachment is not on the server");
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    if (!is_web_address(address)) co_return Failure("the attachment is not on the server");
    if (stop.stop_requested()) co_return Failure("the lookup was stopped");

    QNetworkRequest request(address);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token.value_or("")));
    request.setRawHeader("Accept", "application/json");
    QNetworkReply* reply = plain_client().get(request);
    {
        std::stop_callback abort_on_stop(stop, [reply] {
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });
        co_await reply;
    }
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 0) co_return Failure(reply->errorString().toStdString());
    if (status >= 400 && status <= 599)
        co_return Failure("the server answered " + sdk::status_text(static_cast<std::uint16_t>(status)) + " for " + url);
    if (!reply->hasRawHeader("Location")) co_return Failure("no redirect for the attachment");
    const QByteArray location = reply->rawHeader("Location");
    if (!is_visible_ascii(location)) co_return Failure("the redirect of the attachment is not visible ASCII");
    const QUrl target = address.resolved(QUrl(QString::fromLatin1(location), QUrl::StrictMode));
    if (!is_web_address(target)) co_return Failure("the attachment redirects to an address that is not http or https");
    co_return target.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace uploads

namespace attachments {

std::string local_path(const QUrl& url) {
    // toLocalFile() replaces bytes that are not UTF-8; the percent-encoded path keeps them.
    if (!url.host().isEmpty()) return url.toLocalFile().toStdString();
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

std::vector<std::string> existing_files(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const auto& path : paths) {
        std::error_code error;
        // status() follows symbolic links; an error (a missing file, no permission) drops the path.
        const auto status = std::filesystem::status(path, error);
        if (!error && std::filesystem::is_regular_file(status)) out.push_back(path);
    }
    return out;
}

}  // namespace attachments
