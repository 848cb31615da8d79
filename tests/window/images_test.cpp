// The picture loader against the local server: where the token goes, what counts as a picture,
// and that a hung answer ends.

#include <QFile>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include "avatar.h"
#include "images.h"
#include "sdk/api_client.h"
#include "tests/support/http_server.h"
#include "tests/support/quick.h"

using namespace std::chrono_literals;
using test_support::HttpServer;
using test_support::Reply;

// Checks how pictures are fetched and how avatars are derived from a user. The network tests start
// local HTTP servers, give them canned answers and look at two sides: the signal or status the
// client ends with, and the requests the server recorded, above all whether they carry the token.
// Redirects are tried along both ways a picture can be loaded, the PictureLoader and a QML Image
// on an engine set up by install_pictures, because both must keep the same rules. The avatar tests
// need no server and compare initials, colours, radii and source strings.
class ImagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row outside the base differs from it in one respect. "base as a name prefix" is the
    // subtle one: /api/v10 begins with the text /api/v1, so the comparison has to respect path
    // segments.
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
    // The header must be there exactly when the address is under the base, so the row's flag is
    // compared with both the test function and the finished request.
    void token_only_under_the_api_base() {
        QFETCH(QString, address);
        QFETCH(bool, under);
        const QUrl base(QStringLiteral("http://127.0.0.1:8000/api/v1"));
        QCOMPARE(images::is_under_api_base(QUrl(address), base), under);
        const auto request = images::picture_request(QUrl(address), base, std::string("tok"), 5s);
        QCOMPARE(request.hasRawHeader("Authorization"), under);
        // The timeout is given in seconds and kept in milliseconds: 5 s becomes 5000.
        QCOMPARE(request.transferTimeout(), 5000);
    }

    // A redirect is a new address: the token goes with it only while it stays under the API
    // base, whichever way the picture is fetched.
    void redirects_carry_the_token_only_under_the_api_base_data() {
        QTest::addColumn<QString>("from");  // "api" (under the base) or "outside" (another host)
        QTest::addColumn<QString>("to");    // "api", "storage" (the API's origin, outside the base) or "outside"
        QTest::newRow("API to another host") << "api" << "outside";
        QTest::newRow("API to the origin outside the base") << "api" << "storage";
        QTest::newRow("API to API") << "api" << "api";
        QTest::newRow("another host to another host") << "outside" << "outside";
        QTest::newRow("another host to API") << "outside" << "api";
    }
    // Runs each pair of places twice, first through the loader and then through a QML Image, with
    // the same expectations. The row from another host to the API shows that the token is decided
    // anew at each hop: the first request goes without it and the second must have it.
    void redirects_carry_the_token_only_under_the_api_base() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        HttpServer api;
        HttpServer outside;
        const QString base = api.origin() + "/api/v1";
        // Turns a place name from the row into a full address. "storage" shares the API server's
        // origin but lies outside the base path, so it is told apart by path and not by server.
        const auto address = [&](const QString& where, const char* name) {
            const QString folder = where == "api" ? base + "/avatars" : where == "storage" ? api.origin() + "/storage" : outside.origin() + "/avatars";
            return folder + "/" + name + ".png";
        };
        const QString first = address(from, "first");
        const QString second = address(to, "second");
        // Both servers answer "first" with a redirect to `second`, anything else with a picture.
        const auto answer = [second](const test_support::RecordedRequest& request) {
            // `second` is captured by value, so both servers carry their own copy of the redirect
            // target.
            if (request.path.endsWith("/first.png")) return Reply::empty(302).with_header("Location", second.toUtf8());
            return Reply::text(200, test_support::png_bytes(Qt::red, 4), "image/png");
        };
        api.set_handler(answer);
        outside.set_handler(answer);
        // No request off the base carries the token.
        const auto check_token_stays_under_the_base = [&] {
            // A QVERIFY in here returns only from the lambda; the failure is still recorded and
            // the test goes on.
            for (const auto& request : outside.requests()) QVERIFY(!request.has_header("authorization"));
            for (const auto& request : api.requests())
                if (!request.path.startsWith("/api/v1/")) QVERIFY2(!request.has_header("authorization"), request.path.constData());
        };

        // The loader behind the picture provider.
        QNetworkAccessManager network;
        images::PictureLoader loader(&network, QUrl(base));
        loader.set_token(std::string("tok"));
        QSignalSpy loaded(&loader, &images::PictureLoader::loaded);
        loader.load(QUrl(first));
        QTRY_COMPARE(loaded.count(), 1);
        // One request for the first address and one for its target. A higher count would mean a
        // repeated fetch, a lower one that the redirect was not followed.
        QCOMPARE(api.request_count() + outside.request_count(), 2);
        check_token_stays_under_the_base();
        // The other half of the rule: under the base the token must be present, so a client that
        // drops it on every redirect fails too.
        for (const auto& request : api.requests())
            if (request.path.startsWith("/api/v1/")) QCOMPARE(request.header("authorization").value_or(""), QByteArray("Bearer tok"));
        // Clears the recorded requests, so the same count of two and the same checks apply to the
        // second way of fetching.
        api.reset();
        outside.reset();

        // A QML Image, through the engine's network (as pictures inside text are).
        auto client = sdk::ApiClient::create(base.toStdString());
        client->set_token(std::string("tok"));
        // Shared by the process rather than owned by the engine, so it is taken back below, before
        // the checks that could end the test early.
        images::set_picture_api(client);
        QQmlEngine engine;
        images::install_pictures(engine);
        QQmlComponent component(&engine);
        // Without the cache the picture has to come over the network, and the servers see every
        // request.
        component.setData("import QtQuick\nImage { cache: false }", QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        // Set only after creation, so the component itself loads with no picture and its errors
        // are reported apart from network ones.
        image->setProperty("source", QUrl(first));
        QTRY_COMPARE(image->property("status").toInt(), 1);  // Image.Ready
        images::set_picture_api(nullptr);
        QCOMPARE(api.request_count() + outside.request_count(), 2);
        check_token_stays_under_the_base();
        for (const auto& request : api.requests())
            if (request.path.startsWith("/api/v1/")) QCOMPARE(request.header("authorization").value_or(""), QByteArray("Bearer tok"));
    }

    // A picture on the web that redirects to a local file shows nothing, whichever way it is
    // fetched.
    void a_redirect_to_a_local_file_is_not_followed() {
        // Removes itself and the file at the end of the test.
        QTemporaryDir folder;
        QFile file(folder.filePath("local.png"));
        // The file holds a valid picture, so following the redirect would succeed and the test
        // would notice. The size check makes sure the file is not empty.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(test_support::png_bytes(Qt::red, 4)) > 0);
        file.close();
        HttpServer server;
        server.set_handler([target = QUrl::fromLocalFile(file.fileName()).toEncoded()](const test_support::RecordedRequest&) {
            return Reply::empty(302).with_header("Location", target);
        });
        const QUrl address(server.origin() + "/api/v1/avatars/a.png");

        QNetworkAccessManager network;
        images::PictureLoader loader(&network, QUrl(server.origin() + "/api/v1"));
        QSignalSpy failed(&loader, &images::PictureLoader::failed);
        loader.load(address);
        // Failure has to be signalled, not just silence, or whoever waits for the picture would
        // wait on.
        QTRY_COMPARE(failed.count(), 1);

        QQmlEngine engine;
        images::install_pictures(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nImage { cache: false }", QUrl());
        std::unique_ptr<QObject> image(component.create());
        QVERIFY2(image, qPrintable(component.errorString()));
        image->setProperty("source", address);
        QTRY_COMPARE(image->property("status").toInt(), 3);  // Image.Error
        // One request for each way of fetching: both reached the server and got the redirect, so
        // the failure comes from refusing its target.
        QCOMPARE(server.request_count(), 2);
    }

    // The rows fix the rule: the first character of each of the first two words, in capitals.
    // Capitals may be longer than the letter, so ß gives SS and the result has three characters. A
    // character outside the basic plane takes two UTF-16 units and must not be cut in half.
    // Punctuation is not skipped.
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

    // A user's own colour counts only as # and six hex digits. Anything else falls back to a
    // colour chosen by the id: the rows with a malformed colour still expect a valid one.
    // Different ids may share a colour, as "1" and "a" do.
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
        QTest::newRow("none, one letter") << "a" << "" << "#0097b2";
        QTest::newRow("none, id outside the BMP") << QString::fromUtf8("\U0001F600") << "" << "#2e7d32";
    }
    void user_colours() {
        QFETCH(QString, id);
        QFETCH(QString, colour);
        QFETCH(QString, expected);
        sdk::UserBrief user;
        user.id = id.toStdString();
        // An empty cell leaves the field unset, so the "none" rows test a user without a colour
        // rather than one with an empty text.
        if (!colour.isEmpty()) user.color = colour.toStdString();
        const QColor got = avatar::user_color(user);
        // QColor::name() writes lower case, so #C2185B is expected as #c2185b here, while the text
        // form below keeps the user's capitals.
        QCOMPARE(got.name(), expected);
        QCOMPARE(got.alphaF(), 1.0f);
        // As text (a shared cursor's colour): the user's own text unchanged, else the palette's.
        const bool own = QRegularExpression(QStringLiteral("^#[0-9a-fA-F]{6}$")).match(colour).hasMatch();
        QCOMPARE(QString::fromStdString(avatar::user_color_hex(user)), own ? colour : expected);
    }

    // A display name of spaces counts as missing, so the username supplies both the name and the
    // initials RB. An agent gets corners of 0.3 of its size, 7.2 at 24; a person gets a circle, 16
    // at 32.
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
        // The corner fraction and the address travel together in the provider's id. The address is
        // percent-encoded, so its own slashes cannot be mistaken for the separator. Nothing is
        // fetched here.
        QVERIFY(shown.picture_source().startsWith("image://picture/0.3/http%3A%2F%2F127.0.0.1"));
        agent.is_agent = false;
        // Without an address the source is empty, so no picture is requested and the initials
        // remain.
        agent.avatar_url.reset();
        const auto person = avatar::user_avatar(agent, 32);
        QCOMPARE(person.radius(), 16.0);
        QVERIFY(person.picture_source().isEmpty());
    }

    void rounded_pictures_are_cut_at_the_corners() {
        // Wide and without an alpha channel, so the result must both take the square size asked
        // for and gain transparency.
        QImage wide(40, 20, QImage::Format_RGB32);
        wide.fill(Qt::red);
        // The last argument is the radius as a fraction of the size: 0.5 gives a circle with clear
        // corners, and 0 leaves the corner opaque, as the last check shows.
        const QImage circle = images::rounded(wide, QSize(16, 16), 0.5);
        QCOMPARE(circle.size(), QSize(16, 16));
        QCOMPARE(qAlpha(circle.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(circle.pixel(15, 15)), 0);
        QCOMPARE(circle.pixelColor(8, 8), QColor(Qt::red));
        QCOMPARE(qAlpha(images::rounded(wide, QSize(16, 16), 0).pixel(0, 0)), 255);
    }

    // Status and content must both be right. The 404 row carries a valid picture, so decoding
    // alone cannot decide.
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
        // Waits for either signal, so a wrong outcome shows at once in the next comparison instead
        // of as a timeout.
        QTRY_COMPARE(loaded.count() + failed.count(), 1);
        QCOMPARE(loaded.count(), shown ? 1 : 0);
        // The address is under the base, so the token is sent whatever the answer turns out to be.
        QCOMPARE(server.request(0).header("authorization").value_or(""), QByteArray("Bearer tok"));
    }

    // The server takes the request and never answers, so only the loader's own timeout can end it.
    void a_hung_answer_ends_in_failure() {
        HttpServer server;
        server.enqueue(Reply::hang());
        QNetworkAccessManager network;
        images::PictureLoader loader(&network, QUrl(server.origin() + "/api/v1"));
        loader.set_timeout(200ms);
        QSignalSpy failed(&loader, &images::PictureLoader::failed);
        loader.load(QUrl(server.origin() + "/elsewhere/a.png"));
        // The limit is 25 times the loader's 200 ms, which leaves room for a busy machine and
        // still fails if the timeout does not work.
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 5000);
        QVERIFY(!server.request(0).has_header("authorization"));
    }
};

// Supplies main() with an application and its event loop, which the network and the QML engine
// need. The include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ImagesTest)
#include "images_test.moc"
