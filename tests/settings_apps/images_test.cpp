// The images section against a scripted server: the avatar letter, the checks a file passes
// before anything is sent, the raw requests of an upload and a removal, what a success and a
// failure leave, the settings view taking the new project; then the section in a window.
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

#include "appearance.h"
#include "i18n.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "sdk/json.h"
#include "sdk/record.h"
#include "settings/images_section.h"
#include "settings/settings_view.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"
#include "support/stderr_capture.h"
#include "support/test_support.h"
#include "support/toasts.h"

using namespace std::chrono_literals;
using json = sdk::Json;
using settings::ImagesSection;
using settings::project_images::PictureCheck;
using test_support::HttpServer;
using test_support::RecordedRequest;
using test_support::Reply;
using test_support::toast_texts;

namespace {

// Lays the caller's keys over a project with every right granted, so project_json({{"slug", "a
// b"}}) changes the slug and keeps id p1 and colour #3984FF. A key replaces the whole default
// value, and one the defaults lack, such as avatar_url, is added. A project built without such a
// key therefore has no picture.
json project_json(json extra = json::object()) {
    json p{{"id", "p1"},         {"slug", "acme"},      {"name", "Acme"},        {"color", "#3984FF"},
           {"public_link", false}, {"is_member", true}, {"is_owner", true},      {"can_manage", true},
           {"can_delete", true}, {"disable_tests", false}};
    for (auto& [key, value] : extra.items()) p[key] = value;
    return p;
}

// Decoding from JSON, rather than filling fields by hand, gives the starting project the same
// shape as the projects the scripted answers carry.
sdk::Project project_of(const json& j) { return sdk::decode<sdk::Project>(j).value(); }

// Encodes a small picture in memory. It depends on Qt's JPEG image plugin: without it nothing is
// written, and the JPEG rows of the check table would see an empty file.
QByteArray jpeg_bytes() {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

}  // namespace

// One object serves the whole run: Qt Test calls initTestCase once, then init and cleanup around
// each private slot. The temporary folder is shared by all tests, while init makes a new server
// and client each time.
class ImagesTest : public QObject {
    Q_OBJECT

    QTemporaryDir files;
    // Replaced before each test, so request counts and recorded requests start from nothing.
    std::unique_ptr<HttpServer> server;
    // Built on the server's address, so it has to be made after the server.
    std::shared_ptr<sdk::ApiClient> api;
    // The answer of the picture's own request (POST or DELETE under /images/); the upload steps
    // are always accepted.
    std::mutex lock;
    // Guarded by lock, because the server's handler reads it while a test may be replacing it. It
    // stays a 500 until a test sets something else, so a forgotten answer shows up as a failed
    // save.
    Reply picture_answer = Reply::json(500, "{}");

    // Changes the answer for picture requests handled from now on. Call it before the upload or
    // removal it is meant for.
    void answer_picture(Reply reply) {
        std::lock_guard guard(lock);
        picture_answer = std::move(reply);
    }
    // Returns the path, or an empty string when the file could not be written in full. WriteOnly
    // truncates, so a name used again gets the new content, and the QFile's destructor flushes the
    // bytes before the caller uses the path.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) return {};
        return path;
    }
    // Keeps only the requests that set or remove a picture, in the order recorded. Index 0 is then
    // the first picture request, without counting the upload steps sent ahead of it.
    std::vector<RecordedRequest> to_images() const {
        std::vector<RecordedRequest> out;
        for (const auto& r : server->requests())
            if (r.path.contains("/images/")) out.push_back(r);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        QVERIFY(files.isValid());
        appearance::init();
        // The toasts and dialog titles are compared as English text, so the language has to be
        // fixed first.
        i18n::set_current_locale("en");
    }

