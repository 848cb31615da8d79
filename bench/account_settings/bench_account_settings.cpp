// The account sections with a large account, under the software renderer: 50 tokens, a wallet
// of 1,000 entries, a profile with pending changes. For each section, the time from the moment
// its answer is decoded and applied to the first frame that shows it (the goal is under 50 ms);
// then the billing section scrolled through its wallet, 120 px a step, each step's time to its
// frame (the goal is under 8 ms). The AI connections are another section's.
// Run under Xvfb (bash scripts/test-env.sh build/bench/account_settings/bench_account_settings).

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "appearance.h"
#include "i18n.h"
#include "qml_plugins.h"
#include "sdk/api/settings.h"
#include "sdk/api_client.h"
#include "settings/billing_section.h"
#include "settings/profile_section.h"
#include "settings/sessions_section.h"
#include "support/http_server.h"
#include "support/quick.h"

using nlohmann::json;
using test_support::Reply;

namespace {

template <class Done>
bool run_until_frame(QQuickWindow* window, Done done, int timeout_ms = 10000) {
    if (done()) return true;
    QEventLoop loop;
    const auto swapped = QObject::connect(window, &QQuickWindow::frameSwapped, &loop, [&] {
        if (done()) loop.quit();
    }, Qt::QueuedConnection);
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(swapped);
    return done();
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

std::string at(int seconds) { return sdk::Instant::from_unix(1'700'000'000 + seconds).to_rfc3339(); }

QByteArray tokens_answer() {
    json tokens = json::array();
    for (int i = 0; i < 50; ++i) {
        tokens.push_back({{"id", i + 1}, {"name", "Device " + std::to_string(i)}, {"is_current", i == 0},
                          {"created_at", at(i * 86400)}, {"last_used_at", at(i * 86400 + 3600)}});
    }
    return QByteArray::fromStdString(json{{"tokens", tokens}}.dump());
}

QByteArray billing_answer() {
    static const char* kinds[] = {"top_up", "gift", "subscription_charge", "gifted_access", "refund", "chargeback"};
    json entries = json::array();
    std::int64_t balance = 0;
    for (int i = 0; i < 1000; ++i) {
        const std::int64_t amount = i % 3 == 2 ? -120000 : (i % 6 == 3 ? 0 : 50000 + i);
        balance += amount;
        json entry{{"id", "w" + std::to_string(i)}, {"kind", kinds[i % 6]}, {"amount", amount}, {"balance_after", balance},
                   {"created_at", at(i * 3600)}};
        if (i % 3 == 2) entry["covers_until"] = at(i * 3600 + 30 * 86400);
        if (i % 4 == 0) entry["note"] = "Payment " + std::to_string(i);
        entries.push_back(entry);
    }
    return QByteArray::fromStdString(
        json{{"price", {{"seats", 12}, {"base", 90000}, {"member", 30000}, {"total", 420000}, {"currency", "RUB"}}},
             {"can_pay", true}, {"can_pay_from_wallet", false},
             {"subscription", {{"paid_until", at(40 * 86400)}, {"seats", 12}, {"active", true}}},
             {"balance", balance}, {"entries", entries}, {"payment", nullptr}}
            .dump());
}

QByteArray profile_answer() {
    return QByteArray::fromStdString(
        json{{"profile", {{"email", "dana@example.test"}, {"display_name", "Dana Avery"}, {"username", "dana"},
                          {"bio", "Runs the boards."}, {"color", "#12a594"}}},
             {"pending_changes", {{{"type", "email"}, {"value", "new@example.test"}}, {{"type", "password"}}}},
             {"email_confirmation", true}, {"has_password", true},
             {"colors", {"#6e56cf", "#e5484d", "#12a594", "#f76b15", "#3e63dd", "#8e4ec6", "#d6409f", "#30a46c"}}}
            .dump());
}

// The section in a scrolling page of a window, as the settings page holds it.
std::unique_ptr<QQuickWindow> show(QQmlEngine& engine, const char* type, const char* view, QObject* section) {
    QByteArray body = R"(
    id: window
    required property TYPE section
    Flickable {
        objectName: "page-scroll"
        clip: true
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: shown.height
        VIEW { id: shown; width: parent.width; section: window.section }
    })";
    body.replace("TYPE", type).replace("VIEW", view);
    auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 800, 900, body,
                                            {{QStringLiteral("section"), QVariant::fromValue(section)}});
    if (window) window->show();
    return window;
}

// Shows the section before its answer, then hands it the decoded answer and measures from
// there to the first frame that shows it. Negative when it did not show.
template <class Section, class Answer, class Apply>
double first_frame(QQmlEngine& engine, const char* type, const char* view, Answer answer, Apply apply,
                   std::unique_ptr<Section>& kept, std::unique_ptr<QQuickWindow>& window) {
    kept = std::make_unique<Section>(nullptr);  // no client: the answer is handed in below
    window = show(engine, type, view, kept.get());
    if (!window || !QTest::qWaitForWindowExposed(window.get()) || !test_support::wait_for_frame(window.get())) return -1;
    QElapsedTimer clock;
    clock.start();
    qint64 swapped = -1;
    const auto connection = QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] {
        if (swapped < 0) swapped = clock.nsecsElapsed();
    }, Qt::DirectConnection);
    const qint64 start = clock.nsecsElapsed();
    ((*kept).*apply)(std::move(answer));
    if (!run_until_frame(window.get(), [&] { return swapped >= 0; })) return -1;
    QObject::disconnect(connection);
    return double(swapped - start) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    test_support::use_private_config();
    appearance::init();
    appearance::set_theme("light");
    i18n::set_current_locale("en");
    QQmlEngine engine;
    qml_plugins::prepare(engine);

