#include "app_update/release.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <array>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "sdk/error.h"
#include "sdk/json_document.h"
#include "session.h"
#include "xdg.h"

namespace app_update::release {

namespace {

// One plain client per network thread: never the API client, so no token and no API headers.
QNetworkAccessManager& plain_client() {
    thread_local QNetworkAccessManager manager;
    return manager;
}

QNetworkRequest plain_request(const std::string& url) {
    QNetworkRequest request(QUrl(QString::fromStdString(url)));
    request.setRawHeader("Accept", "*/*");
    // No transfer time-out: a large package on a slow line may take as long as it takes.
    request.setTransferTimeout(0);
    return request;
}

int status_of(const QNetworkReply* reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

Failure status_failure(int status, const std::string& url) {
    return Failure("the server answered " + sdk::status_text(static_cast<std::uint16_t>(status)) + " for " + url);
}

// The reply of a request that may still run is released once this frame lets go of it.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const {
        if (reply == nullptr) return;
        reply->disconnect();
        if (reply->isRunning()) reply->abort();
        reply->deleteLater();
    }
};
using ReplyHandle = std::unique_ptr<QNetworkReply, ReplyDeleter>;

// The most of a download that waits in memory before it is written.
constexpr qint64 read_buffer_bytes = 512 * 1024;

constexpr std::array<std::string_view, 3> release_keys = {"version", "size", "download_url"};

}  // namespace

sdk::Result<Release> decode_release(std::string_view body) {
    const sdk::JsonDocument document = sdk::JsonDocument::parse(body);
    simdjson::dom::object object;
    if (document.root().get_object().get(object) == simdjson::SUCCESS) {
        std::array<bool, release_keys.size()> seen{};
        for (auto [key, value] : object) {
            (void)value;
            for (std::size_t i = 0; i < release_keys.size(); ++i) {
                if (key != release_keys[i]) continue;
                if (seen[i]) return sdk::Error::decode("duplicate field `" + std::string(key) + "`");
                seen[i] = true;
            }
        }
    }
    return sdk::decode<Release>(document);
}

std::string latest_url(std::string_view kind) {
    return session::api_base_url() + "/api/v1/releases/" + std::string(kind);
}

QCoro::Task<Result<std::optional<Release>>> fetch_latest(std::string kind) {
    const std::string url = latest_url(kind);
    ReplyHandle reply(plain_client().get(plain_request(url)));
    co_await reply.get();
    const int status = status_of(reply.get());
    if (status == 0) co_return Failure(reply->errorString().toStdString());
    if (status == 404) co_return std::optional<Release>();
    if (status >= 400 && status <= 599) co_return status_failure(status, url);
    if (reply->error() != QNetworkReply::NoError) co_return Failure(reply->errorString().toStdString());
    const QByteArray body = reply->readAll();
    auto decoded = decode_release(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!decoded) co_return Failure(decoded.error().to_string());
    co_return std::optional<Release>(std::move(*decoded));
}

std::filesystem::path updates_folder() {
    std::filesystem::path cache;
    if (auto found = xdg::cache_home()) {
        cache = std::move(*found);
    } else {
        std::error_code error;
        cache = std::filesystem::temp_directory_path(error);
        if (error) cache = "/tmp";
    }
    return cache / xdg::app_folder / "updates";
}

std::string file_name(const std::optional<std::string>& version, std::string_view extension) {
    std::string name = "vuro-";
    if (version) {
        for (char c : *version) name += c == '/' ? '_' : c;
    } else {
        name += "latest";
    }
    name += '.';
    name += extension;
    return name;
}

std::string partial_name(std::string_view final_name) {
    const auto dot = final_name.rfind('.');
    std::string name(final_name.substr(0, dot == std::string_view::npos ? final_name.size() : dot));
    return name + ".part";
}