    void init() {
        server = std::make_unique<HttpServer>();
        api = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        // The fixture object outlives each test, so the answer left by the one before has to be
        // put back to a failure.
        answer_picture(Reply::json(500, "{}"));
        // Captured by value, so the handler can build the storage address without reading the
        // server member.
        const QByteArray origin = server->origin().toUtf8();
        // Plays the whole upload: the first answer gives an id and a key, the second an address on
        // this same server, and the third accepts the bytes there. What matches no fixed path
        // falls through to the picture's answer, so an unexpected request gets that answer too.
        server->set_handler([this, origin](const RecordedRequest& request) {
            if (request.path == "/api/v1/uploads")
                return Reply::json(201, R"({"upload":{"id":"up-7","key":"uploads/k7"}})");
            if (request.path == "/api/v1/uploads/signatures")
                return Reply::json(200, R"({"url":")" + origin + R"(/storage/k7"})");
            if (request.path == "/storage/k7") return Reply::empty(200);
            if (request.path == "/pic.png") return Reply::text(200, test_support::png_bytes(Qt::darkCyan, 64), "image/png");
            // Only the fall-through touches shared state. The returned copy is made before the
            // guard is released, so a test cannot swap the answer halfway through.
            std::lock_guard guard(lock);
            return picture_answer;
        });
        // The toasts are not part of the fixture and would otherwise carry over from the test
        // before.
        test_support::clear_toasts();
    }

    // Objects given to deleteLater normally wait for the event loop. Sending those events here
    // destroys them before the next test replaces the server.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Leading whitespace is skipped, the first character is upper-cased, and a name with nothing
    // left gives "?". Upper-casing can lengthen the result, as the sharp s becomes "SS", while
    // digits and characters without case stay as they are.
    void avatar_letters() {
        const struct {
            std::string name;
            QString letter;
        } cases[] = {
            {"acme", "A"},      {"   zeta core ", "Z"}, {"\t\nbeta", "B"}, {"", "?"},       {"   ", "?"},
            {"\u00dfeta", "SS"}, {"\u00f1u", "\u00d1"},   {"42", "4"},       {"\u65e5\u672c", "\u65e5"},
            // A character outside the basic plane is one letter.
            {"\U0001F680 launch", "\U0001F680"},
        };
        for (const auto& c : cases) QCOMPARE(settings::project_images::avatar_letter(c.name), c.letter);
    }

    // Runs the check on its own over a table of files, then the section on three of the same
    // files, to show which refusals a user sees and that none of them reaches the server.
    void files_are_checked_before_anything_is_sent() {
        // One byte over the limit, all zeros. Writing the eight signature bytes over the first
        // eight leaves the size unchanged, so this file can be refused only for its size.
        QByteArray large(settings::project_images::max_picture_bytes + 1, '\0');
        large.replace(0, 8, QByteArray("\x89PNG\r\n\x1a\n", 8));
        // Drops just the last byte and keeps the signature, so the two files sit on either side of
        // the limit. This one is expected to be Fine although zeros follow the signature: the
        // check does not require a picture that decodes.
        QByteArray limit = large.left(settings::project_images::max_picture_bytes);
        const struct {
            const char* what;
            QString path;
            PictureCheck check;
        } cases[] = {
            {"png", file("a.png", test_support::png_bytes()), PictureCheck::Fine},
            {"jpeg", file("b.jpg", jpeg_bytes()), PictureCheck::Fine},
            {"jpeg under another name", file("b.bin", jpeg_bytes()), PictureCheck::Fine},
            {"exactly 5 MB", file("limit.png", limit), PictureCheck::Fine},
            {"5 MB and a byte", file("large.png", large), PictureCheck::TooLarge},
            {"text named .png", file("notes.png", "hello, this is text\n"), PictureCheck::NotAPicture},
            {"empty", file("empty.png", ""), PictureCheck::NotAPicture},
            {"PNG signature cut short", file("short.png", QByteArray("\x89PNG\r\n", 6)), PictureCheck::NotAPicture},
            {"missing", files.filePath("none.png"), PictureCheck::Unreadable},
            {"a folder", files.path(), PictureCheck::Unreadable},
        };
        for (const auto& c : cases) {
            // An empty path means file() could not write, which is told apart here from a wrong
            // verdict of the check.
            QVERIFY2(!c.path.isEmpty(), c.what);
            QVERIFY2(settings::project_images::check_picture(c.path) == c.check, c.what);
        }

        // Through the section: a toast of its own, no request, no busy button.
        ImagesSection section(api, project_of(project_json()));
        // The refusal happens inside upload() itself, so the toast is compared without waiting.
        // The toasts are cleared on each round, or the second would find two.
        for (const auto* name : {"large.png", "notes.png"}) {
            test_support::clear_toasts();
            section.upload("avatar", QUrl::fromLocalFile(files.filePath(name)));
            QCOMPARE(section.uploading(), QString());
            QCOMPARE(toast_texts(), QStringList{"Choose a PNG or JPEG picture of up to 5 MB."});
        }
        {
            // A file that cannot be read ends in the general save failure and not in the hint
            // about picture types. The capture keeps what is written to stderr meanwhile out of
            // the test's output.
            test_support::StderrCapture quiet;
            test_support::clear_toasts();
            section.upload("avatar", QUrl::fromLocalFile(files.filePath("none.png")));
            QTRY_COMPARE(toast_texts(), QStringList{"Could not save"});
        }
        // A request sent by mistake would need a moment to arrive. Without the wait a count of 0
        // could be read too early.
        QTest::qWait(100);
        QCOMPARE(server->request_count(), 0);
    }

