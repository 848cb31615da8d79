// Parts of the task panel's view in a window under Xvfb, against a scripted service: the
// priority chip by the right, the attribute chips' paddings, and the description block while
// the shared document loads.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "appearance.h"
#include "i18n.h"
#include "kit/theme.h"
#include "qml_plugins.h"
#include "realtime/hub.h"
#include "rich_text/keys.h"
#include "task/panel.h"
#include "task/shared_description.h"
#include "task_detail/fixture.h"
#include "task_panel/panel_window.h"
#include "support/quick.h"
#include "support/test_support.h"

using task_panel::TaskPanel;
using task_test::Json;
using task_test::Reply;
using task_test::Service;

namespace {

const std::string document_path = "/p/acme/tasks/t1/document";

// The abilities the project grants: every name given maps to its value.
sdk::Project project_granting(std::vector<std::pair<const char*, sdk::Json>> granted) {
    sdk::Project project;
    project.id = "p1";
    project.slug = "acme";
    project.name = "Acme";
    sdk::MapOrList<sdk::Json> abilities;
    for (auto& [name, value] : granted) abilities.emplace(name, std::move(value));
    project.abilities = abilities;
    project.task_types = std::vector<sdk::TaskType>{{"ty1", "Bug", std::nullopt, "#F9DEDC", "#410E0B"}};
    return project;
}

Json task_with(std::int64_t priority, const std::string& body) {
    auto task = Service::task_json("t1", "Fix the login", priority);
    task["body"] = body;
    task["attributes"] = Json::array({{{"id", "ty1"}, {"name", "Bug"}, {"color", "#F9DEDC"}, {"text_color", "#410E0B"}}});
    return task;
}

}  // namespace

class PanelPartsTest : public QObject {
    Q_OBJECT

    QQmlEngine engine;
    realtime::Realtime hub;
    std::unique_ptr<Service> service;
    std::unique_ptr<TaskPanel> panel;
    std::unique_ptr<QQuickWindow> window;

    // `signed_in` makes the panel open the task's shared description, as it does for a session.
    void open(sdk::Project project, bool signed_in = false, int width = 1000) {
        panel = std::make_unique<TaskPanel>(service->api, std::move(project), std::vector<sdk::Column>{}, "t1",
                                            std::nullopt, task::TaskDetailOptions{&hub});
        if (signed_in) {
            TaskPanel::SharedSetup setup;
            setup.user = []() -> std::optional<sdk::UserBrief> {
                sdk::UserBrief user;
                user.id = "u1";
                user.email = "u1@example.org";
                return user;
            };
            setup.options.hub = &hub;
            setup.options.trigger = [](const std::string&, const std::string&, Json) {};
            panel->set_shared_setup(std::move(setup));
        }
        window = task_test::panel_window(engine, panel.get(), width, 640,
                                         "Loader { objectName: \"zen-layer\"; anchors.fill: parent;"
                                         " active: ZenLayer.view !== null; sourceComponent: ZenLayer.view }");
        QVERIFY(window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(find("task-ready") && find("task-ready")->isVisible(), 10000);
        QVERIFY(test_support::wait_for_frame(window.get()));
    }
    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    // The first item of that name that is shown (the layouts keep hidden twins of some).
    static QQuickItem* find_shown_in(QQuickItem* item, const QString& name) {
        return test_support::find_shown_item(item, name);
    }
    QQuickItem* shown(const QString& name) { return find_shown_in(window->contentItem(), name); }
    void click_at_centre(QQuickItem* item) {
        QVERIFY(item);
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, at);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        appearance::set_theme("light");
        key_bindings::register_rich_text();
        qml_plugins::prepare(engine);
    }

    void init() { service = std::make_unique<Service>(); }

    void cleanup() {
        window.reset();
        panel.reset();
        service.reset();
    }

