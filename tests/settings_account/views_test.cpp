// The account sections' views in a window, found by objectName, against the scripted server:
// the sessions' "revoke-{id}" buttons, the profile's swatches, preview, inputs and buttons, the
// billing's pay button and notice; and pictures of each in light and dark at 100 and 150 %.
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>

#include "appearance.h"
#include "i18n.h"
#include "kit/theme.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "settings/billing_section.h"
#include "settings/profile_section.h"
#include "settings/sessions_section.h"
#include "task/list_rows.h"
#include "support/http_server.h"
#include "support/quick.h"
#include "support/shots.h"

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::HttpServer;
using test_support::Reply;

namespace {

QByteArray api(const char* path) { return QByteArray("/api/v1") + path; }
QByteArray dump(const json& value) { return QByteArray::fromStdString(value.dump()); }

struct Answers {
    std::mutex lock;
    std::map<std::pair<QByteArray, QByteArray>, Reply> by_route;
    void set(const QByteArray& method, const QByteArray& path, Reply reply) {
        std::lock_guard guard(lock);
        by_route[{method, path}] = std::move(reply);
    }
};

}  // namespace

class ViewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HttpServer> server;
    std::shared_ptr<Answers> answers;
    std::shared_ptr<sdk::ApiClient> client;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QObject> held;  // the section shown; it outlives its window

    QQuickItem* find(const QString& name) { return test_support::find_item(window->contentItem(), name); }
    bool shown(const QString& name) {
        auto* item = find(name);
        return item && item->isVisible();
    }
    void click(const QString& name) {
        QVERIFY(test_support::wait_for_frame(window.get()));
        auto* item = find(name);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    }
    void show(const char* type, const char* view, QObject* section) {
        engine = std::make_unique<QQmlEngine>();
        qml_plugins::prepare(*engine);
        // The view in a scrolling page of the window, as the settings page holds it.
        QByteArray body = R"(
    id: window
    required property TYPE section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            objectName: "page-scroll"
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: shown.height
            VIEW { id: shown; width: parent.width; section: window.section }
        }
    })";
        body.replace("TYPE", type).replace("VIEW", view);
        window = test_support::make_window(*engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 760, 900, body,
                                           {{QStringLiteral("section"), QVariant::fromValue(section)}});
        QVERIFY(window);
        window->show();
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    int count(const QByteArray& method, const QByteArray& path) const { return server->count(method, path); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        i18n::set_current_locale("en");
    }

    void init() {
        server = std::make_unique<HttpServer>();
        answers = std::make_shared<Answers>();
        server->set_handler([answers = answers](const test_support::RecordedRequest& request) {
            std::lock_guard guard(answers->lock);
            const auto found = answers->by_route.find({request.method, request.path});
            return found == answers->by_route.end() ? Reply::json(404, R"({"message":"No such path."})")
                                                    : found->second;
        });
        client = sdk::ApiClient::create(server->origin_std() + "/api/v1");
        const auto toasts = kit::Toasts::instance().records();
        for (const auto& toast : toasts) kit::Toasts::instance().dismiss(toast.id);
    }

    void cleanup() {
        window.reset();
        engine.reset();
        held.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void sessions_revoke_by_button();
    void profile_swatches_preview_and_changes();
    void billing_pay_and_notice();
    void wallet_rows_made_as_the_page_scrolls();
};