    // Follows one upload from the local file to the changed project and pins each request as raw
    // bytes.
    void an_upload_sends_the_file_then_the_picture() {
        ImagesSection section(api, project_of(project_json()));
        QSignalSpy emitted(&section, &ImagesSection::project_changed);
        const QByteArray png = test_support::png_bytes(Qt::green);
        const QString path = file("logo.png", png);
        // The project comes wrapped in a "project" key with an address of the server's choosing.
        // That address, not the local file, is what the section has to show afterwards.
        answer_picture(Reply::json(200, QByteArray::fromStdString(
                                            json{{"project", project_json({{"avatar_url", "https://cdn.test/a.png"}})}}
                                                .dump()))
                           .after(300ms));
        section.upload("avatar", QUrl::fromLocalFile(path));
        // Compared before the event loop runs again, so the busy state must be set before upload()
        // returns.
        QCOMPARE(section.uploading(), QString("avatar"));
        // The signal marks the end: by then the busy state is cleared and the new address taken,
        // so neither needs a wait of its own.
        QTRY_COMPARE(emitted.size(), 1);
        QCOMPARE(section.uploading(), QString());
        QCOMPARE(section.avatar_url(), QString("https://cdn.test/a.png"));
        QCOMPARE(emitted.at(0).at(0).value<sdk::Project>().avatar_url, std::optional<std::string>("https://cdn.test/a.png"));

        const auto requests = server->requests();
        // The upload record, the signature, the bytes to storage and the picture itself, in that
        // order, and nothing more.
        QCOMPARE(requests.size(), size_t(4));
        // A text comparison, so the order of the keys and the lack of spaces count as well. The
        // size is the file's length in bytes, and the name is sent without its folder.
        QCOMPARE(requests[0].body, QByteArray(R"({"kind":"image","filename":"logo.png","size":)") +
                                       QByteArray::number(png.size()) + "}");
        // The key comes from the first answer, which is why the signature cannot be asked for
        // earlier.
        QCOMPARE(requests[1].body, QByteArray(R"({"key":"uploads/k7","method":"PUT"})"));
        QCOMPARE(requests[2].method, QByteArray("PUT"));
        // Storage receives the bytes of the file as they are, with no form or JSON around them.
        QCOMPARE(requests[2].body, png);
        QCOMPARE(requests[3].method, QByteArray("POST"));
        QCOMPARE(requests[3].path, QByteArray("/api/v1/p/acme/images/avatar"));
        // The picture is named by the id from the first answer, not by the storage key.
        QCOMPARE(requests[3].body, QByteArray(R"({"image":"up-7"})"));
        QVERIFY(toast_texts().isEmpty());
    }

