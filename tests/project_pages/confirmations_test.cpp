// The project pages' confirmations: their texts in the current locale, and the dialog opened
// over a window, which runs its action once on confirm and nothing on cancel or after its page
// went.

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "appearance.h"
#include "kit/dialog_slot.h"
#include "qml_plugins.h"
#include "support/quick.h"
#include "support/test_support.h"
#include "task/page_openers.h"

using page_openers::Confirmation;
using page_openers::ConfirmationTexts;

// Qt Test runs the slots in the order declared, and they share one engine and one window. Each
// dialog test therefore waits until its dialog is gone before it returns, so the next one starts
// with an empty window.
class ConfirmationsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> engine;
    // Declared after the engine, so it is destroyed first even where cleanupTestCase has not run:
    // the window's items belong to that engine.
    std::unique_ptr<QQuickWindow> window;

    QQuickItem* find(const QString& name) const { return test_support::find_item(window->contentItem(), name); }
    // A failed check here returns from this helper alone; the calling test goes on, though it
    // already counts as failed.
    void click(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* item = find(name);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        // The centre is taken in the item's own coordinates and then mapped to the scene, which
        // the click expects: an unscaled 80 by 30 item at (100, 40) is clicked at (140, 55).
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit", 700, 500,
                                           "Kit.WindowRoot { anchors.fill: parent }");
        QVERIFY(window);
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    void cleanupTestCase() {
        window.reset();
        engine.reset();
    }

    void texts() {
        // The first name contains %{name} itself, so a filled-in argument that was expanded again
        // would show. In the second row the key serves as the text and still has its placeholder
        // filled: "nowhere.title %{name}" with X gives "nowhere.title X".
        const struct {
            const char* name;
            Confirmation confirmation;
            ConfirmationTexts want;
        } cases[] = {
            {"quotes in the name stay as they are", page_openers::remove_member("m1", "Ann \"the\" «Lead» %{name}"),
             {"Remove Ann \"the\" «Lead» %{name} from the project?", "They lose access at once; their tasks and comments stay.",
              "Cancel", "Remove from the project"}},
            {"a key no locale has shows the key",
             Confirmation{.title_key = "nowhere.title %{name}", .title_args = {{"name", "X"}}, .confirm_key = "common.delete"},
             {"nowhere.title X", "", "Cancel", "Delete"}},
        };
        for (const auto& c : cases) {
            const auto shown = page_openers::texts(c.confirmation);
            QVERIFY2(shown == c.want, qPrintable(QStringLiteral("%1: %2 | %3 | %4 | %5")
                                                     .arg(c.name, shown.title, shown.body, shown.cancel, shown.confirm)));
        }
        // A role's id goes to the action in decimal, whole.
        QCOMPARE(page_openers::delete_role(-9007199254740993, "R").subject, std::string("-9007199254740993"));
        sdk::TaskType type;
        type.id = "ty1";
        type.name = "Bug";
        QCOMPARE(page_openers::delete_attribute(type).subject, std::string("ty1"));
        // The id goes to the action and the name to the title, so the two must not be swapped.
        QCOMPARE(page_openers::delete_attribute(type).title_args, (page_openers::TextArgs{{"name", "Bug"}}));
    }

    void confirm_runs_the_action_once_and_closes() {
        // The action holds a reference to this local, so the dialog has to be gone before the test
        // returns.
        std::vector<std::string> ran;
        QObject* dialog = page_openers::open_confirmation(
            window->contentItem(), page_openers::remove_member("m7", "Ada"), [&](const std::string& id) { ran.push_back(id); });
        QVERIFY(dialog);
        QTRY_VERIFY(find("confirm-ok") && find("confirm-ok")->isVisible());
        QCOMPARE(find("dialog-title")->property("text").toString(), QStringLiteral("Remove Ada from the project?"));
        QCOMPARE(kit::DialogSlot::instance().shown(window.get()), dialog);
        click("confirm-ok");
        QCOMPARE(ran, std::vector<std::string>{"m7"});
        QTRY_VERIFY(!kit::DialogSlot::instance().shown(window.get()));
        QTRY_VERIFY(!find("confirm-ok"));  // the dialog goes once closed
        // Counted again after the dialog has gone, to catch a second run while it closes.
        QCOMPARE(ran.size(), 1u);
    }

    void cancel_runs_nothing_and_a_new_dialog_replaces_the_shown_one() {
        int ran = 0;
        // A QPointer turns null when its object is destroyed, which is how the test sees that a
        // dialog has gone.
        QPointer<QObject> first = page_openers::open_confirmation(window->contentItem(), page_openers::remove_member("m1", "A"),
                                                                  [&](const std::string&) { ++ran; });
        QTRY_VERIFY(first && first->property("opened").toBool());
        QPointer<QObject> second = page_openers::open_confirmation(window->contentItem(), page_openers::remove_member("m2", "B"),
                                                                   [&](const std::string&) { ++ran; });
        // Both dialogs have a button named "confirm-cancel", so the first must be gone before
        // click looks one up by name.
        QTRY_VERIFY(!first);  // closed and gone
        QTRY_VERIFY(second && second->property("opened").toBool());
        click("confirm-cancel");
        QTRY_VERIFY(!second);
        // Both actions raise the same counter, so zero covers the replaced dialog as well as the
        // cancelled one.
        QCOMPARE(ran, 0);
    }
};

QTEST_MAIN(ConfirmationsTest)
#include "confirmations_test.moc"
