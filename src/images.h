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
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <string>

class QNetworkAccessManager;

namespace images {

// Whether `address` lies under `api_base` ("http://host:port/api/v1").
bool is_under_api_base(const QUrl& address, const QUrl& api_base);
// The request for a picture: the token only under the API base, and the time-out.
QNetworkRequest picture_request(const QUrl& address, const QUrl& api_base, const std::optional<std::string>& token,
                                std::chrono::milliseconds timeout);
// Up to two letters: the first letters of the first two words, upper-cased; "?" for no letters.
QString initials(const QString& name);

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
    QNetworkAccessManager* network_;
    QUrl api_base_;
    std::optional<std::string> token_;
    std::chrono::milliseconds timeout_{std::chrono::seconds(20)};
    quint64 generation_ = 0;
};

}  // namespace images