    // The upload steps succeed and only the last request is refused, so the section has to fall
    // back after the file is already stored.
    void a_refused_picture_keeps_the_old_one() {
        test_support::StderrCapture quiet;
        ImagesSection section(api, project_of(project_json({{"background_url", "https://cdn.test/old.jpg"}})));
        QSignalSpy emitted(&section, &ImagesSection::project_changed);
        // The answer explains itself in a message and a field error, yet the toast expected below
        // is the general text.
        answer_picture(Reply::json(422, R"({"message":"The image is too wide.","errors":{"image":["Too wide."]}})"));
        section.upload("background", QUrl::fromLocalFile(file("wide.jpg", jpeg_bytes())));
        QCOMPARE(section.uploading(), QString("background"));
        QTRY_COMPARE(toast_texts(), QStringList{"Could not save"});
        QCOMPARE(section.uploading(), QString());
        QCOMPARE(section.background_url(), QString("https://cdn.test/old.jpg"));
        // No project_changed on a failure, so listeners are not handed a project that did not
        // change.
        QCOMPARE(emitted.size(), 0);
        // The log line names the action that failed. The capture was started before the upload for
        // this reason.
        QVERIFY(quiet.text().find("change a project image: ") != std::string::npos);
        QCOMPARE(to_images().at(0).path, QByteArray("/api/v1/p/acme/images/background"));
    }

    // A refused removal first, then an accepted one. The slug has a space, so the path also shows
    // how it is encoded.
    void a_removal_is_sent_at_once() {
        test_support::StderrCapture quiet;
        ImagesSection section(api, project_of(project_json({{"slug", "a b"},
                                                            {"avatar_url", "https://cdn.test/a.png"},
                                                            {"background_url", "https://cdn.test/b.png"}})));
        QSignalSpy emitted(&section, &ImagesSection::project_changed);
        answer_picture(Reply::json(403, R"({"message":"No."})"));
        section.remove("avatar");
        QTRY_COMPARE(toast_texts(), QStringList{"Could not save"});
        // The picture stays after the refusal: a removal takes effect on screen only with the
        // server's answer.
        QCOMPARE(section.avatar_url(), QString("https://cdn.test/a.png"));

        // Set only after the toast of the refusal, so the first removal cannot pick it up. The new
        // project simply lacks background_url, and the slug is repeated because project_json would
        // otherwise put back "acme".
        answer_picture(Reply::json(200, QByteArray::fromStdString(
                                            json{{"project", project_json({{"slug", "a b"},
                                                                           {"avatar_url", "https://cdn.test/a.png"}})}}
                                                .dump())));
        section.remove("background");
        // A count of 1 also shows that the refused removal emitted nothing.
        QTRY_COMPARE(emitted.size(), 1);
        QCOMPARE(section.background_url(), QString());
        QCOMPARE(section.avatar_url(), QString("https://cdn.test/a.png"));
        const auto sent = to_images();
        QCOMPARE(sent.size(), size_t(2));
        QCOMPARE(sent[1].method, QByteArray("DELETE"));
        // Index 1 is the second removal. The space travels as %20 inside a single path segment.
        QCOMPARE(sent[1].path, QByteArray("/api/v1/p/a%20b/images/background"));
        QVERIFY(sent[1].body.isEmpty());
    }