    // With the right the chip is the button (the badge, or "Priority" while there is none); without
    // it the badge alone, which no click reaches, and nothing at all while there is no priority.
    void the_priority_chip_follows_the_right_data() {
        QTest::addColumn<QVariant>("ability");  // invalid: the project has no such ability
        QTest::addColumn<int>("priority");
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("badge");
        QTest::newRow("allowed, none") << QVariant(true) << 0 << true << false;
        QTest::newRow("allowed, 7") << QVariant(true) << 7 << true << true;
        QTest::newRow("own, 7") << QVariant(QStringLiteral("own")) << 7 << true << true;
        QTest::newRow("refused, 7") << QVariant(false) << 7 << false << true;
        QTest::newRow("'none', 7") << QVariant(QStringLiteral("none")) << 7 << false << true;
        QTest::newRow("absent, 7") << QVariant() << 7 << false << true;
        QTest::newRow("refused, none") << QVariant(false) << 0 << false << false;
        QTest::newRow("refused, negative") << QVariant(false) << -3 << false << false;
    }
    void the_priority_chip_follows_the_right() {
        QFETCH(QVariant, ability);
        QFETCH(int, priority);
        QFETCH(bool, button);
        QFETCH(bool, badge);
        std::vector<std::pair<const char*, sdk::Json>> granted;
        if (ability.typeId() == QMetaType::Bool) granted.emplace_back("tasks_priority", sdk::Json(ability.toBool()));
        else if (ability.isValid()) granted.emplace_back("tasks_priority", sdk::Json(ability.toString().toStdString()));
        service->answer_load(task_with(priority, "Text."));
        open(project_granting(std::move(granted)));
        QTRY_COMPARE(panel->priority(), std::max(priority, 0));
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* properties = shown("task-properties-wide");
        QVERIFY(properties);
        // Not merely hidden: the layouts' twins hold no button either.
        QCOMPARE(find("task-priority-chip") != nullptr, button);
        QCOMPARE(find_shown_in(properties, "priority-bars") != nullptr, badge);
        QCOMPARE(shown("task-priority-clear") != nullptr, button && priority > 0);
        if (button) {
            auto* chip = find_shown_in(properties, "task-priority-chip");
            QVERIFY(chip);
            click_at_centre(chip);
            QTRY_VERIFY(panel->dial_open());
            QCOMPARE(panel->dial_value(), std::max(priority, 0));
        } else if (badge) {
            // The badge shows as it is, not greyed, and pressing it opens nothing.
            auto* bars = find_shown_in(properties, "priority-bars");
            QCOMPARE(bars->parentItem()->opacity(), 1.0);
            click_at_centre(bars);
            QTest::qWait(100);
            QVERIFY(!panel->dial_open());
        }
    }

    // The panel's attribute chip pads its name by 8 on both sides; a removable one keeps 2 on the
    // right, where its remove button sits.
    void attribute_chips_take_the_chip_paddings_data() {
        QTest::addColumn<bool>("removable");
        QTest::addColumn<double>("right");
        QTest::newRow("removable") << true << 2.0;
        QTest::newRow("read only") << false << 8.0;
    }
    void attribute_chips_take_the_chip_paddings() {
        QFETCH(bool, removable);
        QFETCH(double, right);
        service->answer_load(task_with(0, "Text."));
        std::vector<std::pair<const char*, sdk::Json>> granted;
        if (removable) granted.emplace_back("tasks_attributes", sdk::Json(true));
        open(project_granting(std::move(granted)));
        QTRY_VERIFY(shown("attribute-ty1"));
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* chip = shown("attribute-ty1");
        QVERIFY(!chip->childItems().isEmpty());
        auto* content = chip->childItems().first();  // the row of the name (and the remove button)
        const double s = ui::scale();
        QCOMPARE(content->x(), 8 * s);
        QCOMPARE(chip->width() - content->x() - content->width(), right * s);
        QCOMPARE(shown("unset-ty1") != nullptr, removable);
    }

    // An empty description seen by one who may edit it: the block, its heading and both buttons
    // show while the shared document loads, the buttons disabled (the document's load would
    // replace what was typed), and they work once it has loaded. Without the right the block is
    // left out.
    void the_description_block_shows_by_the_right_while_the_document_loads() {
        service->answer_load(task_with(0, ""));
        service->set("GET", document_path, Reply::hang());
        open(project_granting({{"tasks_description", sdk::Json(true)}, {"comments_create", sdk::Json(true)}}), true);
        QTRY_VERIFY_WITH_TIMEOUT(panel->shared_description(), 10000);
        QCOMPARE(panel->shared_description()->load_state(), task::LoadState::Loading);
        QVERIFY(panel->description_empty());
        QVERIFY(test_support::wait_for_frame(window.get()));
        QVERIFY(shown("task-description-block"));
        QVERIFY(shown("task-description-heading"));
        auto* edit = shown("task-description-edit");
        auto* zen = shown("task-description-zen");
        QVERIFY(edit);
        QVERIFY(zen);
        QVERIFY(!edit->isEnabled());
        QVERIFY(!zen->isEnabled());
        click_at_centre(zen);
        QTest::qWait(100);
        QVERIFY(!panel->zen());
        QVERIFY(!panel->description_editor()->editable());

        panel->shared_description()->apply_loaded(Json{{"generation", 1}, {"updates", Json::array()}});
        QCOMPARE(panel->shared_description()->load_state(), task::LoadState::Loaded);
        QTRY_VERIFY(edit->isEnabled());
        QVERIFY(zen->isEnabled());
        QVERIFY(panel->description_editor()->editable());
        QVERIFY(test_support::wait_for_frame(window.get()));
        click_at_centre(zen);
        QTRY_VERIFY(panel->zen());
        panel->leave_zen();
        QTRY_VERIFY(!panel->zen());
    }

    void an_empty_description_is_left_out_without_the_right() {
        service->answer_load(task_with(0, ""));
        open(project_granting({{"comments_create", sdk::Json(true)}}), true);
        QVERIFY(panel->description_empty());
        QVERIFY(!shown("task-description-block"));
        QVERIFY(!shown("task-description-edit"));
        QVERIFY(!shown("task-description-zen"));
    }
};

QTEST_MAIN(PanelPartsTest)
#include "panel_parts_test.moc"
