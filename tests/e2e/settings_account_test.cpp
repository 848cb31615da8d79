// The account sections against the local service: a token revoked through its button in the
// window (the other device's token stops working), a month paid from the wallet and a payment
// that goes to the browser, and the profile's photo, name and about text changed and removed.
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include "appearance.h"
#include "i18n.h"
#include "kit/layers.h"
#include "qml_plugins.h"
#include "sdk/api_client.h"
#include "settings/billing_section.h"
#include "settings/profile_section.h"
#include "settings/sessions_section.h"
#include "support/quick.h"
#include "support/service/local_service.h"

using test_support::LocalService;
using test_support::wait_until;

// Drives the sessions, billing and profile sections of the settings against one LocalService that
// initTestCase starts and the three tests share. Each test makes its own section over the shared
// api_, which carries the seeded user's token_. It then acts through the section's methods or, for
// the sessions, through a real click in a window. The sections load and save asynchronously, so
// results are waited for with wait_until. The outcome is then compared with what the service
// itself answers or with what the section shows after its reload.
class SettingsAccountE2e : public QObject {
    Q_OBJECT

    LocalService service_;
    QString token_;
    std::shared_ptr<sdk::ApiClient> api_;

    // Asks the service anew on each call, so it tells what is stored there and not what a
    // ProfileSection holds. Inside wait_until this means a request per poll.
    sdk::Json profile() const { return service_.api("GET", QStringLiteral("/settings/profile"), token_).body; }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(test_support::use_private_config());
        appearance::init();
        i18n::set_current_locale("en");
        QVERIFY2(service_.start(), qPrintable(service_.error()));
        // Both the token and the origin are read after start(), and an empty token ends the run
        // here instead of as puzzling 401 answers in the tests.
        token_ = service_.seeded_token();
        QVERIFY(!token_.isEmpty());
        api_ = sdk::ApiClient::create(service_.origin().toStdString() + "/api/v1");
        api_->set_token(token_.toStdString());
    }

    void a_token_revoked_by_its_button_stops_working();
    void a_month_paid_from_the_wallet_or_in_the_browser();
    void the_profile_photo_name_and_about_text();
};

void SettingsAccountE2e::a_token_revoked_by_its_button_stops_working() {
    // The second device's token is made through the service's control channel, past the client, so
    // the section has to learn of it by loading.
    const auto issued = service_.control("POST", QStringLiteral("/tokens"), {{"name", "CLI on the laptop"}});
    QCOMPARE(issued.status, 200);
    const QString other_token = QString::fromStdString(issued.body["token"].get<std::string>());
    const QString id = QString::number(issued.body["id"].get<std::int64_t>());
    // The 200 here gives the 401 after the click its meaning: the token did work until it was
    // revoked.
    QCOMPARE(service_.api("GET", QStringLiteral("/user/me"), other_token).status, 200);

    settings::SessionsSection section(api_);
    QQmlEngine engine;
    qml_plugins::prepare(engine);
    auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 760, 700, R"(
    id: window
    required property SessionsSection section
    Kit.WindowRoot { anchors.fill: parent; SessionsSectionView { x: 24; y: 24; width: parent.width - 48; section: window.section } })",
                                            {{QStringLiteral("section"), QVariant::fromValue(&section)}});
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Buttons are named after the token's id, so an id of 7 gives "revoke-7" and no other row can
    // be hit.
    const QString button = "revoke-" + id;
    QVERIFY(wait_until([&] {
        auto* item = test_support::find_item(window->contentItem(), button);
        return item && item->isVisible();
    }, 10000));
    // The click point is worked out from the item's geometry, so a frame is awaited to have the
    // row laid out where it will be clicked.
    QVERIFY(test_support::wait_for_frame(window.get()));
    auto* item = test_support::find_item(window->contentItem(), button);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier,
                      item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    // The row leaves with the reload; the other device is signed out, this one is not.
    QVERIFY(wait_until([&] { return test_support::find_item(window->contentItem(), button) == nullptr; }, 10000));
    // The pair of answers shows that the revocation hit one token: 401 for the other device, 200
    // for the token this client uses.
    QCOMPARE(service_.api("GET", QStringLiteral("/user/me"), other_token).status, 401);
    QCOMPARE(service_.api("GET", QStringLiteral("/user/me"), token_).status, 200);
    QVERIFY(std::any_of(section.row_records().begin(), section.row_records().end(),
                        [](const auto& row) { return row.is_current; }));
    QCOMPARE(kit::Toasts::instance().rowCount(), 0);
    // The view is bound to the section and was made by the engine, so the window has to go first.
    // The reverse order of the declarations would give the same at the end of the scope.
    window.reset();
}