    // Reaches the section through the settings view, to check that its signal updates the view's
    // project and is passed on as an event.
    void the_settings_view_takes_the_new_project() {
        settings::SectionArgs args;
        args.api = api;
        args.project = project_of(project_json());
        settings::SettingsView view(std::move(args), settings::SettingsSection::ProjectImages);
        auto* section = qobject_cast<ImagesSection*>(view.content());
        // The cast gives null for another kind of section, and the test must stop before using it.
        QVERIFY(section);
        QCOMPARE(view.content_view().fileName(), QString("ImagesSectionView.qml"));
        std::vector<shell::SettingsEvent> events;
        connect(&view, &shell::Page::settings_event, this,
                [&](const shell::SettingsEvent& event) { events.push_back(event); });
        // The name changes along with the picture, so the view is seen to take the whole project
        // and not just the address.
        answer_picture(Reply::json(
            200, QByteArray::fromStdString(json{{"project", project_json({{"name", "Acme 2"}, {"avatar_url", "https://cdn.test/n.png"}})}}.dump())));
        section->upload("avatar", QUrl::fromLocalFile(file("n.png", test_support::png_bytes())));
        QTRY_COMPARE(events.size(), size_t(1));
        QCOMPARE(events[0].kind, shell::SettingsEvent::ProjectsChanged);
        QCOMPARE(view.project()->avatar_url, std::optional<std::string>("https://cdn.test/n.png"));
        QCOMPARE(view.project()->name, std::string("Acme 2"));
    }

