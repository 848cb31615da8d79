// The attachment viewer in a window under Xvfb, opened into the zen layer as the program opens
// it: the header's buttons per kind, keys and Escape, the strip and the previous and next
// buttons, busy buttons, the picture stage's fallbacks, and pictures for a person to look at.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWheelEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "appearance.h"
#include "qml_plugins.h"
#include "root.h"
#include "rich_text/keys.h"
#include "support/quick.h"
#include "support/test_support.h"
#include "task/viewer/mod.h"
#include "task/viewer/picture.h"
#include "task_viewer/viewer_fixture.h"
#include "tests/support/shots.h"

using task::viewer::AttachmentViewer;
using task::viewer::PictureStage;
using task_viewer_test::AttachmentVariant;
using task_viewer_test::Fixture;

// Each test slot runs between init and cleanup with its own fixture, window and viewer, while the
// QML engine is shared by them all. open() puts the viewer into the zen layer, the window's loader
// builds its view from there, and the tests then send real mouse and key events to the window.
// Items are found by object name, so those names in the QML are part of what is tested.
class ViewerViewTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    // The viewer works with services taken from this fixture, so the fixture has to be there until
    // the viewer is gone; cleanup keeps to that order.
    std::unique_ptr<Fixture> f;
    // Null until a test shows it. open() makes one of the usual size if the test has not made its
    // own.
    std::unique_ptr<QQuickWindow> window;
    // Becomes null by itself when the viewer is destroyed, which is how cleanup learns that
    // closing is complete.
    QPointer<AttachmentViewer> viewer;

    // The loader is bound to the zen layer's view as a whole: it is active only while there is
    // one, so closing the layer also removes the viewer's items from the window.
    void show_window(int width = 900, int height = 640) {
        window = test_support::make_window(engine, "import Vuro.App\nimport Vuro.Kit as Kit", width, height,
                                           "color: Kit.Theme.colors.background\n"
                                           "Loader { objectName: \"zen-layer\"; anchors.fill: parent;"
                                           " active: ZenLayer.view !== null; sourceComponent: ZenLayer.view }");
        QVERIFY(window);
        root::install_window_input(window.get());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Keys and active focus need an active window, not only a visible one; open() waits for
        // the focus that follows from this.
        window->requestActivate();
    }
    // Opens the viewer and returns once it can take keys. A test that needs another window size,
    // or something in the layer beforehand, calls show_window first. A failed check in here leaves
    // only this helper, not the test that called it.
    void open(std::vector<sdk::TaskAttachment> list, const std::string& id = {}, bool deletable = true) {
        if (!window) show_window();
        AttachmentViewer::DeleteCallback on_delete;
        // Without this the callback stays empty, which stands for files that cannot be deleted.
        // The ids are noted in the fixture, where the tests read them.
        if (deletable) on_delete = [this](const std::string& removed) { f->deleted.push_back(removed); };
        viewer = AttachmentViewer::open(std::move(list), on_delete, id, &engine, f->services());
        QVERIFY(viewer);
        // The loader may not have built the items yet, so the lookup is repeated and its null
        // result checked before the focus is asked for. Keys sent earlier would miss the viewer.
        QTRY_VERIFY_WITH_TIMEOUT(find("viewer-focus") && find("viewer-focus")->hasActiveFocus(), 10000);
        QVERIFY(test_support::wait_for_frame(window.get()));
    }
    // Also finds items that are hidden, and gives null when there is none. To ask whether the user
    // can see something, shown() is the one to use.
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    // The first item of that name that is shown (the text stage keeps a hidden outside panel).
    static QQuickItem* find_shown_in(QQuickItem* item, const QString& name) {
        return test_support::find_shown_item(item, name);
    }
    bool shown(const QString& name) { return find_shown_in(window->contentItem(), name) != nullptr; }
    // Waits for a frame before looking, so that the item's place is that of the current layout,
    // and then clicks its middle in the coordinates of the window. Of several items with one name,
    // it takes one that is shown.
    void click(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window.get()));
        QTRY_VERIFY2_WITH_TIMEOUT(shown(name), qPrintable(name), 10000);
        auto* item = find_shown_in(window->contentItem(), name);
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void key(Qt::Key key, const QString& text = {}) {
        QTest::keyClick(window.get(), key, Qt::NoModifier);
        Q_UNUSED(text);
    }
    // The size noted in the attachment is 1000 bytes whatever the image really takes, which keeps
    // it under the limit, so the original is the form that is shown.
    sdk::TaskAttachment stored_picture(const std::string& id, QColor colour, QSize size = {640, 400}) {
        auto a = f->picture(id, 1000);
        // A gradient with a grid, so that a picture shows its fit and zoom.
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, size.width(), size.height());
        gradient.setColorAt(0, colour);
        gradient.setColorAt(1, colour.lighter(170));
        painter.fillRect(image.rect(), gradient);
        painter.setPen(QPen(Qt::white, 2));
        // The steps are whole numbers: at 640 by 400 a line comes every 80 pixels across and every
        // 66 down. A picture narrower than 8 or lower than 6 pixels would make a step of 0, and
        // the loop would not end.
        for (int x = 0; x < size.width(); x += size.width() / 8) painter.drawLine(x, 0, x, size.height());
        for (int y = 0; y < size.height(); y += size.height() / 6) painter.drawLine(0, y, size.width(), y);
        // The painter must be finished with the image before the image is saved.
        painter.end();
        // Storing nothing serves to get the path at which the cache expects the original; the PNG
        // is then written over that file.
        const auto path = f->store(a, AttachmentVariant::Original, "");
        // QVERIFY returns without a value when it fails, which does not compile in a function that
        // returns one. Through the extra function the failure is still recorded, though the helper
        // goes on to its end.
        QVERIFY_RESULT(image.save(QString::fromStdString(path.string()), "PNG"));
        return a;
    }
    // QVERIFY inside a helper that gives a value.
    static void QVERIFY_RESULT(bool ok) { QVERIFY(ok); }

