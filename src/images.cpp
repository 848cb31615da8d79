#include "images.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace images {

bool is_under_api_base(const QUrl& address, const QUrl& api_base) {
    if (!address.isValid() || !api_base.isValid()) return false;
    if (address.scheme().compare(api_base.scheme(), Qt::CaseInsensitive) != 0) return false;
    if (address.host().compare(api_base.host(), Qt::CaseInsensitive) != 0) return false;
    const int default_port = address.scheme() == QLatin1String("https") ? 443 : 80;
    if (address.port(default_port) != api_base.port(default_port)) return false;
    QString base_path = api_base.path();
    while (base_path.endsWith(QLatin1Char('/'))) base_path.chop(1);
    const QString path = address.path();
    return base_path.isEmpty() || path == base_path || path.startsWith(base_path + QLatin1Char('/'));
}

QNetworkRequest picture_request(const QUrl& address, const QUrl& api_base, const std::optional<std::string>& token,
                                std::chrono::milliseconds timeout) {
    QNetworkRequest request(address);
    request.setTransferTimeout(int(timeout.count()));
    if (token && is_under_api_base(address, api_base))
        request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(*token));
    return request;
}

QString initials(const QString& name) {
    QString letters;
    for (const QString& word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        for (const QChar c : word) {
            if (c.isLetterOrNumber()) {
                letters += c.toUpper();
                break;
            }
        }
        if (letters.size() == 2) break;
    }
    return letters.isEmpty() ? QStringLiteral("?") : letters;
}

PictureLoader::PictureLoader(QNetworkAccessManager* network, QUrl api_base, QObject* parent)
    : QObject(parent), network_(network), api_base_(std::move(api_base)) {}

void PictureLoader::load(const QUrl& address) {
    const quint64 generation = ++generation_;
    QNetworkReply* reply = network_->get(picture_request(address, api_base_, token_, timeout_));
    reply->setParent(this);
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation] {
        reply->deleteLater();
        if (generation != generation_) return;  // superseded
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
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

}  // namespace images
