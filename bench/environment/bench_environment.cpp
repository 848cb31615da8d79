// The environment page with a 5,000-line .env file (keys, exported keys, comments, blank lines
// and keys set again) and two agents. Prints the time of project_environment::file_keys alone,
// and from the decoded answer to the first complete frame of the page (the editor filled with the
// file, the keys card shown with its first boxes), wall and processor time of the UI thread. Run
// it under scripts/test-env.sh. ENV_PARTS=1 also prints the section's own work without a view and
// the update of the section with its bindings before the frame (and goes on past a failed check).

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "appearance.h"
#include "i18n.h"
#include "qml_plugins.h"
#include "sdk/models/environment.h"
#include "sdk/record_table.h"
#include "settings/environment_section.h"
#include "settings/project_environment.h"
#include "tests/support/quick.h"
#include "../shell/frames.h"

namespace {

using bench_frames::elapsed_ms;
using bench_frames::figures;

constexpr int line_count = 5000;

std::string make_file() {
    std::string content;
    for (int i = 0; i < line_count; ++i) {
        const std::string key = "SERVICE_" + std::to_string(i) + "_TOKEN";
        switch (i % 10) {
        case 0: content += "# group " + std::to_string(i / 10) + ": keys of the service\n"; break;
        case 1: content += "\n"; break;
        case 2: content += "SERVICE_" + std::to_string(i / 2) + "_TOKEN=again\n"; break;  // set again
        case 3: content += "export " + key + "=\"quoted value with = signs\"\r\n"; break;
        default: content += key + " = value-" + std::to_string(i) + "  # trailing\n";
        }
    }
    return content;
}

sdk::ProjectEnvironmentGetResult make_answer(const std::string& content) {
    const auto keys = settings::project_environment::file_keys(content);
    nlohmann::json first = nlohmann::json::array();
    for (std::size_t i = 0; i < keys.size(); i += 3) first.push_back(keys[i]);
    nlohmann::json answer{
        {"environment", {{"path", ".env"}, {"shared_with_all_agents", false}, {"content", content}}},
        {"agents",
         {{{"id", "agent-1"}, {"name", "Builder"}, {"username", "builder"}, {"env_keys", first}},
          {{"id", "agent-2"}, {"name", "Reviewer"}, {"username", nullptr}, {"env_keys", nlohmann::json::array()}}}},
        {"requests",
         {{{"id", "r1"}, {"agent", "builder"}, {"kind", "env_access"}, {"keys", {keys[0], keys[1]}},
           {"variables", nlohmann::json::array()}, {"reason", "For the deploy"}}}}};
    auto decoded = sdk::decode<sdk::ProjectEnvironmentGetResult>(answer);
    if (!decoded) {
        std::fprintf(stderr, "the answer did not decode\n");
        std::exit(1);
    }
    return std::move(decoded.value());
}

}  // namespace

int main(int argc, char** argv) {
    bench_frames::use_timed_frames();
    QGuiApplication app(argc, argv);
    test_support::use_private_config();
    appearance::init();
    i18n::set_current_locale("en");
    const std::string content = make_file();
    const sdk::ProjectEnvironmentGetResult answer = make_answer(content);

    std::vector<double> keys_ms;
    std::size_t key_count = 0;
    for (int run = 0; run < 50; ++run) {
        QElapsedTimer timer;
        timer.start();
        key_count = settings::project_environment::file_keys(content).size();
        keys_ms.push_back(elapsed_ms(timer));
    }

    if (qEnvironmentVariableIsSet("ENV_PARTS")) {
        for (int run = 0; run < 5; ++run) {
            settings::EnvironmentSection bare(nullptr, "core");
            auto decoded = answer;
            QElapsedTimer timer;
            timer.start();
            bare.apply_load(std::move(decoded));
            std::printf("section without a view %.2f ms\n", elapsed_ms(timer));
        }
    }
    std::vector<double> frame_ms;
    std::vector<double> frame_cpu_ms;
    int boxes = 0;
    for (int run = 0; run < 9; ++run) {
        // A window tall enough for the keys card to be in view with its first rows of boxes.
        settings::EnvironmentSection section(nullptr, "core");  // no client: nothing is loaded from a server
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.Settings", 900, 1800, R"(
    id: window
    required property EnvironmentSection section
    Kit.WindowRoot {
        anchors.fill: parent
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            contentHeight: page.height
            EnvironmentSectionView { id: page; width: parent.width; section: window.section }
        }
    })",
                                                {{QStringLiteral("section"), QVariant::fromValue(&section)}});
        if (!window) return 1;
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()) || !test_support::wait_for_frame(window.get())) return 1;
        bool swapped = false;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { swapped = true; });

        auto decoded = answer;
        const double cpu_start = bench_frames::thread_cpu_ms();
        QElapsedTimer timer;
        timer.start();
        section.apply_load(std::move(decoded));
        if (qEnvironmentVariableIsSet("ENV_PARTS")) std::printf("apply and bindings %.2f ms\n", elapsed_ms(timer));
        window->update();
        while (!swapped) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            if (timer.elapsed() > 5000) {
                std::fprintf(stderr, "no frame came\n");
                return 1;
            }
        }
        frame_ms.push_back(elapsed_ms(timer));
        frame_cpu_ms.push_back(bench_frames::thread_cpu_ms() - cpu_start);

        // The first frame showed the file and the keys card with boxes.
        auto* editor = bench_frames::find_item(window->contentItem(), QStringLiteral("env-content-area"));
        auto* card = bench_frames::find_item(window->contentItem(), QStringLiteral("env-keys"));
        // The editor's document keeps a "\r\n" as one line break.
        const QString shown = QString::fromStdString(content).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (!editor || editor->property("text").toString() != shown || !card ||
            !card->isVisible()) {
            std::fprintf(stderr, "the first frame did not show the file and the keys card\n");
            if (!qEnvironmentVariableIsSet("ENV_PARTS")) return 1;
        }
        boxes = 0;
        std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
            if (item->objectName().startsWith(QStringLiteral("grant-"))) ++boxes;
            for (QQuickItem* child : item->childItems()) count(child);
        };
        count(window->contentItem());
        if (boxes == 0) {
            std::fprintf(stderr, "the first frame showed no key boxes\n");
            if (!qEnvironmentVariableIsSet("ENV_PARTS")) return 1;
        }
    }
    const auto keys = figures(keys_ms);
    const auto frame = figures(frame_ms);
    const auto frame_cpu = figures(frame_cpu_ms);
    std::printf("environment: %d lines, %zu keys, 2 agents\n", line_count, key_count);
    std::printf("  file_keys: median %.2f ms, max %.2f ms\n", keys.median, keys.max);
    std::printf("  decoded answer to first frame: median %.1f ms, max %.1f ms; processor median %.1f, max %.1f "
                "(goal < 50); %d boxes made of %zu\n",
                frame.median, frame.max, frame_cpu.median, frame_cpu.max, boxes, 2 * key_count);
    return 0;
}
