// The picture loader against the local server: where the token goes, what counts as a picture,
// and that a hung answer ends.

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include "images.h"
#include "tests/support/http_server.h"

using namespace std::chrono_literals;
using test_support::HttpServer;
using test_support::Reply;

namespace {
QByteArray png() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
}  // namespace

class ImagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void token_only_under_the_api_base_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("under");
        QTest::newRow("under the base") << "http://127.0.0.1:8000/api/v1/files/a.png" << true;
        QTest::newRow("the base itself") << "http://127.0.0.1:8000/api/v1" << true;
        QTest::newRow("same origin, other path") << "http://127.0.0.1:8000/storage/a.png" << false;
        QTest::newRow("base as a name prefix") << "http://127.0.0.1:8000/api/v10/a.png" << false;
        QTest::newRow("other port") << "http://127.0.0.1:8001/api/v1/a.png" << false;
        QTest::newRow("other scheme") << "https://127.0.0.1:8000/api/v1/a.png" << false;
        QTest::newRow("other host") << "http://cdn.example/api/v1/a.png" << false;
    }
    void token_only_under_the_api_base() {
        QFETCH(QString, address);
        QFETCH(bool, under);
        const QUrl base(QStringLiteral("http://127.0.0.1:8000/api/v1"));
        QCOMPARE(images::is_under_api_base(QUrl(address), base), under);
        const auto request = images::picture_request(QUrl(address), base, std::string("tok"), 5s);
        QCOMPARE(request.hasRawHeader("Authorization"), under);
        QCOMPARE(request.transferTimeout(), 5000);
    }

    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "ada lovelace" << "AL";
        QTest::newRow("three words") << "Ada King Lovelace" << "AK";
        QTest::newRow("one word") << "ada" << "A";
        QTest::newRow("cyrillic") << "анна каренина" << "АК";
        QTest::newRow("empty") << "  " << "?";
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(images::initials(name), expected);
    }

    void only_a_2xx_picture_is_shown_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("is_picture");
        QTest::addColumn<bool>("shown");
        QTest::newRow("200 picture") << 200 << true << true;
        QTest::newRow("404 with a picture body") << 404 << true << false;
        QTest::newRow("500") << 500 << false << false;
        QTest::newRow("200 not a picture") << 200 << false << false;
    }
    void only_a_2xx_picture_is_shown() {
        QFETCH(int, status);
        QFETCH(bool, is_picture);
        QFETCH(bool, shown);
        HttpServer server;
        server.enqueue(is_picture ? Reply::text(status, png(), "image/png") : Reply::text(status, "nope"));
        QNetworkAccessManager network;
        images::PictureLoader loader(&network, QUrl(server.origin() + "/api/v1"));
        loader.set_token(std::string("tok"));
        QSignalSpy loaded(&loader, &images::PictureLoader::loaded);
        QSignalSpy failed(&loader, &images::PictureLoader::failed);
        loader.load(QUrl(server.origin() + "/api/v1/avatars/u1.png"));
        QTRY_COMPARE(loaded.count() + failed.count(), 1);
        QCOMPARE(loaded.count(), shown ? 1 : 0);
        QCOMPARE(server.request(0).header("authorization").value_or(""), QByteArray("Bearer tok"));
    }

    void a_hung_answer_ends_in_failure() {
        HttpServer server;
        server.enqueue(Reply::hang());
        QNetworkAccessManager network;
        images::PictureLoader loader(&network, QUrl(server.origin() + "/api/v1"));
        loader.set_timeout(200ms);
        QSignalSpy failed(&loader, &images::PictureLoader::failed);
        loader.load(QUrl(server.origin() + "/elsewhere/a.png"));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
        QVERIFY(!server.request(0).has_header("authorization"));
    }
};

QTEST_MAIN(ImagesTest)
#include "images_test.moc"