// The tests, outside the class: moc stops reading this file at their JSON fixtures.
void ViewsTest::sessions_revoke_by_button() {
    // The first load never answers: the skeleton stays until a second load brings the list.
    answers->set("GET", api("/settings/tokens"), Reply::hang());
    const QByteArray tokens = dump({{"tokens",
        {{{"id", 7}, {"name", "Vuro Desktop"}, {"is_current", true}, {"created_at", "2025-03-04T10:00:00Z"}},
         {{"id", 9007199254740993}, {"name", "CLI on the build server"}, {"is_current", false},
          {"created_at", "2025-03-04T10:00:00Z"}, {"last_used_at", "2025-03-05T10:00:00Z"}}}}});
    answers->set("DELETE", api("/settings/tokens/9007199254740993"), Reply::empty(204));
    auto& section = *new settings::SessionsSection(client);
    held.reset(&section);
    show("SessionsSection", "SessionsSectionView", &section);
    QTRY_COMPARE(count("GET", api("/settings/tokens")), 1);
    QVERIFY(test_support::wait_for_frame(window.get()));
    QVERIFY(shown("sessions-loading"));
    QVERIFY(!shown("sessions-empty"));
    answers->set("GET", api("/settings/tokens"), Reply::json(200, tokens));
    section.load();
    QTRY_VERIFY(shown("revoke-9007199254740993"));
    QVERIFY(!shown("sessions-loading"));
    QVERIFY(shown("this-device-7"));
    QVERIFY(!shown("revoke-7"));  // this app's own token cannot be revoked here
    QVERIFY(!shown("this-device-9007199254740993"));
    QVERIFY(test_support::shoot_themes(window.get(), "settings-sessions"));
    click("revoke-9007199254740993");
    QTRY_COMPARE(count("DELETE", api("/settings/tokens/9007199254740993")), 1);
    QTRY_COMPARE(count("GET", api("/settings/tokens")), 3);
    answers->set("GET", api("/settings/tokens"), Reply::json(200, R"({"tokens":[]})"));
    section.load();
    QTRY_VERIFY(shown("sessions-empty"));
    QVERIFY(!shown("revoke-9007199254740993"));
}

