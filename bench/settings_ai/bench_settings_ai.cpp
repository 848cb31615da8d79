// The AI connections page with an answer of 30 connections over the 11 providers. Prints the
// time from the decoded answer to the first complete frame of the page (the cards, the rows and
// their texts), wall and processor time of the UI thread. Run it under scripts/test-env.sh.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <vector>

#include "appearance.h"
#include "i18n.h"
#include "qml_plugins.h"
#include "sdk/models/ai_connections.h"
#include "sdk/record_table.h"
#include "settings/ai_connections_section.h"
#include "tests/support/quick.h"
#include "../shell/frames.h"

namespace {

using bench_frames::elapsed_ms;
using bench_frames::figures;

// Measures how long the page takes to show a full answer, nine times over. One answer is built and
// decoded up front; each run then opens the empty page in a fresh window, waits until it has
// drawn, hands a copy of the answer to the section and pumps events until the next swap. The item
// tree is then searched for the rows, so a frame that came too early ends the program instead of
// giving a flattering time. Wall and processor times are summed up after the last run.
constexpr int connection_count = 30;

// Varies the fields by remainders of the index so that the rows differ. Connection 4 has status
// "rate_limited" (4 % 6) and a retry time; connection 7 has no status because 7 % 7 is 0, although
// 7 % 6 would pick "invalid_credential". With 30 connections over 11 providers, the first eight
// get three each and the last three get two.
sdk::SettingsAiIndexResult make_answer() {
    static const char* providers[] = {"anthropic", "openai", "mimo", "google", "sourcecraft", "deepseek",
                                      "qwen", "kimi", "glm", "grok", "ollama"};
    static const char* statuses[] = {"ready", "invalid_credential", "no_credit", "misconfigured", "rate_limited", "unavailable"};
    nlohmann::json provider_list = nlohmann::json::array();
    for (const char* p : providers)
        provider_list.push_back({{"value", p}, {"label", std::string(p) + " label"}, {"kinds", {"api_key", "subscription"}},
                                 {"default_base_url", nullptr}, {"requires_base_url", false}});
    nlohmann::json connections = nlohmann::json::array();
    for (int i = 0; i < connection_count; ++i) {
        connections.push_back({{"id", "connection-" + std::to_string(i)},
                               {"name", i % 3 == 0 ? nlohmann::json(nullptr) : nlohmann::json("Key " + std::to_string(i))},
                               {"provider", providers[i % 11]},
                               {"provider_label", "Label"},
                               {"kind", i % 4 == 0 ? "subscription" : "api_key"},
                               {"hint", "sk-…" + std::to_string(1000 + i)},
                               {"base_url", i % 5 == 0 ? nlohmann::json("https://gateway.example.com/v1") : nlohmann::json(nullptr)},
                               {"allows_custom_model", false},
                               {"supports_effort", true},
                               {"status", i % 7 == 0 ? nlohmann::json(nullptr) : nlohmann::json(statuses[i % 6])},
                               {"checked_at", i % 2 ? nlohmann::json("2026-02-28T10:00:00Z") : nlohmann::json(nullptr)},
                               {"retry_at", i % 6 == 4 ? nlohmann::json("2026-03-01T13:30:00Z") : nlohmann::json(nullptr)},
                               {"models", nlohmann::json::array()},
                               {"agents_count", i % 4},
                               {"created_at", "2026-01-01T00:00:00Z"}});
    }
    auto decoded = sdk::decode<sdk::SettingsAiIndexResult>(nlohmann::json{{"connections", connections}, {"providers", provider_list}});
    if (!decoded) {
        std::fprintf(stderr, "the answer did not decode\n");
        std::exit(1);
    }
    // value() gives a reference into the local result, so without the move the whole answer would
    // be copied.
    return std::move(decoded.value());
}

}  // namespace

int main(int argc, char** argv) {
    bench_frames::use_timed_frames();
    QGuiApplication app(argc, argv);
    test_support::use_private_config();
    appearance::init();
    i18n::set_current_locale("en");
    const sdk::SettingsAiIndexResult answer = make_answer();

    std::vector<double> frame_ms;
    std::vector<double> frame_cpu_ms;
    int rows = 0;
    // Section, engine and window are new in each run, so no delegates are left over from the one
    // before. They are destroyed in reverse order: the window goes before the engine and the
    // section it reads.
    for (int run = 0; run < 9; ++run) {
        settings::AiConnectionsSection section(nullptr);  // no client: nothing is loaded from a server
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 900, 1000, R"(
    id: window
    required property AiConnectionsSection section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: page.height
            AiConnectionsSectionView { id: page; width: parent.width; section: window.section }
        }
    })",
                                                {{QStringLiteral("section"), QVariant::fromValue(&section)}});
        if (!window) return 1;
        window->show();
        // Showing the window and drawing the empty page are finished here, before the clock
        // starts.
        if (!QTest::qWaitForWindowExposed(window.get()) || !test_support::wait_for_frame(window.get())) return 1;
        bool swapped = false;
        // The window as context object makes the lambda run on the window's thread even when a
        // render thread emits the signal, so a plain bool is enough.
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { swapped = true; });

        // The section takes its answer by move, so each run needs its own copy, made outside the
        // measured time.
        auto decoded = answer;
        const double cpu_start = bench_frames::thread_cpu_ms();
        QElapsedTimer timer;
        timer.start();
        section.apply(std::move(decoded));
        if (qEnvironmentVariableIsSet("AI_PARTS")) std::printf("model and delegates %.2f ms\n", elapsed_ms(timer));
        // Asks for a frame explicitly, so the loop below does not depend on the apply having
        // scheduled one.
        window->update();
        while (!swapped) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            // Gives up after five seconds without a swap, so a window that stops drawing cannot
            // keep the loop going forever.
            if (timer.elapsed() > 5000) {
                std::fprintf(stderr, "no frame came\n");
                return 1;
            }
        }
        frame_ms.push_back(elapsed_ms(timer));
        frame_cpu_ms.push_back(bench_frames::thread_cpu_ms() - cpu_start);
        rows = 0;
        // A std::function because the lambda has to call itself by name. It follows the visual
        // children and counts rows by object name, including those scrolled out of view.
        std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
            if (item->objectName().startsWith(QStringLiteral("ai-row-title-"))) ++rows;
            for (QQuickItem* child : item->childItems()) count(child);
        };
        count(window->contentItem());
        // A time counts only if all 30 rows exist; a partly filled page ends the program with code
        // 1.
        if (rows != connection_count) {
            std::fprintf(stderr, "the first frame showed %d rows\n", rows);
            return 1;
        }
    }
    const auto frame = figures(frame_ms);
    const auto frame_cpu = figures(frame_cpu_ms);
    std::printf("settings_ai: %d connections, 11 providers\n", connection_count);
    // The goal is only printed: a slower result still exits with 0. The row count is the last
    // run's, and equals the others' because each run was checked.
    std::printf("  decoded answer to first frame: median %.1f ms, max %.1f ms; processor median %.1f, max %.1f (goal < 50); %d rows\n",
                frame.median, frame.max, frame_cpu.median, frame_cpu.max, rows);
    return 0;
}