private Q_SLOTS:
    // Runs once, before the first test. The private configuration comes first so that setting the
    // theme does not touch the user's own, and the engine is prepared before any QML is loaded
    // with it. The light theme is fixed because some tests compare colours.
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        qml_plugins::prepare(engine);
    }
    void init() { f = std::make_unique<Fixture>(); }
    // The order matters: the layer lets go of the viewer, the wait covers a viewer that is
    // destroyed only later by the event loop, and then the window and the fixture behind them go.
    // Dropping the fixture first would take the services away from a viewer still alive.
    void cleanup() {
        root::ZenLayer::global()->close();
        QTRY_VERIFY(viewer.isNull());
        window.reset();
        f.reset();
    }

    // Each row names the items that must be shown and those that must not. The last three rows
    // have the same kind, so there the name and the MIME type decide.
    void header_buttons_follow_the_kind_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<int>("kind");  // sdk::AttachmentKind
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        const QStringList all_tools{"viewer-zoom", "viewer-markdown-views", "viewer-browser", "viewer-outside",
                                    "viewer-outside-stage"};
        QTest::newRow("picture") << "photo.png" << "image/png" << int(sdk::AttachmentKind::Image)
                                 << QStringList{"viewer-zoom", "viewer-save", "viewer-picture"}
                                 << QStringList{"viewer-browser", "viewer-outside", "viewer-markdown-views"};
        QTest::newRow("artifact") << "shot.png" << "image/png" << int(sdk::AttachmentKind::Artifact)
                                  << QStringList{"viewer-zoom", "viewer-browser", "viewer-save"}
                                  << QStringList{"viewer-outside", "viewer-original"};
        QTest::newRow("markdown") << "notes.md" << "text/markdown" << int(sdk::AttachmentKind::File)
                                  << QStringList{"viewer-markdown-views", "viewer-outside", "viewer-save"}
                                  << QStringList{"viewer-zoom", "viewer-browser"};
        // A video and an unknown file both get the outside panel, but its button differs: here it
        // opens the file in its app, in the next row it saves the file.
        QTest::newRow("video") << "clip.mp4" << "video/mp4" << int(sdk::AttachmentKind::File)
                               << QStringList{"viewer-outside", "viewer-outside-stage", "viewer-outside-action"}
                               << QStringList{"viewer-zoom", "viewer-markdown-views", "viewer-browser"};
        QTest::newRow("other") << "data.bin" << "application/octet-stream" << int(sdk::AttachmentKind::File)
                               << QStringList{"viewer-outside", "viewer-outside-stage", "viewer-outside-save"}
                               << QStringList{"viewer-zoom", "viewer-markdown-views", "viewer-picture"};
    }
    void header_buttons_follow_the_kind() {
        QFETCH(QString, name);
        QFETCH(QString, mime);
        QFETCH(int, kind);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        auto a = f->file("a", name.toStdString(), mime.toStdString());
        a.kind = sdk::AttachmentKind(sdk::AttachmentKind::Value(kind));
        // Pictures and artifacts carry a preview address and have the preview in the cache
        // already, so that showing them does not depend on an answer from the server.
        if (kind != int(sdk::AttachmentKind::File)) {
            a.preview_url = f->server.origin_std() + "/preview/a";
            if (kind == int(sdk::AttachmentKind::Artifact)) a.artifact = sdk::TaskAttachmentArtifact{};
            f->store(a, AttachmentVariant::Preview, test_support::png_bytes().toStdString());
        }
        // The same few bytes serve as the original in each row, even where they are no picture.
        // The header follows from what the attachment says about itself and not from whether its
        // content could be read.
        f->store(a, AttachmentVariant::Original, "# Notes");
        open({a});
        // The items to be seen are awaited first. Checking the absent ones before that could pass
        // merely because nothing had been built yet.
        for (const QString& item : present) QTRY_VERIFY2_WITH_TIMEOUT(shown(item), qPrintable(item), 10000);
        for (const QString& item : absent) QVERIFY2(!shown(item), qPrintable(item));
        QVERIFY(shown("viewer-delete"));
        // A list of one file has nowhere to go, so the strip and both step buttons stay away for
        // each kind.
        QVERIFY(!shown("viewer-strip"));
        QVERIFY(!shown("viewer-previous"));
        QVERIFY(!shown("viewer-next"));
    }

    void escape_closes_from_the_text_view_where_arrows_do_nothing() {
        std::vector<sdk::TaskAttachment> list;
        for (const char* id : {"t0", "t1", "t2"}) {
            list.push_back(f->file(id, std::string(id) + ".txt", "text/plain"));
            f->store(list.back(), AttachmentVariant::Original, "line one\nline two");
        }
        // A covered view that closing gives back.
        QQmlComponent covered(&engine);
        // The component lives on this function's stack while the layer points to it, so the layer
        // has to be closed before the function ends.
        covered.setData("import QtQuick\nItem { objectName: \"covered-view\" }", QUrl());
        // Called here and not left to open(), because the covered view must be in the layer before
        // the viewer is put over it.
        show_window();
        root::ZenLayer::global()->open(&covered);
        open(list, "t1");
        // While the viewer has the focus the keys move between the files: from index 1, Right
        // leads to 2, Home to 0, End to 2 and Page Up back to 1.
        key(Qt::Key_Right);
        QCOMPARE(viewer->index(), 2);
        key(Qt::Key_Home);
        QCOMPARE(viewer->index(), 0);
        key(Qt::Key_End);
        QCOMPARE(viewer->index(), 2);
        key(Qt::Key_PageUp);
        QCOMPARE(viewer->index(), 1);

        QTRY_VERIFY_WITH_TIMEOUT(shown("viewer-text-input"), 10000);
        // The click moves the focus into the text. From then on arrows and End belong to the
        // cursor, and plus and 0 must not zoom, so index and zoom are both checked after the keys.
        click("viewer-text-input");
        QTRY_VERIFY(find("viewer-text-input")->hasActiveFocus());
        for (Qt::Key pressed : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Plus, Qt::Key_0, Qt::Key_End}) key(pressed);
        QCOMPARE(viewer->index(), 1);
        QCOMPARE(viewer->zoom(), 1.0f);

        // Escape still closes the viewer from within the text. What comes back must be the very
        // component that was covered, and it must be on screen again.
        key(Qt::Key_Escape);
        QTRY_COMPARE(root::ZenLayer::global()->view(), &covered);
        QTRY_VERIFY(shown("covered-view"));
        // Takes the covered component out of the layer while it still exists.
        root::ZenLayer::global()->close();
    }

    void zoom_keys_and_buttons_on_a_picture() {
        open({stored_picture("p", Qt::darkCyan)});
        // At zoom 1 there is nothing to zoom out of, so the button is off; it comes on with the
        // first step up.
        QVERIFY(!find("viewer-zoom-out")->isEnabled());
        // The equals key zooms in as plus does, so that no Shift is needed on layouts where the
        // two share a key.
        QTest::keyClick(window.get(), Qt::Key_Equal);
        QCOMPARE(viewer->zoom(), 1.25f);
        QTRY_COMPARE(find("viewer-zoom-reset")->property("text").toString(), QStringLiteral("125%"));
        QVERIFY(find("viewer-zoom-out")->isEnabled());
        QTest::keyClick(window.get(), Qt::Key_Minus);
        QCOMPARE(viewer->zoom(), 1.0f);
        click("viewer-zoom-in");
        click("viewer-zoom-in");
        // Two steps give 1.25 times 1.25, which is 1.5625, and the label shows it as 156%. The
        // zoom itself keeps the exact value.
        QTRY_COMPARE(viewer->zoom(), 1.5625f);
        QTRY_COMPARE(find("viewer-zoom-reset")->property("text").toString(), QStringLiteral("156%"));
        QTest::keyClick(window.get(), Qt::Key_0);
        QCOMPARE(viewer->zoom(), 1.0f);
        // The picture itself: a double click zooms to 2, a second one fits again.
        auto* stage = find("viewer-picture");
        // The double clicks are meant for a picture that is there, so its decoding is awaited
        // first.
        QTRY_COMPARE(stage->property("status").value<PictureStage::Status>(), PictureStage::Status::Ready);
        const QPoint centre = stage->mapToScene(QPointF(stage->width() / 2, stage->height() / 2)).toPoint();
        QTest::mouseDClick(window.get(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(viewer->zoom(), 2.0f);
        QTest::mouseDClick(window.get(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(viewer->zoom(), 1.0f);
    }

    void strip_and_navigation_buttons_stop_at_the_ends() {
        // "#", "?" and "%" in the cache path must not break the preview's address.
        std::vector<sdk::TaskAttachment> list{stored_picture("p#0?%41", Qt::red), f->file("m", "notes.md"),
                                              f->file("v", "clip.webm", "video/webm")};
        // The first picture's id holds the marks that matter in an address: "#" would start a
        // fragment, "?" a query, and "%41" would be read as the letter A. If the path were not
        // encoded, the thumbnail would not reach Ready below.
        f->store(list[1], AttachmentVariant::Original, "# Title");
        f->store(list[0], AttachmentVariant::Preview, test_support::png_bytes(Qt::red).toStdString());
        open(list);
        QVERIFY(shown("viewer-strip"));
        // At index 0 only the next button is there, and at the last file only the previous one:
        // the buttons disappear at the ends and are not merely switched off.
        QVERIFY(!shown("viewer-previous"));
        QVERIFY(shown("viewer-next"));
        QTRY_VERIFY_WITH_TIMEOUT(shown("viewer-thumb-0-picture"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(find("viewer-thumb-0-picture")->property("status").toInt(), 1 /* Image.Ready */, 10000);
        QVERIFY(shown("viewer-thumb-1-icon"));
        // Files without a picture get an icon by their kind: the video one for playing, the
        // Markdown file one for text.
        QCOMPARE(find("viewer-thumb-2-icon")->property("name").toString(), QStringLiteral("play"));
        QCOMPARE(find("viewer-thumb-1-icon")->property("name").toString(), QStringLiteral("file-text"));
        // The current file's thumbnail is at full strength and the others are dimmed to 0.7.
        QCOMPARE(find("viewer-thumb-0")->opacity(), 1.0);
        QCOMPARE(find("viewer-thumb-1")->opacity(), 0.7);
        click("viewer-thumb-2");
        QTRY_COMPARE(viewer->index(), 2);
        QTRY_VERIFY(!shown("viewer-next"));
        QVERIFY(shown("viewer-previous"));
        click("viewer-previous");
        QTRY_COMPARE(viewer->index(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(shown("viewer-markdown"), 10000);
        // The source view takes the place of the formatted one: one must appear and the other go.
        click("viewer-md-source");
        QTRY_VERIFY(shown("viewer-text"));
        QVERIFY(!shown("viewer-markdown"));
    }

    // While a text is read the loader turns: the loader icon of the embedded set. The panel of a
    // file shown outside names it at 15 px and says why at 13 px.
    void the_loader_and_the_outside_panel() {
        // The server takes the request and does not answer, so the text's read stays open and the
        // loader can be looked at for as long as the test needs.
        f->server.set_handler([](const test_support::RecordedRequest&) { return test_support::Reply::hang(); });
        open({f->file("t", "notes.txt", "text/plain"), f->file("o", "data.bin")});
        QTRY_VERIFY(shown("viewer-loading"));
        auto* loader = find_shown_in(window->contentItem(), "viewer-loading");
        QCOMPARE(loader->property("name").toString(), QStringLiteral("loader"));
        QTRY_COMPARE(loader->property("status").toInt(), 1);  // Image.Ready
        QVERIFY(test_support::shoot_themes(window.get(), "viewer-loading"));
        // Leaves the first file while its read is still open. The next one is shown by the outside
        // panel, which needs no content for its name and message.
        viewer->next();
        QTRY_VERIFY(shown("viewer-outside-name"));
        // Looks among the shown items only, as a hidden outside panel may have items of the same
        // names.
        const auto pixels = [&](const QString& name) {
            return find_shown_in(window->contentItem(), name)->property("font").value<QFont>().pixelSize();
        };
        QCOMPARE(pixels("viewer-outside-name"), 15);
        QCOMPARE(pixels("viewer-outside-message"), 13);
    }

    void a_running_save_shows_on_its_buttons_only() {
        // The original never arrives: the save stays under way.
        f->server.set_handler([](const test_support::RecordedRequest&) { return test_support::Reply::hang(); });
        open({f->file("o", "data.bin")});
        // Started from the panel, the save must show on the header's save button as well, since
        // both stand for the same action. The buttons for opening outside stay as they are, though
        // they are refused while it runs.
        click("viewer-outside-save");
        QTRY_VERIFY(shown("viewer-save-busy"));
        QVERIFY(shown("viewer-outside-save-busy"));
        QVERIFY(!shown("viewer-outside-busy"));
        QVERIFY(!shown("viewer-outside-action-busy"));
        click("viewer-outside-action");  // refused while the save runs
        // Still Saving: the click neither replaced the running action nor ended it.
        QCOMPARE(int(viewer->busy()), int(task::viewer::BusyAction::Saving));
    }

    void deleting_asks_first_and_closes_after_the_last_file() {
        open({f->file("d", "draft.txt", "text/plain")});
        click("viewer-delete");
        // Waits for the question to appear, which shows that the button alone deletes nothing.
        // Cancelling must leave the list of deleted ids empty.
        QTRY_VERIFY(shown("viewer-delete-dialog") || shown("viewer-delete-confirm"));
        click("viewer-delete-cancel");
        QTRY_VERIFY(!shown("viewer-delete-confirm"));
        QVERIFY(f->deleted.empty());
        click("viewer-delete");
        click("viewer-delete-confirm");
        // The id reaches the callback only after the confirmation. It was the only file and
        // nothing was covered by the viewer, so the layer ends up empty.
        QTRY_COMPARE(f->deleted, std::vector<std::string>{"d"});
        QTRY_VERIFY(root::ZenLayer::global()->view() == nullptr);
    }

    // However the delete confirmation closes, with files left, the viewer's keys work again
    // (real key events, the focus not touched by the test).
    void keys_work_after_the_delete_confirmation_closes() {
        open(f->files(4));
        // A failed check inside one of the functions below returns from that function only. This
        // flag is set at its end, so the test itself can see whether it got there and stop.
        bool focused = false;
        // Opens the question and makes sure that it has taken the focus from the viewer. Without
        // that, finding the focus there afterwards would prove nothing.
        const auto ask = [&] {
            click("viewer-delete");
            QTRY_VERIFY(shown("viewer-delete-confirm"));
            QVERIFY(!find("viewer-focus")->hasActiveFocus());
        };
        const auto back_in_the_viewer = [&] {
            focused = false;
            QTRY_VERIFY(!shown("viewer-delete-confirm"));
            QTRY_VERIFY(find("viewer-focus")->hasActiveFocus());
            focused = true;
        };
        ask();
        // The first of the two Escapes: it belongs to the dialog alone. The viewer must still be
        // in the layer, and the next key must reach it.
        key(Qt::Key_Escape);  // closes the dialog, not the viewer
        back_in_the_viewer();
        QVERIFY(focused);
        QVERIFY(root::ZenLayer::global()->view() != nullptr);
        key(Qt::Key_Right);
        QCOMPARE(viewer->index(), 1);

        ask();
        click("viewer-delete-cancel");
        back_in_the_viewer();
        QVERIFY(focused);
        key(Qt::Key_Right);
        QCOMPARE(viewer->index(), 2);

        // The viewer is at index 2 now, so "f2" is deleted and "f3" moves into its place. The
        // index stays 2, and Left then leads to 1.
        ask();
        click("viewer-delete-confirm");
        back_in_the_viewer();
        QVERIFY(focused);
        QCOMPARE(f->deleted, std::vector<std::string>{"f2"});
        QCOMPARE(viewer->current()->id, std::string("f3"));
        key(Qt::Key_Left);
        QCOMPARE(viewer->index(), 1);
        // With no dialog open the same key closes the viewer.
        key(Qt::Key_Escape);
        QTRY_VERIFY(root::ZenLayer::global()->view() == nullptr);
    }

    // The viewer's keys do not look at the modifiers held; the app's own bindings (Ctrl+0 resets
    // the interface scale) still come first.
    void modifiers_do_not_change_the_viewer_keys() {
        // Five files leave room for the three steps to the right, one for each modifier, which end
        // at index 3. Home, End and Page Up then give 0, 4 and 3.
        open(f->files(5));
        for (Qt::KeyboardModifiers held : {Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
                                           Qt::KeyboardModifiers(Qt::AltModifier)}) {
            const int before = viewer->index();
            QTest::keyClick(window.get(), Qt::Key_Right, held);
            QCOMPARE(viewer->index(), before + 1);
        }
        QTest::keyClick(window.get(), Qt::Key_Home, Qt::ShiftModifier);
        QCOMPARE(viewer->index(), 0);
        QTest::keyClick(window.get(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(viewer->index(), 4);
        QTest::keyClick(window.get(), Qt::Key_PageUp, Qt::AltModifier);
        QCOMPARE(viewer->index(), 3);
        QVERIFY(root::ZenLayer::global()->view() != nullptr);
        // Escape closes with Shift held too. The check just before it shows that none of the
        // earlier keys had closed the viewer.
        QTest::keyClick(window.get(), Qt::Key_Escape, Qt::ShiftModifier);
        QTRY_VERIFY(root::ZenLayer::global()->view() == nullptr);
    }

    // Thirty files in a narrow window: a plain vertical wheel scrolls the strip sideways, both
    // ways, within its ends. A picture's thumbnail is cut to its rounded corners.
    void the_strip_scrolls_with_the_wheel_and_rounds_its_pictures() {
        // The window is made narrow before open() would make a wide one: thirty thumbnails do not
        // fit into 480 pixels, so there is something to scroll.
        show_window(480, 480);
        std::vector<sdk::TaskAttachment> list;
        for (int i = 0; i < 30; ++i) list.push_back(f->picture("p" + std::to_string(i), 10));
        // The previews are in the cache as plain red squares, which makes the colours at their
        // middle and corners easy to judge further down.
        for (const auto& a : list)
            f->store(a, AttachmentVariant::Preview, test_support::png_bytes(Qt::red, 64).toStdString());
        open(list);
        auto* scroll = qobject_cast<QQuickItem*>(find("viewer-strip-scroll"));
        QVERIFY(scroll);
        QTRY_VERIFY_WITH_TIMEOUT(shown("viewer-thumb-0-picture") &&
                                     find("viewer-thumb-0-picture")->property("status").toInt() == 1, 10000);
        QCOMPARE(scroll->property("contentX").toReal(), 0.0);
        const QPointF over = scroll->mapToScene(QPointF(scroll->width() / 2, scroll->height() / 2));
        // An event of a plain mouse wheel: only a vertical angle, no pixel distance and no scroll
        // phase. It is sent and handled at once, so the position may be read straight after the
        // call.
        const auto wheel = [&](int delta) {
            QWheelEvent event(over, window->mapToGlobal(over.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window.get(), &event);
        };
        wheel(-120);
        QTRY_VERIFY(scroll->property("contentX").toReal() > 0);
        const qreal once = scroll->property("contentX").toReal();
        // A hundred notches go far past the end. The strip must stop exactly where its content
        // ends, which is the content's width less the visible width.
        for (int i = 0; i < 100; ++i) wheel(-120);
        const qreal end = scroll->property("contentX").toReal();
        QVERIFY(end > once);
        QCOMPARE(end, scroll->property("contentWidth").toReal() - scroll->width());
        // One notch back moves at once: the notches beyond the end were not stored up.
        wheel(120);
        QVERIFY(scroll->property("contentX").toReal() < end);
        QCOMPARE(viewer->index(), 0);  // the wheel over the strip only scrolls it
        QCOMPARE(viewer->zoom(), 1.0f);

        // The same at the other end. It also brings the first two thumbnails back into view for
        // the colour checks.
        for (int i = 0; i < 100; ++i) wheel(120);
        QCOMPARE(scroll->property("contentX").toReal(), 0.0);
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* thumb = find("viewer-thumb-0");
        const QImage frame = window->grabWindow();
        // The grabbed image is counted in device pixels and the items in logical ones, so each
        // point is multiplied by this ratio before its pixel is read.
        const qreal ratio = frame.devicePixelRatio();
        const auto at = [&](QPointF local) { return QColor(frame.pixel((thumb->mapToScene(local) * ratio).toPoint())); };
        const QColor centre = at(QPointF(thumb->width() / 2, thumb->height() / 2));
        QCOMPARE(centre, QColor(Qt::red));
        // Just inside the square's corner, outside its rounding: the background, not the picture.
        const QColor corner = at(QPointF(1, 1));
        // The picture's red has 255 red and no green, and would fail both halves. The light
        // background passes by its green. One pixel in from both edges lies inside the square but
        // outside the rounded corner.
        QVERIFY2(corner.red() < 200 || corner.green() > 100, qPrintable(corner.name()));

        // A dimmed thumbnail (not the current one) keeps its corners in the strip's own colour:
        // the colour of the gap before it, not a tint of the picture.
        auto* dimmed = find("viewer-thumb-1");
        QCOMPARE(dimmed->opacity(), 0.7);
        const auto at_dimmed = [&](QPointF local) {
            return QColor(frame.pixel((dimmed->mapToScene(local) * ratio).toPoint()));
        };
        // Two pixels left of the thumbnail is the space between it and the one before, where the
        // strip's own colour shows.
        const QColor gap = at_dimmed(QPointF(-2, dimmed->height() / 2));
        const QColor dimmed_centre = at_dimmed(QPointF(dimmed->width() / 2, dimmed->height() / 2));
        // First a check that the picture is there at all: at 0.7 over a gap with 240 red it has
        // about 250 red, so it is still redder than the gap.
        QVERIFY2(dimmed_centre != gap && dimmed_centre.red() > gap.red(), qPrintable(dimmed_centre.name()));
        // Each point lies one pixel in from its two edges, hence the width or height less 2 on the
        // far sides.
        for (const QPointF local : {QPointF(1, 1), QPointF(dimmed->width() - 2, 1), QPointF(1, dimmed->height() - 2),
                                    QPointF(dimmed->width() - 2, dimmed->height() - 2)}) {
            const QColor c = at_dimmed(local);
            const int off = std::max({std::abs(c.red() - gap.red()), std::abs(c.green() - gap.green()),
                                      std::abs(c.blue() - gap.blue())});
            // Three steps in a channel are allowed for rounding. A corner tinted by the picture is
            // far beyond that: at 0.7, red over a green of 240 leaves only 72.
            QVERIFY2(off <= 3, qPrintable(QStringLiteral("corner %1,%2 is %3, the strip %4")
                                              .arg(local.x()).arg(local.y()).arg(c.name(), gap.name())));
        }
    }

    void the_wheel_and_a_drag_on_the_picture_zoom_and_pan() {
        open({stored_picture("w", Qt::darkGreen)});
        auto* stage = find("viewer-picture");
        QTRY_COMPARE_WITH_TIMEOUT(stage->property("status").value<PictureStage::Status>(), PictureStage::Status::Ready, 10000);
        const QPointF centre = stage->mapToScene(QPointF(stage->width() / 2, stage->height() / 2));
        const auto wheel = [&](int delta) {
            QWheelEvent event(centre, window->mapToGlobal(centre.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window.get(), &event);
        };
        // A notch of 120 over the picture makes one step of 1.15, and the notch back returns to 1.
        // Over the strip the same wheel leaves the zoom alone.
        wheel(120);
        QTRY_COMPARE(viewer->zoom(), 1.15f);
        wheel(-120);
        QTRY_COMPARE(viewer->zoom(), 1.0f);
        // At zoom 1 a drag does nothing; at zoom 2 it moves the picture by the pointer's way.
        const QPoint from = centre.toPoint();
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(window.get(), from + QPoint(30, -10));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, from + QPoint(30, -10));
        QCOMPARE(viewer->pan(), QPointF(0, 0));
        viewer->zoom_by(2.0);
        // The last number waits 300 milliseconds before the press, which sets it apart from the
        // drag just made at the same point.
        QTest::mousePress(window.get(), Qt::LeftButton, {}, from, 300);
        // Two moves are sent so that adding them up would be noticed: the pan must be the whole
        // way of (30, -10) and not (45, -15).
        QTest::mouseMove(window.get(), from + QPoint(15, -5));
        QTest::mouseMove(window.get(), from + QPoint(30, -10));
        QTest::mouseRelease(window.get(), Qt::LeftButton, {}, from + QPoint(30, -10));
        QTRY_COMPARE(viewer->pan(), QPointF(30, -10));
        QVERIFY(!viewer->dragging());
    }

    // A new picture arriving while the old one is panned out of sight: the image node still
    // holds the old texture, which must outlive it (a sanitized build reports a freed one).
    void a_new_picture_while_the_old_one_is_out_of_sight() {
        open({stored_picture("a", Qt::blue)});
        auto* stage = qobject_cast<PictureStage*>(find("viewer-picture"));
        QVERIFY(stage);
        QTRY_COMPARE_WITH_TIMEOUT(stage->status(), PictureStage::Status::Ready, 10000);
        // Grabbing the window makes it draw, so the blue picture's texture is really in use before
        // the picture is moved away.
        QVERIFY(!window->grabWindow().isNull());
        // Far outside the window, so that the next frame has nothing of the picture to draw.
        stage->set_pan(QPointF(100000, 100000));
        QVERIFY(!window->grabWindow().isNull());
        // Only the path matters here. The file is given to the stage directly and is not part of
        // the viewer's list.
        const auto other = f->store(f->picture("b", 10), AttachmentVariant::Screen,
                                    test_support::png_bytes(Qt::yellow, 64).toStdString());
        stage->set_sources({QString::fromStdString(other.string())});
        // The source is awaited before the status, as the status may still be the Ready of the old
        // picture.
        QTRY_COMPARE_WITH_TIMEOUT(stage->shown_source(), QString::fromStdString(other.string()), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(stage->status(), PictureStage::Status::Ready, 10000);
        // Several frames with the new picture still out of sight, as this is when the old texture
        // could be dropped too early.
        for (int i = 0; i < 3; ++i) QVERIFY(!window->grabWindow().isNull());
        // Back in view, the middle must show the new picture's yellow and nothing left over from
        // the blue one.
        stage->set_pan(QPointF(0, 0));
        const QPointF centre = stage->mapToScene(QPointF(stage->width() / 2, stage->height() / 2));
        const QImage frame = window->grabWindow();
        const qreal ratio = frame.devicePixelRatio();
        QCOMPARE(QColor(frame.pixel((centre * ratio).toPoint())), QColor(Qt::yellow));
    }

    void an_empty_list_still_closes_on_escape() {
        // open() also waits for the viewer's focus item, so passing it shows that the item exists
        // and has the focus without any file. Escape needs that to work.
        open({});
        QVERIFY(!shown("viewer-header"));
        key(Qt::Key_Escape);
        QTRY_VERIFY(root::ZenLayer::global()->view() == nullptr);
    }

    void a_picture_that_does_not_decode_falls_back_to_the_next_form() {
        auto a = f->picture("b", 10);
        // At a noted size of 10 bytes the original is the first form to be tried. Its content
        // cannot be decoded, so the stage has to go on to the next source by itself.
        f->store(a, AttachmentVariant::Original, "not a picture");
        const auto screen = f->store(a, AttachmentVariant::Screen, test_support::png_bytes(Qt::green, 64).toStdString());
        open({a});
        auto* stage = find("viewer-picture");
        QTRY_COMPARE_WITH_TIMEOUT(stage->property("shown_source").toString(), QString::fromStdString(screen.string()), 10000);
        QCOMPARE(stage->property("status").value<PictureStage::Status>(), PictureStage::Status::Ready);
        // A form that failed on the way is no failure for the user as long as another one could be
        // shown.
        QVERIFY(!shown("viewer-picture-failed"));

        root::ZenLayer::global()->close();
        // The first viewer must be gone before the second is opened, or items of the old one could
        // be found under the same names.
        QTRY_VERIFY(viewer.isNull());
        auto broken = f->picture("c", 10);
        f->store(broken, AttachmentVariant::Original, "not a picture");
        // Now no stored form can be decoded, and only then does the message appear.
        f->store(broken, AttachmentVariant::Screen, "nor this");
        open({broken});
        QTRY_VERIFY_WITH_TIMEOUT(shown("viewer-picture-failed"), 10000);
    }

    // A form that failed is tried again once its file was written anew at the same path (the
    // cache cleared and downloaded it again), also when the cache offers the same paths.
    void a_failed_picture_written_again_is_shown() {
        auto broken = f->picture("c", 10);
        f->store(broken, AttachmentVariant::Original, "not a picture");
        // The path is kept to show later that the picture came from this file.
        const auto screen = f->store(broken, AttachmentVariant::Screen, "nor this");
        open({broken});
        QTRY_VERIFY_WITH_TIMEOUT(shown("viewer-picture-failed"), 10000);
        auto* stage = qobject_cast<PictureStage*>(find("viewer-picture"));
        QVERIFY(stage);
        QCOMPARE(stage->status(), PictureStage::Status::Failed);
        f->store(broken, AttachmentVariant::Screen, test_support::png_bytes(Qt::green, 64).toStdString());
        // The same paths are set again on purpose: an unchanged list must not be taken for nothing
        // new when a file behind it has changed. A list of its own is passed, not a reference to
        // the one the stage holds.
        stage->set_sources(QStringList(stage->sources()));
        QTRY_COMPARE_WITH_TIMEOUT(stage->status(), PictureStage::Status::Ready, 10000);
        // The original is still no picture, so the stage passes over it once more and ends at the
        // rewritten form.
        QCOMPARE(stage->shown_source(), QString::fromStdString(screen.string()));
        QVERIFY(!shown("viewer-picture-failed"));
    }

    // A large level goes to the GPU a few tiles a frame: once they have all come, every part of
    // the zoomed and panned picture is drawn from the right place of it, with no hole or shifted
    // tile; the smaller level fills in meanwhile.
    void a_large_level_drawn_in_tiles_shows_every_part_in_its_place() {
        QTemporaryDir dir;
        const QString path = dir.filePath("blocks.png");
        // Blocks of 100 pixels, each a colour of its own.
        QImage picture(3000, 2000, QImage::Format_RGB32);
        // Across the picture red runs from 10 to 242 and down it green runs from 10 to 238, while
        // blue alternates like a chessboard. Neighbouring blocks differ by at least 8 in red or 12
        // in green, so a tile moved by one block cannot pass the tolerance of 3 used below.
        const auto block_colour = [](int bx, int by) { return QColor(bx * 8 + 10, by * 12 + 10, (bx + by) % 2 ? 200 : 60); };
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&picture);
            for (int by = 0; by < 20; ++by)
                for (int bx = 0; bx < 30; ++bx) painter.fillRect(bx * 100, by * 100, 100, 100, block_colour(bx, by));
        }
        QVERIFY(picture.save(path));
        // A window with nothing but the stage in it, at a known size, so that the places computed
        // below depend on no other layout. The stage is a child of the window's content and goes
        // with it.
        QQuickWindow stage_window;
        stage_window.resize(600, 400);
        auto* stage = new PictureStage(stage_window.contentItem());
        stage->setSize(QSizeF(600, 400));
        stage_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage_window));
        stage->set_sources({path});
        QTRY_COMPARE_WITH_TIMEOUT(stage->status(), PictureStage::Status::Ready, 10000);
        // Zoom 2 with a pan: the visible part of the whole level spans more tiles than one frame
        // brings.
        stage->set_zoom(2.0);
        stage->set_pan(QPointF(130, -70));
        // The width of the level in use says when the full picture has taken over from a smaller
        // level. Before that the colours could be right without a single tile of the large one.
        QTRY_COMPARE_WITH_TIMEOUT(stage->level_width(), 3000, 10000);
        // The tiles come a few at a time with the frames, so several frames must pass before the
        // picture is complete.
        for (int i = 0; i < 8; ++i) QVERIFY(test_support::wait_for_frame(&stage_window));
        const QImage frame = stage_window.grabWindow();
        const qreal ratio = frame.devicePixelRatio();
        // Where the whole picture lies in the stage at this zoom and pan, reaching beyond the
        // window on its sides. The middle of each block is carried through it to find its point on
        // the screen.
        const QRectF target = task::viewer::picture_rect(stage->size(), QSizeF(3000, 2000), 2.0, stage->pan());
        int checked = 0;
        for (int by = 0; by < 20; ++by) {
            for (int bx = 0; bx < 30; ++bx) {
                const QPointF centre(target.left() + (bx * 100 + 50) * target.width() / 3000,
                                     target.top() + (by * 100 + 50) * target.height() / 2000);
                // Leaves out blocks whose middle is outside the window or within 2 pixels of its
                // border.
                if (centre.x() < 2 || centre.y() < 2 || centre.x() > 598 || centre.y() > 398) continue;
                const QColor got(frame.pixel((centre * ratio).toPoint()));
                const QColor want = block_colour(bx, by);
                const int off = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                                          std::abs(got.blue() - want.blue())});
                QVERIFY2(off <= 3, qPrintable(QStringLiteral("block %1,%2 shows %3, not %4")
                                                  .arg(bx).arg(by).arg(got.name(), want.name())));
                ++checked;
            }
        }
        // Guards against a loop that skips everything. Fitting 3000 into 600 gives a scale of 0.2,
        // so at zoom 2 a block is about 40 wide and some 15 by 10 of them, about 150, have their
        // middle in the window.
        QVERIFY2(checked > 100, qPrintable(QString::number(checked)));
    }

    // Takes pictures of the viewer's main states to be judged by eye. Nothing is compared here;
    // the waits only make sure that each state has been reached before it is taken.
    void pictures_for_a_person() {
        std::vector<sdk::TaskAttachment> list{stored_picture("p", QColor("#4a7bd0"), {1200, 800}),
                                              f->file("m", "README.md"), f->file("t", "server.log", "text/plain"),
                                              f->file("v", "demo.mp4", "video/mp4"), f->file("o", "archive.zip")};
        f->store(list[0], AttachmentVariant::Preview, test_support::png_bytes(QColor("#4a7bd0"), 32).toStdString());
        f->store(list[1], AttachmentVariant::Original,
                 "# Release notes\n\nThe viewer shows **Markdown** formatted.\n\n- pictures\n- text\n- files\n");
        std::string log;
        for (int i = 0; i < 40; ++i) log += "2026-12-17 17:0" + std::to_string(i % 10) + " request " + std::to_string(i) + " done\n";
        // The run of letters alone is 48 bytes more than 2,097,152, which is 2 times 1024 times
        // 1024, so the text is long enough for the notice that it was cut. The lines in front give
        // the picture something to read.
        f->store(list[2], AttachmentVariant::Original, log + std::string(2'097'200, 'x'));
        open(list);
        QTRY_COMPARE_WITH_TIMEOUT(find("viewer-picture")->property("status").value<PictureStage::Status>(),
                                  PictureStage::Status::Ready, 10000);
        QVERIFY(test_support::shoot_themes(window.get(), "viewer-picture"));
        viewer->zoom_by(2.0);
        QVERIFY(test_support::shoot_themes(window.get(), "viewer-picture-zoomed"));
        viewer->select(1);
        QTRY_VERIFY_WITH_TIMEOUT(shown("viewer-markdown"), 10000);
        QVERIFY(test_support::shoot_themes(window.get(), "viewer-markdown"));
        // Here 1 is the source view; the formatted one was taken before it.
        viewer->set_markdown_view(1);
        QVERIFY(test_support::shoot_themes(window.get(), "viewer-markdown-source"));
        viewer->select(2);
        QTRY_VERIFY_WITH_TIMEOUT(shown("viewer-text-cut"), 10000);
        QVERIFY(test_support::shoot_themes(window.get(), "viewer-text-cut"));
        // Nothing was stored for the last two files: their panels are shown from the attachment's
        // own data, without its content.
        viewer->select(3);
        QVERIFY(test_support::shoot_themes(window.get(), "viewer-video"));
        viewer->select(4);
        QVERIFY(test_support::shoot_themes(window.get(), "viewer-other"));
    }
};

// Makes the main function, which runs the private slots as tests. The class is declared in this
// source file and has Q_OBJECT, so the generated code has to be included after it.
QTEST_MAIN(ViewerViewTest)
#include "view_test.moc"