void ViewsTest::profile_swatches_preview_and_changes() {
    json profile{{"profile", {{"email", "dana@example.test"}, {"display_name", "Dana Avery"}, {"username", "dana"},
                              {"bio", nullptr}, {"color", "#12a594"}}},
                 {"pending_changes", {{{"type", "username"}, {"value", "dana.b"}}}},
                 {"email_confirmation", false},
                 {"has_password", true},
                 {"colors", {"#6e56cf", "#e5484d", "#12a594", "#f76b15", "teal"}}};
    answers->set("GET", api("/settings/profile"), Reply::json(200, dump(profile)));
    answers->set("PATCH", api("/settings/profile"), Reply::json(200, dump(profile)));
    answers->set("PUT", api("/settings/username"), Reply::json(200, R"({"status":"change-confirmation-sent"})"));
    auto& section = *new settings::ProfileSection(client);
    held.reset(&section);
    show("ProfileSection", "ProfileSectionView", &section);
    QTRY_VERIFY(shown("save-profile"));
    QVERIFY(!shown("photo-remove"));  // no picture yet
    QVERIFY(shown("current-password"));
    QVERIFY(shown("cancel-username"));
    // The stored colour's swatch carries the ring; the others none.
    const auto ring_alpha = [&](const char* name) {
        auto* swatch = find(QString::fromLatin1(name));
        return swatch ? swatch->property("border").value<QObject*>()->property("color").value<QColor>().alpha() : -1;
    };
    QVERIFY(ring_alpha("color-2") > 0);
    QCOMPARE(ring_alpha("color-0"), 0);
    // The ring is the theme's foreground; a colour that does not read as one shows the primary.
    const auto& theme = kit::Theme::instance();
    QCOMPARE(find("color-2")->property("border").value<QObject*>()->property("color").value<QColor>().rgba(),
             theme.color("foreground").rgba());
    QCOMPARE(find("color-4")->property("color").value<QColor>().rgba(), theme.color("primary.background").rgba());
    QCOMPARE(find("color-0")->property("color").value<QColor>().rgba(), QColor("#6e56cf").rgba());
    // The pending change is drawn by the shared row: its notice and its cancel button.
    QVERIFY(shown("pending-username"));
    QCOMPARE(find("pending-username")->property("change").value<list_rows::PendingChangeRow>(),
             list_rows::pending_change_row("username", "dana.b"));
    QVERIFY(test_support::shoot_themes(window.get(), "settings-profile"));
    // Typing a name changes the preview's initials at once.
    click("profile-name");
    QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
    test_support::type_text(window.get(), QStringLiteral("ann lee smith"));
    QTRY_COMPARE(section.initials(), QStringLiteral("AL"));
    click("color-0");
    QCOMPARE(section.color_index(), 0);
    QTRY_VERIFY(ring_alpha("color-0") > 0);
    QCOMPARE(ring_alpha("color-2"), 0);
    click("save-profile");
    QTRY_COMPARE(count("PATCH", api("/settings/profile")), 1);
    const auto requests = server->requests();
    const auto patch = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.method == "PATCH"; });
    QCOMPARE(patch->body, QByteArray(R"({"display_name":"ann lee smith","bio":"","color":"#6e56cf"})"));
    // The reload puts the stored name back into the input.
    QTRY_COMPARE(find("profile-name")->property("text").toString(), QStringLiteral("Dana Avery"));
    click("current-password");
    test_support::type_text(window.get(), QStringLiteral("pw"));
    click("change-username");
    QTRY_COMPARE(count("PUT", api("/settings/username")), 1);
    QTRY_COMPARE(find("current-password")->property("text").toString(), QString());
    // The pending row's button cancels that change.
    answers->set("DELETE", api("/settings/pending/username"), Reply::empty(204));
    click("cancel-username");
    QTRY_COMPARE(count("DELETE", api("/settings/pending/username")), 1);
}

void ViewsTest::billing_pay_and_notice() {
    json billing{{"price", {{"seats", 4}, {"base", 90000}, {"member", 30000}, {"total", 180000}, {"currency", "RUB"}}},
                 {"can_pay", true}, {"can_pay_from_wallet", false},
                 {"subscription", {{"paid_until", "2026-03-01T00:00:00Z"}, {"seats", 4}, {"active", true}}},
                 {"balance", 50000},
                 {"entries", {{{"id", "w2"}, {"kind", "subscription_charge"}, {"amount", -120000}, {"balance_after", 0},
                               {"covers_until", "2026-03-01T00:00:00Z"}, {"created_at", "2026-02-01T09:00:00Z"}},
                              {{"id", "w1"}, {"kind", "top_up"}, {"amount", 170000}, {"balance_after", 170000},
                               {"note", "Card"}, {"created_at", "2026-01-31T09:00:00Z"}},
                              {{"id", "w0"}, {"kind", "gifted_access"}, {"amount", 0}, {"balance_after", 0}}}}};
    answers->set("GET", api("/settings/billing"), Reply::json(200, dump(billing)));
    answers->set("POST", api("/settings/billing/checkout"),
                 Reply::json(200, R"({"id":"p1","status":"created","price":180000,"amount":130000,"currency":"RUB","seats":4,"pay_url":"https://pay.example.test/p1"})").after(300ms));
    auto& section = *new settings::BillingSection(client);
    held.reset(&section);
    QStringList opens;
    section.set_opener([&](const QUrl& url) {
        opens << url.toString();
        return true;
    });
    show("BillingSection", "BillingSectionView", &section);
    QTRY_VERIFY(shown("billing-pay"));
    QVERIFY(!shown("billing-loading"));
    QVERIFY(!shown("billing-notice"));
    QCOMPARE(shown("billing-offer"), !billing::public_offer_url().empty());
    QVERIFY(shown("billing-entry-amount-w1"));
    QVERIFY(!shown("billing-entry-amount-w0"));
    QVERIFY(test_support::shoot_themes(window.get(), "settings-billing"));
    click("billing-pay");
    QTRY_VERIFY(!find("billing-pay")->isEnabled());
    click("billing-pay");  // disabled while paying
    QTRY_VERIFY(shown("billing-notice"));
    QCOMPARE(count("POST", api("/settings/billing/checkout")), 1);
    QCOMPARE(opens, QStringList{"https://pay.example.test/p1"});
    click("billing-refresh");
    QTRY_VERIFY(!shown("billing-notice"));
    QTRY_COMPARE(count("GET", api("/settings/billing")), 2);
}

// A long wallet in the scrolling page: only the rows near the view are made, and wherever the
// page stands they sit one under the other in the wallet's order, covering the visible part of
// the list, which is as high as all its rows together. Rows of every shape: with and without
// the date line, with a note long enough to wrap, with and without an amount.
void ViewsTest::wallet_rows_made_as_the_page_scrolls() {
    json entries = json::array();
    for (int i = 0; i < 300; ++i) {
        json entry{{"id", "w" + std::to_string(i)}, {"kind", i % 2 ? "top_up" : "subscription_charge"},
                   {"amount", i % 4 == 0 ? 0 : 1000 + i}, {"balance_after", i}};
        if (i % 5) entry["created_at"] = "2026-01-31T09:00:00Z";
        if (i % 7 == 0) {
            std::string note;
            for (int word = 0; word < 40; ++word) note += "note" + std::to_string(word) + " ";
            entry["note"] = note;
        }
        entries.push_back(entry);
    }
    json billing{{"price", {{"seats", 4}, {"base", 90000}, {"member", 30000}, {"total", 180000}, {"currency", "RUB"}}},
                 {"can_pay", false}, {"can_pay_from_wallet", false}, {"subscription", nullptr},
                 {"balance", 0}, {"entries", entries}};
    answers->set("GET", api("/settings/billing"), Reply::json(200, dump(billing)));
    auto& section = *new settings::BillingSection(client);
    held.reset(&section);
    show("BillingSection", "BillingSectionView", &section);
    QTRY_VERIFY(shown("billing-entry-w0"));
    QCOMPARE(int(section.entry_records().size()), 300);
    QVERIFY(!find("billing-entry-w299"));

    auto* page = find("page-scroll");
    auto* list = find("billing-entries");
    QVERIFY(page && list);
    std::map<QString, int> order;
    for (const auto& row : section.entry_records()) order.emplace("billing-entry-" + QString::fromStdString(row.key), int(order.size()));
    std::map<int, qreal> heights;  // by the row's place in the wallet
    // The made rows as the list lays them out: each right under the one before, in order, and
    // together covering the part of the list the page shows.
    const auto check_rows = [&] {
        std::vector<std::pair<qreal, QQuickItem*>> rows;
        const std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
            for (auto* child : item->childItems()) {
                if (order.count(child->objectName()) && child->isVisible())
                    rows.emplace_back(child->mapToItem(list, QPointF()).y(), child);
                else
                    collect(child);
            }
        };
        collect(list);
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QVERIFY(!rows.empty());
        const qreal top = page->property("contentY").toReal() -
                          list->mapToItem(page->property("contentItem").value<QQuickItem*>(), QPointF()).y();
        const qreal shown_top = std::clamp(top, 0.0, list->height());
        const qreal shown_bottom = std::clamp(top + page->height(), 0.0, list->height());
        QVERIFY2(rows.front().first <= shown_top + 0.5, qPrintable(QString::number(rows.front().first)));
        QVERIFY2(rows.back().first + rows.back().second->height() >= shown_bottom - 0.5,
                 qPrintable(QStringLiteral("rows end at %1, the list is shown to %2 of %3")
                                .arg(rows.back().first + rows.back().second->height())
                                .arg(shown_bottom)
                                .arg(list->height())));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int at = order.at(rows[i].second->objectName());
            heights[at] = rows[i].second->height();
            if (i == 0) continue;
            QCOMPARE(at, order.at(rows[i - 1].second->objectName()) + 1);
            QCOMPARE(rows[i].first, rows[i - 1].first + rows[i - 1].second->height());
        }
        // The first row starts the list and the last ends it.
        if (order.at(rows.front().second->objectName()) == 0) QCOMPARE(rows.front().first, 0.0);
        if (order.at(rows.back().second->objectName()) == int(order.size()) - 1)
            QCOMPARE(rows.back().first + rows.back().second->height(), list->height());
    };
    QVERIFY(test_support::wait_for_frame(window.get()));
    check_rows();
    // Down a screen at a time to the end, then back to the top.
    for (int step = 0; step < 200; ++step) {
        const qreal bottom = page->property("contentHeight").toReal() - page->height();
        const qreal y = page->property("contentY").toReal();
        if (y >= bottom) break;
        page->setProperty("contentY", std::min(bottom, y + page->height() * 0.9));
        QVERIFY(test_support::wait_for_frame(window.get()));
        check_rows();
        if (QTest::currentTestFailed()) return;
    }
    QVERIFY(shown("billing-entry-w299"));
    QCOMPARE(int(heights.size()), 300);  // every row was seen on the way down
    // The wrapped notes make their rows higher than the rest.
    QVERIFY(heights.at(7) > heights.at(1));
    page->setProperty("contentY", 0);
    QVERIFY(test_support::wait_for_frame(window.get()));
    check_rows();
    QVERIFY(shown("billing-entry-w0"));
}

QTEST_MAIN(ViewsTest)
#include "views_test.moc"
