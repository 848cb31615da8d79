// Two task panels in two windows, each with its own API client and realtime connection to the
// local service, open on one task: what is typed into one description shows in the other with
// the writer's caret and name tag, the other's own selection stays on its text, and a
// composition in progress there survives the remote edit.

#include <QPointer>
#include <QInputMethodEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "appearance.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "rich_text/editor_view.h"
#include "rich_text/keys.h"
#include "sdk/api_client.h"
#include "support/quick.h"
#include "support/service/local_service.h"
#include "support/test_support.h"
#include "task/panel.h"
#include "task/shared_description.h"
#include "task_panel/panel_window.h"
#include "tests/support/shots.h"

using test_support::LocalService;
using test_support::wait_until;

namespace {

// One user's whole stack. Members are destroyed in reverse order of declaration, so the window
// goes before the panel it was given a raw pointer to, and the panel before the hub it also holds
// by raw pointer. Keep that order when adding fields.
struct Side {
    std::shared_ptr<sdk::ApiClient> api;
    std::unique_ptr<realtime::Realtime> hub;
    std::unique_ptr<task_panel::TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;

    rich_text::RichEditor* editor() const { return panel->description_editor(); }
    QQuickItem* find(const QString& name) const { return test_support::find_item(window->contentItem(), name); }
    // Searches in two steps, first the description's field and then the text area inside it, so an
    // area elsewhere in the window is not picked up. Gives null if either lookup fails or the item
    // is of another type.
    rich_text::RichTextArea* area() const {
        auto* field = find(QStringLiteral("task-description-editor"));
        return field ? qobject_cast<rich_text::RichTextArea*>(test_support::find_item(field, "rich-text-area"))
                     : nullptr;
    }
    // The pointer is tested first, so this can be polled while the panel has no shared description
    // yet.
    bool shared_loaded() const {
        return panel->shared_description() && panel->shared_description()->load_state() == task::LoadState::Loaded;
    }
    // Returns a copy, so a caller can keep the text from before an edit and compare it later. A
    // block index out of range throws.
    std::string block_text(uint64_t block) const { return editor()->document().blocks.at(block).text; }
};

}  // namespace

class SharedPanelsEndToEnd : public QObject {
    Q_OBJECT

    LocalService service;
    // One engine serves both windows. As a member it outlives the sides, which are locals of the
    // test method.
    QQmlEngine engine;
    std::string project_id;
    std::string task;

