#pragma once

// Pictures from the network (avatars, attachments' previews) and the initials an avatar shows
// without one.
//
// The bearer token goes only to addresses under the API base URL (same scheme, host and port,
// and the base's path as a whole-segment prefix), never to another host. An answer outside
// 200–299 is no picture, and every request has a time-out, so an avatar always ends with either
// the picture or its initials.

#include <QImage>
#include <QNetworkRequest>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickAsyncImageProvider>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class QNetworkAccessManager;
class QQmlEngine;

namespace sdk {
class ApiClient;
}

namespace images {

// Whether `address` lies under `api_base` ("http://host:port/api/v1").
bool is_under_api_base(const QUrl& address, const QUrl& api_base);
// The request for a picture: the token only under the API base, the time-out, redirects left
// to the caller.
QNetworkRequest picture_request(const QUrl& address, const QUrl& api_base, const std::optional<std::string>& token,
                                std::chrono::milliseconds timeout);

// Loads one picture at a time; a newer load supersedes the running one.
class PictureLoader final : public QObject {
    Q_OBJECT
public:
    PictureLoader(QNetworkAccessManager* network, QUrl api_base, QObject* parent = nullptr);
    void set_token(std::optional<std::string> token) { token_ = std::move(token); }
    void set_timeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    void load(const QUrl& address);

Q_SIGNALS:
    void loaded(const QImage& image);
    // A transport failure, a time-out, a status outside 200–299 or bytes that are no picture.
    void failed();

private:
    void fetch(const QUrl& address, quint64 generation, int redirects);
    QNetworkAccessManager* network_;
    QUrl api_base_;
    std::optional<std::string> token_;
    std::chrono::milliseconds timeout_{std::chrono::seconds(20)};
    quint64 generation_ = 0;
};

// The picture client: the API whose base URL and token decide where the token goes. Set once at
// launch; until then, and for addresses elsewhere, pictures are fetched without a token.
void set_picture_api(std::shared_ptr<sdk::ApiClient> api);
std::shared_ptr<sdk::ApiClient> picture_api();

// Every QML Image that names a picture by address goes through this: the token under the API
// base, the time-out on every request, redirects handed back to the engine's picture loader (which
// asks again for the new address), and nothing but http and https.
class PictureNetworkFactory final : public QQmlNetworkAccessManagerFactory {
public:
    QNetworkAccessManager* create(QObject* parent) override;
};

// "image://picture/<radius>/<percent-encoded address>": the picture scaled to the requested
// size with its corners rounded to radius × the shorter side (0.5 gives a circle), so avatars
// need no shader. Loads run on the engine's picture thread.
class PictureProvider final : public QQuickAsyncImageProvider {
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requested_size) override;
};
// The source text of such a picture.
QString picture_source(const QString& address, double radius);
// `image` cropped to fill `size` (centred) with rounded corners; transparent outside them.
QImage rounded(const QImage& image, QSize size, double radius);

// The mascot picture of a kind (error_server, error_lost, error_forbidden, error_offline,
// empty_done), the dark variant in the dark theme.
QString themed_image_path(const QString& kind, bool dark);

// Pictures by address for the whole program: the session's API for the token, then every
// engine that shows views gets the network factory and the picture provider.
void install_http_client(std::shared_ptr<sdk::ApiClient> api);
void install_pictures(QQmlEngine& engine);

}  // namespace images
