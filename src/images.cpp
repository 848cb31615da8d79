/*
 * Fetches pictures over HTTP for QML by two routes, deciding for each address whether the bearer
 * token goes along. Images that name a plain address go through PictureNetwork, which rewrites the
 * engine's requests. Addresses of the "picture" provider become a PictureResponse, whose
 * PictureLoader downloads and decodes the bytes before rounded() crops them. Both routes build
 * their requests with picture_request() and read the shared API client, which is guarded by a
 * mutex because pictures load off the main thread. The client should be set before pictures that
 * need the token are requested.
 */
#include "images.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QThreadStorage>

#include <algorithm>
#include <mutex>

#include "sdk/api_client.h"

namespace images {

bool is_under_api_base(const QUrl& address, const QUrl& api_base) {
    if (!address.isValid() || !api_base.isValid()) return false;
    if (address.scheme().compare(api_base.scheme(), Qt::CaseInsensitive) != 0) return false;
    if (address.host().compare(api_base.host(), Qt::CaseInsensitive) != 0) return false;
    // The schemes already match here, so one default serves both sides: an https address without a
    // port equals one that spells out 443.
    const int default_port = address.scheme() == QLatin1String("https") ? 443 : 80;
    if (address.port(default_port) != api_base.port(default_port)) return false;
    // Trailing slashes are dropped so that the prefix can be tested with exactly one. A base path
    // "/api/v1/" becomes "/api/v1", which admits "/api/v1/files" but not "/api/v10". A base path
    // of only "/" becomes empty and admits every path.
    QString base_path = api_base.path();
    while (base_path.endsWith(QLatin1Char('/'))) base_path.chop(1);
    const QString path = address.path();
    return base_path.isEmpty() || path == base_path || path.startsWith(base_path + QLatin1Char('/'));
}

QNetworkRequest picture_request(const QUrl& address, const QUrl& api_base, const std::optional<std::string>& token,
                                std::chrono::milliseconds timeout) {
    QNetworkRequest request(address);
    request.setTransferTimeout(int(timeout.count()));
    // Qt would hand the token on to a redirect target; the caller follows redirects itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (token && is_under_api_base(address, api_base))
        request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(*token));
    return request;
}

PictureLoader::PictureLoader(QNetworkAccessManager* network, QUrl api_base, QObject* parent)
    : QObject(parent), network_(network), api_base_(std::move(api_base)) {}

// Raising the generation makes replies of earlier loads stale. They are not aborted; their handler
// drops them without emitting loaded or failed.
void PictureLoader::load(const QUrl& address) { fetch(address, ++generation_, 0); }

void PictureLoader::fetch(const QUrl& address, quint64 generation, int redirects) {
    QNetworkReply* reply = network_->get(picture_request(address, api_base_, token_, timeout_));
    // As a child of the loader, a running reply is destroyed together with it.
    reply->setParent(this);
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation, redirects] {
        reply->deleteLater();
        if (generation != generation_) return;  // superseded
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Redirects are followed here, so that the token is decided anew for every address.
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        // The first request counts as 0, so at most five redirects are followed. A sixth, or one
        // without a usable target, falls through to the status check below and ends as failed.
        if (status >= 300 && status < 400 && target.isValid() && redirects < 5) {
            // The target may be relative, so it is resolved against the address that answered. The
            // generation stays the same because this is still the same load.
            const QUrl next = reply->url().resolved(target);
            if (next.scheme() == QLatin1String("https") || next.scheme() == QLatin1String("http")) {
                fetch(next, generation, redirects + 1);
                return;
            }
        }
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            Q_EMIT failed();
            return;
        }
        const QImage image = QImage::fromData(reply->readAll());
        if (image.isNull()) {
            Q_EMIT failed();
            return;
        }
        Q_EMIT loaded(image);
    });
}

namespace {

constexpr std::chrono::seconds picture_timeout{20};

std::mutex api_lock;
std::shared_ptr<sdk::ApiClient> api;

QUrl api_base_of(const std::shared_ptr<sdk::ApiClient>& client) {
    return client ? QUrl(QString::fromStdString(client->base_url())) : QUrl();
}

// The request rules for every picture the engine fetches by address.
class PictureNetwork final : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& original, QIODevice* data) override {
        const auto client = picture_api();
        // The request is built from the address alone, so headers and attributes of the original
        // are not carried over. Base and token are read anew each time, so a changed client takes
        // effect with the next request.
        QNetworkRequest request = picture_request(original.url(), api_base_of(client),
                                                  client ? client->token() : std::nullopt, picture_timeout);
        // Redirects come back as answers (Qt would copy the token onto a redirect's request, even
        // to a path of the origin outside the API base): the engine's picture loader follows them
        // by asking this network again, so the token is decided anew for every address. What it
        // asks for here comes from the web; a redirect to a local file is not read.
        const QString scheme = request.url().scheme();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) request.setUrl(QUrl());
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

// One network per picture thread: the responses live on the engine's picture thread.
QNetworkAccessManager* thread_network() {
    // A network manager may be used only in the thread it belongs to. QThreadStorage keeps one for
    // each thread and deletes it when that thread ends.
    static QThreadStorage<QNetworkAccessManager*> networks;
    if (!networks.hasLocalData()) networks.setLocalData(new QNetworkAccessManager);
    return networks.localData();
}