void SettingsAccountE2e::a_month_paid_from_the_wallet_or_in_the_browser() {
    settings::BillingSection section(api_);
    QStringList opens;
    // Stands in for the browser: addresses are collected in opens and nothing is launched on the
    // machine running the test.
    section.set_opener([&](const QUrl& url) {
        opens << url.toString();
        return true;
    });
    // Nothing asked for a load, so the section starts it when constructed. billing() is read
    // further down on the strength of this wait.
    QVERIFY(wait_until([&] { return section.load_state().ready(); }, 10000));
    QVERIFY(section.can_pay());
    QVERIFY(section.pay_label().startsWith(QStringLiteral("Pay for a month \u2014 ")));
    // Nothing in the wallet: the payment page goes to the browser.
    section.pay();
    QVERIFY(wait_until([&] { return !section.paying(); }, 10000));
    QCOMPARE(opens.size(), 1);
    QVERIFY(opens[0].startsWith(service_.origin() + "/pay/"));
    QCOMPARE(section.notice(), QString::fromStdString(i18n::translate("billing.pay_in_browser")));

    // A wallet that covers a month: paid at once, and the reload shows the subscription.
    const std::int64_t total = section.billing()->price.total;
    QCOMPARE(service_.control("POST", QStringLiteral("/billing/top-up"), {{"amount", total + 5000}, {"note", "Card"}}).status, 200);
    // The top-up went straight to the service, so the section knows of it only after a reload.
    section.refresh();
    QVERIFY(wait_until([&] { return section.billing()->can_pay_from_wallet; }, 10000));
    QVERIFY(section.pay_label().startsWith(QStringLiteral("Pay for a month from the wallet")));
    section.pay();
    QVERIFY(wait_until([&] { return section.billing()->subscription.has_value(); }, 10000));
    QCOMPARE(section.notice(), QString::fromStdString(i18n::translate("billing.paid")));
    QCOMPARE(section.status(), int(billing::Status::Active));
    QCOMPARE(section.billing()->balance, std::int64_t(5000));
    // Newest first: the payment is entry 0 and the top-up entry 1, whose line begins with the note
    // "Card" given above.
    QCOMPARE(section.entry_records().size(), 2u);
    QCOMPARE(section.entry_records()[0].title, std::string("A month of the subscription"));
    QCOMPARE(section.entry_records()[1].sub_line.substr(0, 4), std::string("Card"));
    // Still the one address from the first payment, so the wallet payment opened no page.
    QCOMPARE(opens.size(), 1);
}

void SettingsAccountE2e::the_profile_photo_name_and_about_text() {
    settings::ProfileSection section(api_);
    QVERIFY(wait_until([&] { return section.load_state().ready(); }, 10000));
    QVERIFY(section.avatar_url().isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("me.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(test_support::png_bytes(Qt::blue, 32));
    // Closing flushes QFile's buffer. Without it the section could read a short or empty picture.
    file.close();
    section.change_photo(QUrl::fromLocalFile(path));
    QVERIFY(wait_until([&] { return !section.avatar_url().isEmpty(); }, 15000));
    QVERIFY(section.avatar_url().startsWith(service_.origin()));
    QCOMPARE(QString::fromStdString(profile()["profile"]["avatar_url"].get<std::string>()), section.avatar_url());

    section.remove_photo();
    QVERIFY(wait_until([&] { return section.avatar_url().isEmpty(); }, 10000));
    QVERIFY(profile()["profile"]["avatar_url"].is_null());

    // An about text emptied is cleared on the service.
    section.set_name(QStringLiteral("  Dana A. Avery "));
    section.set_bio(QStringLiteral("Runs the boards."));
    section.save_profile();
    QVERIFY(wait_until([&] { return profile()["profile"]["bio"] == "Runs the boards."; }, 10000));
    // Checked without a wait, because the name has to arrive in the same save as the about text.
    QVERIFY(profile()["profile"]["display_name"] == "Dana A. Avery");
    section.set_bio(QStringLiteral("  "));
    section.save_profile();
    QVERIFY(wait_until([&] { return profile()["profile"]["bio"].is_null(); }, 10000));
    // A separate wait, as the service can have stored the change before the section has taken in
    // the answer.
    QVERIFY(wait_until([&] { return section.bio().isEmpty() && section.name() == "Dana A. Avery"; }, 10000));
}

// Qt Test runs initTestCase first and then the slots in the order they are declared, all on one
// object and so on one service.
QTEST_MAIN(SettingsAccountE2e)
#include "settings_account_test.moc"
