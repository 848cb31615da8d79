#include "uploads.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include "sdk/api/task_attachments.h"
#include "sdk/api/uploads.h"

namespace uploads {

namespace {

// A plain client of its own for the signed address: it never carries the API token. One per
// network thread, like the API client's.
QNetworkAccessManager& plain_client() {
    thread_local QNetworkAccessManager manager;
    return manager;
}

// The inactivity limit of the PUT: a large file may take long, a stalled one may not.
constexpr int transfer_timeout_ms = 60'000;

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

// PUTs the body (a device that stays open until the reply ends, or bytes) to the signed address.
QCoro::Task<Result<sdk::Unit>> put_bytes(std::string url, std::string file_name, QIODevice* device,
                                         QByteArray bytes) {
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    const auto type = sdk::uploads::content_type(file_name);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(type.data(), qsizetype(type.size())));
    request.setTransferTimeout(transfer_timeout_ms);
    QNetworkReply* reply = device ? plain_client().put(request, device) : plain_client().put(request, bytes);
    co_await reply;
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError && status == 0)
        co_return Failure("send the file: " + reply->errorString().toStdString());
    if (status < 200 || status > 299)
        co_return Failure("send the file: the storage answered with status " + std::to_string(status));
    co_return sdk::Unit{};
}

std::string file_name_of(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).fileName().toStdString();
}

}  // namespace

QCoro::Task<Result<std::string>> upload(std::shared_ptr<sdk::ApiClient> client, std::string file_name,
                                        QByteArray bytes, sdk::UploadKind kind) {
    auto target = co_await register_and_sign(client, file_name, bytes.size(), kind);
    if (!target) co_return std::move(target).error();
    auto sent = co_await put_bytes(target->url, file_name, nullptr, std::move(bytes));
    if (!sent) co_return std::move(sent).error();
    co_return std::move(target->id);
}

QCoro::Task<Result<std::string>> upload_file(std::shared_ptr<sdk::ApiClient> client, std::string path,
                                             sdk::UploadKind kind) {
    const std::string file_name = file_name_of(path);
    if (file_name.empty()) co_return Failure("a file name");
    // The file is opened before anything is registered, so an unreadable file costs no request.
    auto file = std::make_unique<QFile>(QString::fromStdString(path));
    if (!file->open(QIODevice::ReadOnly)) co_return Failure("read " + path + ": " + file->errorString().toStdString());
    const std::int64_t size = file->size();

    auto target = co_await register_and_sign(client, file_name, size, kind);
    if (!target) co_return std::move(target).error();
    auto sent = co_await put_bytes(target->url, file_name, file.get(), QByteArray());
    if (!sent) co_return std::move(sent).error();
    co_return std::move(target->id);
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

}  // namespace uploads