    // Builds a side from the client up and returns null if its window cannot be created or is
    // never exposed, so callers must check the result. The window is 640 wide: at x 0 and 660 the
    // two stand side by side with a gap of 20.
    std::unique_ptr<Side> open_side(const char* user_id, const char* name, int x) {
        auto side = std::make_unique<Side>();
        side->api = sdk::ApiClient::create(service.origin().toStdString() + "/api/v1");
        side->api->set_token(service.seeded_token().toStdString());
        side->hub = std::make_unique<realtime::Realtime>();
        side->hub->set_session(side->api);
        sdk::Project project;
        project.id = project_id;
        project.slug = "atlas";
        project.name = "Atlas";
        sdk::MapOrList<sdk::Json> abilities;
        abilities.emplace("tasks_description", sdk::Json(true));
        project.abilities = abilities;
        side->panel = std::make_unique<task_panel::TaskPanel>(side->api, project, std::vector<sdk::Column>{}, task,
                                                              std::nullopt, task::TaskDetailOptions{side->hub.get()});
        task_panel::TaskPanel::SharedSetup setup;
        // Captures the two C strings as pointers, not copies, so they must outlive the panel's
        // setup; the callers pass literals.
        setup.user = [user_id, name] {
            sdk::UserBrief user;
            user.id = user_id;
            user.display_name = name;
            return std::optional<sdk::UserBrief>(user);
        };
        setup.options.hub = side->hub.get();
        side->panel->set_shared_setup(std::move(setup));
        side->window = task_test::panel_window(engine, side->panel.get(), 640, 720);
        if (!side->window) return nullptr;
        side->window->setPosition(x, 0);
        side->window->show();
        if (!QTest::qWaitForWindowExposed(side->window.get())) return nullptr;
        return side;
    }
    // Only one window is active at a time, so the test calls this each time before it moves the
    // keyboard to the other side.
    static bool activate(Side& side) {
        side.window->requestActivate();
        return QTest::qWaitForWindowActive(side.window.get());
    }
    // The description takes the keyboard in editing mode, its caret at the end of a block.
    static bool focus_at(Side& side, uint64_t block) {
        auto* field = side.find(QStringLiteral("task-description-editor"));
        if (!field || !QMetaObject::invokeMethod(field, "focus_editor")) return false;
        if (!wait_until([&] { return side.editor()->focused(); }, 10000)) return false;
        auto& core = side.editor()->core();
        // The caret is set only once the editor reports focus. Offsets count UTF-8 bytes, so the
        // end of the block is the size of its string.
        core.document.selection = rich_text::Selection::caret({block, core.document.blocks.at(block).text.size()});
        // The selection was written straight into the document, so the editor has to be told of
        // the change.
        core.after_change();
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        qml_plugins::prepare(engine);
        QVERIFY2(service.start(), qPrintable(service.error()));
        const QString token = service.seeded_token();
        project_id = service.api("GET", "/p/atlas", token).body["project"].value("id", "");
        const auto columns = service.api("GET", "/p/atlas/columns", token).body["columns"];
        const auto page = service.api(
            "GET", QString::fromStdString("/p/atlas/columns/" + columns[0].value("id", "") + "/tasks"), token);
        task = page.body["tasks"][0].value("id", "");
        // A missing id comes back as an empty string, so a failed lookup stops here and not later
        // as a panel that never loads.
        QVERIFY(!project_id.empty() && !task.empty());
    }