    // Drives the real buttons and dialog through four states: no pictures, a refused choice, an
    // upload under way, and a project the user may not edit.
    void the_section_in_a_window() {
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        // Declared before the window and so destroyed after it, since the window's property only
        // points at the section. The name has leading spaces and a sharp s, which should show as
        // "SS".
        auto section = std::make_unique<ImagesSection>(api, project_of(project_json({{"name", "  \u00dfigma"}})));
        // A required QML property must have its value at creation, so the section is passed in
        // with the initial properties.
        auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 760, 560, R"(
    id: window
    required property ImagesSection section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: page.height
            ImagesSectionView { id: page; width: parent.width; section: window.section }
        }
    })",
                                                {{QStringLiteral("section"), QVariant::fromValue(section.get())}});
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        const auto find = [&](const QString& name) { return test_support::find_item(window->contentItem(), name); };
        const auto shown = [&](const QString& name) {
            auto* item = find(name);
            return item && item->isVisible();
        };
        // Waits for a frame so that the layout is current, then clicks the item's centre: for an
        // item 100 by 30 that is its point (50, 15), mapped to the scene. A failed check in here
        // leaves only the lambda, so the test is marked as failed but runs on.
        const auto click = [&](const QString& name) {
            QVERIFY(test_support::wait_for_frame(window.get()));
            auto* item = find(name);
            QVERIFY2(item && item->isVisible(), qPrintable(name));
            QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        };

        // No pictures: the letter on the project's colour, the icon; no delete buttons.
        QTRY_VERIFY(shown("avatar-letter"));
        QCOMPARE(find("avatar-letter")->property("text").toString(), QString("SS"));
        // Comparing rgba() looks at the channel values alone, not at how each QColor stores them.
        QCOMPARE(find("avatar-preview")->property("color").value<QColor>().rgba(), QColor("#3984FF").rgba());
        QVERIFY(shown("background-placeholder"));
        QVERIFY(!shown("avatar-remove"));
        QVERIFY(!shown("background-remove"));
        QCOMPARE(find("avatar-preview")->width(), 56.0);
        QCOMPARE(find("background-preview")->width(), 160.0);
        QVERIFY(test_support::shoot_themes(window.get(), "settings-images"));

        // The upload button opens the file dialog for one file, titled with its label; cancelling
        // sends nothing.
        auto* dialog = find("images-section")->property("picker_dialog").value<QObject*>();
        QVERIFY(dialog);
        click("avatar-upload");
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("title").toString(), QString("Upload avatar"));
        QCOMPARE(dialog->property("fileMode").toInt(), 0);  // OpenFile
        // Closes the dialog as a cancel would. The close is waited for, so the next button finds
        // it shut.
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(section->uploading(), QString());
        QCOMPARE(server->request_count(), 0);

        // A file chosen in the dialog goes through the section's checks: a text file is refused
        // at once, for the row the dialog was opened from.
        test_support::clear_toasts();
        click("background-upload");
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("title").toString(), QString("Upload background"));
        // The one dialog serves both rows, and this property remembers which row a chosen file is
        // for.
        QCOMPARE(dialog->property("kind").toString(), QString("background"));
        // The desktop's dialog cannot be driven here: its choice is set and its answer given.
        const QUrl chosen = QUrl::fromLocalFile(file("chosen.png", "plain text"));
        QVERIFY(dialog->setProperty("selectedFile", chosen));
        QCOMPARE(dialog->property("selectedFile").toUrl(), chosen);
        // Emits the signal the dialog gives on a choice, and its handler runs within the call, so
        // the toast is there at once. Emitting it does not close the dialog, hence the reject
        // after it.
        QMetaObject::invokeMethod(dialog, "accepted");
        QCOMPARE(toast_texts(), QStringList{"Choose a PNG or JPEG picture of up to 5 MB."});
        QMetaObject::invokeMethod(dialog, "reject");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QCOMPARE(server->request_count(), 0);

        // While the avatar uploads its button is busy and the background's is not.
        const std::string picture = server->origin_std() + "/pic.png";
        // The second of delay leaves time to see the busy button. Both addresses point at a
        // picture this server really serves, and the background's is included so that its delete
        // button appears too.
        answer_picture(Reply::json(200, QByteArray::fromStdString(
                                            json{{"project", project_json({{"avatar_url", picture},
                                                                           {"background_url", picture}})}}
                                                .dump()))
                           .after(1s));
        click("avatar-upload");
        QTRY_VERIFY(dialog->property("visible").toBool());
        QVERIFY(dialog->setProperty("selectedFile", QUrl::fromLocalFile(file("w.png", test_support::png_bytes()))));
        QMetaObject::invokeMethod(dialog, "accepted");
        QMetaObject::invokeMethod(dialog, "reject");
        // The upload started by accepted must survive the reject that closes the dialog.
        QCOMPARE(section->uploading(), QString("avatar"));
        QTRY_VERIFY(find("avatar-upload")->property("busy").toBool());
        QVERIFY(!find("background-upload")->property("busy").toBool());
        QTRY_VERIFY(!find("avatar-upload")->property("busy").toBool());
        QTRY_VERIFY(shown("avatar-remove"));
        // Index 0 is the avatar's request, because the cancelled and the refused choice sent none.
        QCOMPARE(to_images().at(0).path, QByteArray("/api/v1/p/acme/images/avatar"));
        QVERIFY(shown("background-remove"));
        QVERIFY(!shown("avatar-letter"));
        // The picture is loaded from the server asynchronously, so the shots wait until it is
        // ready to draw.
        QTRY_COMPARE(find("avatar-picture")->property("status").toInt(), 1 /* Image.Ready */);
        QVERIFY(test_support::shoot_themes(window.get(), "settings-images-pictures"));

        // Without the right to edit, both rows keep their pictures and disabled buttons.
        auto reader = std::make_unique<ImagesSection>(
            api, project_of(project_json({{"can_manage", false}, {"abilities", {{"settings_manage", "none"}}},
                                          {"avatar_url", "https://cdn.test/a.png"}})));
        // Changing the property moves the existing view to the other section, and its bindings
        // follow.
        window->setProperty("section", QVariant::fromValue(reader.get()));
        QTRY_VERIFY(shown("avatar-remove"));
        // The background's delete button is not in the list because this project has no background
        // picture.
        for (const char* name : {"avatar-upload", "avatar-remove", "background-upload"})
            QVERIFY2(!find(name)->isEnabled(), name);
        // Compared with the count so far, not with 0, since the upload and the pictures have
        // already made requests.
        const auto before = server->request_count();
        click("avatar-remove");
        QTest::qWait(100);
        QCOMPARE(server->request_count(), before);
        // The reader is declared after the window and destroyed before it, so the window must stop
        // pointing at it first.
        window->setProperty("section", QVariant::fromValue(section.get()));
    }
};

// Supplies main and runs the private slots in order. The moc output is included below because a
// Q_OBJECT class in a .cpp file needs it in the same translation unit.
QTEST_MAIN(ImagesTest)
#include "images_test.moc"