class PictureResponse final : public QQuickImageResponse {
public:
    PictureResponse(const QUrl& address, double radius, QSize size) {
        const auto client = picture_api();
        loader_ = new PictureLoader(thread_network(), api_base_of(client), this);
        loader_->set_token(client ? client->token() : std::nullopt);
        loader_->set_timeout(picture_timeout);
        connect(loader_, &PictureLoader::loaded, this, [this, radius, size](const QImage& image) {
            // When the requested size is missing or has a zero side, the picture keeps its own
            // size and only its corners are cut.
            image_ = rounded(image, size.isValid() && !size.isEmpty() ? size : image.size(), radius);
            finish();
        });
        connect(loader_, &PictureLoader::failed, this, [this] {
            error_ = QStringLiteral("no picture");
            finish();
        });
        if (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https")) {
            loader_->load(address);
        } else {
            error_ = QStringLiteral("not a web address");
            // Finishing is queued because the constructor is still running: nobody can have
            // connected to finished() yet, and a signal sent now would be lost.
            QMetaObject::invokeMethod(this, [this] { finish(); }, Qt::QueuedConnection);
        }
    }

    QQuickTextureFactory* textureFactory() const override {
        return QQuickTextureFactory::textureFactoryForImage(image_);
    }
    QString errorString() const override { return error_; }
    void cancel() override {
        // Deleting the loader drops its running replies and its connections, so neither loaded nor
        // failed can arrive later. The null pointer makes a second cancel harmless.
        delete loader_;
        loader_ = nullptr;
        error_ = QStringLiteral("cancelled");
        finish();
    }

private:
    void finish() {
        // Several paths can end here, such as a cancel that comes before the queued finish, but
        // finished() may go out only once.
        if (done_) return;
        done_ = true;
        Q_EMIT finished();
    }
    PictureLoader* loader_ = nullptr;
    QImage image_;
    QString error_;
    bool done_ = false;
};

}  // namespace

void set_picture_api(std::shared_ptr<sdk::ApiClient> client) {
    std::lock_guard guard(api_lock);
    api = std::move(client);
}

// The caller gets its own shared pointer, so the client stays alive for it even if another thread
// replaces it meanwhile.
std::shared_ptr<sdk::ApiClient> picture_api() {
    std::lock_guard guard(api_lock);
    return api;
}

QNetworkAccessManager* PictureNetworkFactory::create(QObject* parent) { return new PictureNetwork(parent); }

QQuickImageResponse* PictureProvider::requestImageResponse(const QString& id, const QSize& requested_size) {
    // "<radius>/<percent-encoded address>"
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    bool ok = false;
    // An id without a slash, or with a radius that is no number, is drawn with square corners.
    // Without a slash the whole id is taken as the address.
    const double radius = slash > 0 ? id.left(slash).toDouble(&ok) : 0;
    const QUrl address(QUrl::fromPercentEncoding(id.mid(slash + 1).toUtf8()), QUrl::StrictMode);
    return new PictureResponse(address, ok ? std::clamp(radius, 0.0, 0.5) : 0.0, requested_size);
}

QString picture_source(const QString& address, double radius) {
    // Encoding turns the slashes of the address into "%2F", so the first slash of the id ends the
    // radius. The address must be the last argument filled in, since a further arg() could take
    // its percent codes for place markers.
    return QStringLiteral("image://picture/%1/%2")
        .arg(radius)
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(address)));
}

QImage rounded(const QImage& image, QSize size, double radius) {
    if (image.isNull() || size.isEmpty()) return {};
    // Cover the box, keeping the picture's proportions, then cut the corners.
    const QImage scaled = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    // The radius is a share of the shorter side: 0.5 on a 50×50 box gives 25 pixels, a full
    // circle.
    const double r = radius * std::min(size.width(), size.height());
    QPainterPath clip;
    clip.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), r, r);
    painter.setClipPath(clip);
    // The offsets are zero or negative, so the overhang is cut equally on both sides. A 200×100
    // picture for a 50×50 box is scaled to 100×50 and drawn at x = -25.
    painter.drawImage(QPointF((size.width() - scaled.width()) / 2.0, (size.height() - scaled.height()) / 2.0), scaled);
    return out;
}

QString themed_image_path(const QString& kind, bool dark) {
    return QStringLiteral("qrc:/vuro/images/mascot/%1%2.webp").arg(kind, dark ? QStringLiteral("_dark") : QString());
}

void install_http_client(std::shared_ptr<sdk::ApiClient> api) { images::set_picture_api(std::move(api)); }

void install_pictures(QQmlEngine& engine) {
    // The engine does not take ownership of the factory, so it is static and outlives every engine
    // using it. The provider, by contrast, is handed over to the engine, so each engine needs a
    // new one.
    static images::PictureNetworkFactory factory;
    engine.setNetworkAccessManagerFactory(&factory);
    engine.addImageProvider(QStringLiteral("picture"), new images::PictureProvider);
}

}  // namespace images