    void typing_in_one_window_shows_in_the_other_with_its_caret() {
        auto ann = open_side("u-ann", "Ann Lee", 0);
        auto bo = open_side("u-bo", "Bo Kim", 660);
        QVERIFY(ann && bo);
        QVERIFY(wait_until([&] { return ann->shared_loaded() && bo->shared_loaded(); }, 20000));
        // Being loaded does not yet mean that both show the same text, so the blocks are compared
        // as well before anyone types.
        QVERIFY(wait_until([&] { return ann->editor()->document().blocks == bo->editor()->document().blocks; }, 20000));
        // Ann edits block 0 while Bo selects and composes in block 1, so both must exist.
        QVERIFY(ann->editor()->document().blocks.size() >= 2);

        // Bo holds a selection over the start of the second block and a composition there.
        QVERIFY(activate(*bo));
        QVERIFY(focus_at(*bo, 1));
        const std::string second = bo->block_text(1);
        // Covers bytes 0 to 8 of the block; the same eight bytes are kept below to compare after
        // Ann's edit.
        bo->editor()->core().document.selection = {{1, 0}, {1, 8}};
        bo->editor()->core().after_change();
        const std::string selected = second.substr(0, 8);

        // Ann types at the end of the first block.
        QVERIFY(activate(*ann));
        QVERIFY(focus_at(*ann, 0));
        test_support::type_text(ann->window.get(), QString::fromUtf8(" — правка Ann"));
        const std::string first = ann->block_text(0);
        QVERIFY2(first.find(" — правка Ann") != std::string::npos, first.c_str());
        QVERIFY2(wait_until([&] { return bo->block_text(0) == first; }, 20000), bo->block_text(0).c_str());

        // Ann's caret and tag in Bo's window, at the end of what she typed.
        const auto ann_cursor = [&]() -> std::optional<rich_text::RemoteCursor> {
            for (const auto& cursor : bo->editor()->remote_cursors())
                if (cursor.name == "Ann Lee") return cursor;
            return std::nullopt;
        };
        // The typed text is 13 characters but 21 bytes, and the head is expected at the byte size
        // of the block. A caret from an earlier keystroke may arrive first, hence the wait for
        // this exact position.
        QVERIFY(wait_until([&] { return ann_cursor() && ann_cursor()->head == rich_text::TextPosition{0, first.size()}; },
                           20000));
        auto* area = bo->area();
        QVERIFY(area);
        QVERIFY(wait_until([&] {
            // Synced on each try, so the paint data is read after the area has had a chance to
            // take in the latest document.
            area->sync();
            const auto& carets = area->blocks().at(0)->block_paint().remote_carets;
            return carets.size() == 1;
        }, 10000));
        // Bo's selection still covers the same characters.
        const auto& kept = bo->editor()->document().selection;
        // Ann's edit stayed inside block 0, so positions in block 1 must not shift: still 0 and 8.
        QCOMPARE(kept.anchor, (rich_text::TextPosition{1, 0}));
        QCOMPARE(kept.head, (rich_text::TextPosition{1, 8}));
        QCOMPARE(bo->block_text(1).substr(0, 8), selected);
        QVERIFY(test_support::wait_for_frame(bo->window.get()));
        QVERIFY(test_support::shoot_themes(bo->window.get(), "shared-description-remote-caret"));

        // A composition in Bo's window survives Ann's next keystroke.
        QVERIFY(activate(*bo));
        // Also collapses Bo's selection to a caret at the end of block 1, so the composition is
        // added there and replaces nothing.
        QVERIFY(focus_at(*bo, 1));
        // Preedit text with nothing committed. The cursor attribute places the caret at 2, after
        // both letters, and its nonzero length keeps it visible.
        QInputMethodEvent preedit(QStringLiteral("ni"), {{QInputMethodEvent::Cursor, 2, 1}});
        QGuiApplication::sendEvent(area, &preedit);
        QVERIFY(bo->editor()->core().marked_range.has_value());
        // (Ann's window is in the background: the edit goes in through her editor directly.)
        ann->editor()->start_editing();
        ann->editor()->core().document.selection = rich_text::Selection::caret({0, 0});
        ann->editor()->core().input_replace(std::nullopt, "A");
        QCOMPARE(ann->block_text(0).front(), 'A');
        QVERIFY(wait_until([&] { return bo->block_text(0).front() == 'A'; }, 20000));
        // Checked only after the "A" has arrived; any earlier and it would say nothing about the
        // remote edit.
        QVERIFY(bo->editor()->core().marked_range.has_value());
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8("你"));
        QGuiApplication::sendEvent(area, &commit);
        QVERIFY(!bo->editor()->core().marked_range.has_value());
        const std::string composed = bo->block_text(1);
        // The committed character takes three bytes in UTF-8, so the last three bytes of the block
        // are compared.
        QVERIFY2(composed.size() >= 3 && composed.compare(composed.size() - 3, 3, "你") == 0, composed.c_str());
        // The commit must replace the preedit letters. The search covers the whole block, so the
        // seeded text there must not contain "ni" itself.
        QVERIFY2(composed.find("ni") == std::string::npos, composed.c_str());
        // And it reaches Ann.
        QVERIFY2(wait_until([&] { return ann->block_text(1) == composed; }, 20000), ann->block_text(1).c_str());

        // Both panels go; what they still had to save goes out, and their descriptions follow.
        for (Side* side : {ann.get(), bo.get()}) {
            // The guarded pointer is taken before the panel goes and turns null once the
            // description is deleted, which may be after the panel. The side's hub and client stay
            // alive during the wait.
            QPointer<task::SharedDescription> kept = side->panel->shared_description();
            side->window.reset();
            side->panel.reset();
            QVERIFY(wait_until([&] { return kept.isNull(); }, 20000));
        }
    }
};

QTEST_MAIN(SharedPanelsEndToEnd)
#include "shared_panels_test.moc"
