// The picture loader against the local server: where the token goes, what counts as a picture,
// and that a hung answer ends.

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include "avatar.h"
#include "images.h"
#include "tests/support/http_server.h"
#include "tests/support/quick.h"

using namespace std::chrono_literals;
using test_support::HttpServer;
using test_support::Reply;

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
        QTest::newRow("three words, extra spaces") << "  anna   maria  lopez" << "AM";
        QTest::newRow("one word") << "ada" << "A";
        QTest::newRow("cyrillic") << "анна каренина" << "АК";
        QTest::newRow("tab and no-break space") << "ada\tkarl\u00A0b" << "AK";
        QTest::newRow("full case mapping") << QString::fromUtf8("ßen ölf") << QString::fromUtf8("SSÖ");
        QTest::newRow("first character, whatever it is") << "(ada) lovelace" << "(L";
        QTest::newRow("supplementary plane") << QString::fromUtf8("\U0001D49C b") << QString::fromUtf8("\U0001D49CB");
        QTest::newRow("no words") << "  " << "";
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(QString::fromStdString(avatar::initials(name.toStdString())), expected);
    }

    void user_colours_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("expected");
        QTest::newRow("own colour") << "1" << "#C2185B" << "#c2185b";
        QTest::newRow("own colour, lower case") << "1" << "#c2185b" << "#c2185b";
        QTest::newRow("no hash") << "1" << "C2185B" << "#0097b2";
        QTest::newRow("five digits") << "42" << "#C2185" << "#1565c0";
        QTest::newRow("not hex") << "abc" << "#C2185G" << "#ff6d00";
        QTest::newRow("none, empty id") << "" << "" << "#7c4dff";
        QTest::newRow("none, id outside the BMP") << QString::fromUtf8("\U0001F600") << "" << "#2e7d32";
    }
    void user_colours() {
        QFETCH(QString, id);
        QFETCH(QString, colour);
        QFETCH(QString, expected);
        sdk::UserBrief user;
        user.id = id.toStdString();
        if (!colour.isEmpty()) user.color = colour.toStdString();
        const QColor got = avatar::user_color(user);
        QCOMPARE(got.name(), expected);
        QCOMPARE(got.alphaF(), 1.0f);
    }

    void user_avatar_takes_the_user() {
        sdk::UserBrief agent;
        agent.id = "a1";
        agent.email = "bot@example.com";
        agent.display_name = "  ";
        agent.username = "review bot";
        agent.avatar_url = "http://127.0.0.1:1/api/v1/avatars/a1.png";
        agent.is_agent = true;
        const auto shown = avatar::user_avatar(agent, 24);
        QCOMPARE(shown.name, QStringLiteral("review bot"));
        QCOMPARE(shown.initials_text(), QStringLiteral("RB"));
        QCOMPARE(shown.radius(), 0.3 * 24);
        QVERIFY(!shown.ring);
        QVERIFY(shown.picture_source().startsWith("image://picture/0.3/http%3A%2F%2F127.0.0.1"));
        agent.is_agent = false;
        agent.avatar_url.reset();
        const auto person = avatar::user_avatar(agent, 32);
        QCOMPARE(person.radius(), 16.0);
        QVERIFY(person.picture_source().isEmpty());
    }

    void rounded_pictures_are_cut_at_the_corners() {
        QImage wide(40, 20, QImage::Format_RGB32);
        wide.fill(Qt::red);
        const QImage circle = images::rounded(wide, QSize(16, 16), 0.5);
        QCOMPARE(circle.size(), QSize(16, 16));
        QCOMPARE(qAlpha(circle.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(circle.pixel(15, 15)), 0);
        QCOMPARE(circle.pixelColor(8, 8), QColor(Qt::red));
        QCOMPARE(qAlpha(images::rounded(wide, QSize(16, 16), 0).pixel(0, 0)), 255);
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
        server.enqueue(is_picture ? Reply::text(status, test_support::png_bytes(Qt::red, 4), "image/png") : Reply::text(status, "nope"));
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