    test_support::HttpServer server;
    const QByteArray tokens = tokens_answer(), billing = billing_answer(), profile = profile_answer();
    server.set_handler([tokens, billing, profile](const test_support::RecordedRequest& request) {
        if (request.path == "/api/v1/settings/tokens") return Reply::json(200, tokens);
        if (request.path == "/api/v1/settings/billing") return Reply::json(200, billing);
        if (request.path == "/api/v1/settings/profile") return Reply::json(200, profile);
        return Reply::json(404, "{}");
    });
    const auto api = sdk::ApiClient::create(server.origin_std() + "/api/v1");

    // The answers as the sections get them: fetched and decoded before the clock starts.
    auto tokens_result = test_support::await_value(sdk::settings::list_tokens(api));
    auto profile_result = test_support::await_value(sdk::settings::profile_show(api));
    auto billing_result = test_support::await_value(sdk::settings::billing_show(api, std::nullopt));
    if (!tokens_result || !profile_result || !billing_result) return 1;

    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<settings::SessionsSection> sessions;
    // The first section shown in the process also pays for the engine's first use of the kit's
    // components (type loading, glyph caches), which the program has paid long before its settings
    // open: that run is printed apart as "cold", and the sessions are measured again.
    auto cold_tokens = *tokens_result;
    const double cold_ms = first_frame(engine, "SessionsSection", "SessionsSectionView", std::move(cold_tokens),
                                       &settings::SessionsSection::apply_load, sessions, window);
    window.reset();
    sessions.reset();
    const double sessions_ms = first_frame(engine, "SessionsSection", "SessionsSectionView", std::move(tokens_result),
                                           &settings::SessionsSection::apply_load, sessions, window);
    window.reset();
    std::unique_ptr<settings::ProfileSection> profile_section;
    const double profile_ms = first_frame(engine, "ProfileSection", "ProfileSectionView", std::move(profile_result),
                                          &settings::ProfileSection::apply_loaded, profile_section, window);
    window.reset();
    std::unique_ptr<settings::BillingSection> billing_section;
    const double billing_ms = first_frame(engine, "BillingSection", "BillingSectionView", std::move(billing_result),
                                          &settings::BillingSection::apply_billing, billing_section, window);
    if (sessions_ms < 0 || profile_ms < 0 || billing_ms < 0) {
        std::fprintf(stderr, "a section did not show: %.2f %.2f %.2f\n", sessions_ms, profile_ms, billing_ms);
        return 1;
    }

    auto* scroll = test_support::find_item(window->contentItem(), QStringLiteral("page-scroll"));
    if (!scroll) return 1;
    test_support::wait_for_frame(window.get());
    QElapsedTimer clock;
    clock.start();
    // Each step's frame work: from the frame's start on the UI thread to its swap (the wait for
    // the next frame tick is not work).
    std::vector<double> frames;
    double y = 0;
    for (int step = 0; step < 5000; ++step) {
        const double bottom = scroll->property("contentHeight").toDouble() - scroll->height();
        if (y >= bottom) break;
        y = std::min(bottom, y + 120);
        qint64 began = -1, swapped = -1;
        const auto begin = QObject::connect(window.get(), &QQuickWindow::afterAnimating, window.get(), [&] {
            if (began < 0) began = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        const auto swap = QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] {
            if (began >= 0 && swapped < 0) swapped = clock.nsecsElapsed();
        }, Qt::DirectConnection);
        scroll->setProperty("contentY", y);
        if (!run_until_frame(window.get(), [&] { return swapped >= 0; }, 5000)) break;
        QObject::disconnect(begin);
        QObject::disconnect(swap);
        frames.push_back(double(swapped - began) / 1e6);
    }
    if (frames.empty()) return 1;
    QFile load_average(QStringLiteral("/proc/loadavg"));
    if (load_average.open(QIODevice::ReadOnly)) std::printf("load average  %s", load_average.readLine().constData());
    std::printf("first section shown in the process (cold): sessions %.2f ms\n", cold_ms);
    std::printf("first frame after the answer: sessions (50 tokens) %.2f ms, profile %.2f ms, billing (1,000 entries) %.2f ms\n",
                sessions_ms, profile_ms, billing_ms);
    std::printf("wallet scroll, each frame's work: median %.2f ms, p95 %.2f ms, max %.2f ms (%zu steps)\n", percentile(frames, 0.5),
                percentile(frames, 0.95), percentile(frames, 1.0), frames.size());
    window.reset();  // before the sections it shows
    return 0;
}