namespace {

// What the reply's handlers share with the download coroutine.
struct Transfer {
    Release release;
    ProgressSender progress;
    QFile file;
    bool begun = false;
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    std::optional<Failure> failure;
};

// At the first body bytes, or at the end of a reply without a body: the status decides whether
// there is anything to keep; then the partial file is opened.
bool begin(Transfer& transfer, QNetworkReply* reply) {
    if (transfer.begun) return !transfer.failure;
    transfer.begun = true;
    const int status = status_of(reply);
    if (status == 0) {
        transfer.failure = Failure(reply->errorString().toStdString());
        return false;
    }
    if (status >= 400 && status <= 599) {
        transfer.failure = status_failure(status, transfer.release.download_url);
        return false;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    transfer.total = length.isValid() ? length.toULongLong() : transfer.release.size;
    if (!transfer.file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        transfer.failure = Failure("create the download", transfer.file.errorString().toStdString());
        return false;
    }
    return true;
}

void take_chunk(Transfer& transfer, QNetworkReply* reply) {
    if (transfer.failure || !begin(transfer, reply)) {
        reply->readAll();  // the body of a failed answer is not kept
        return;
    }
    const QByteArray chunk = reply->readAll();
    if (chunk.isEmpty()) return;
    if (transfer.file.write(chunk) != chunk.size()) {
        transfer.failure = Failure("write the download", transfer.file.errorString().toStdString());
        reply->abort();
        return;
    }
    transfer.received += static_cast<std::uint64_t>(chunk.size());
    transfer.progress.send(Progress{transfer.received, transfer.total});  // a closed channel is fine
}

}  // namespace

QCoro::Task<Result<std::string>> download(Release release, std::string extension, ProgressSender progress) {
    // The package ends up installed with administrator rights: only a network address will do,
    // never a local file or an embedded resource that the network client would also read.
    const QUrl address(QString::fromStdString(release.download_url));
    if (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https"))
        co_return Failure("the download address is not an http or https address: " + release.download_url);

    const std::filesystem::path folder = updates_folder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) co_return Failure("make the updates folder", error.message());
    const std::string name = file_name(release.version, extension);
    const std::filesystem::path final_path = folder / name;
    const std::filesystem::path partial_path = folder / partial_name(name);

    auto transfer = std::make_shared<Transfer>();
    transfer->release = release;
    transfer->progress = std::move(progress);
    transfer->file.setFileName(QString::fromStdString(partial_path.string()));

    QNetworkRequest request = plain_request(release.download_url);
    // The bytes on the wire are the bytes counted against the size: no transparent decompression.
    request.setRawHeader("Accept-Encoding", "identity");
    ReplyHandle reply(plain_client().get(request));
    QNetworkReply* raw = reply.get();
    // Without a limit Qt reads ahead of us into memory as fast as the network delivers, which
    // can hold most of a package at once; with one, the socket waits until a chunk is on disk.
    raw->setReadBufferSize(read_buffer_bytes);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [transfer, raw] { take_chunk(*transfer, raw); });
    co_await raw;
    // What arrived with the end of the reply, and the status of a reply without a body.
    take_chunk(*transfer, raw);
    if (!transfer->failure && raw->error() != QNetworkReply::NoError)
        transfer->failure = Failure("read the download", raw->errorString().toStdString());
    if (transfer->file.isOpen()) {
        if (!transfer->file.flush() && !transfer->failure)
            transfer->failure = Failure("write the download", transfer->file.errorString().toStdString());
        transfer->file.close();
    }
    // The progress channel closes here, before the result travels back.
    transfer->progress.reset();
    if (transfer->failure) co_return std::move(*transfer->failure);

    if (transfer->received != release.size) {
        co_return Failure("the download stopped at " + std::to_string(transfer->received) + " of " +
                          std::to_string(release.size) + " bytes");
    }
    std::filesystem::rename(partial_path, final_path, error);
    if (error) co_return Failure("move the download into place", error.message());
    co_return final_path.string();
}

}  // namespace app_update::release
