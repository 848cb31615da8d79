// The members page with a team answer of 2,000 members and 100 roles. Prints three figures:
// the page's model made from the decoded answer (rows and the filter's index), the time from the
// decoded answer to the first frame of the page (a virtualised list), and the time from a
// keystroke in the model's text filter to the frame that shows the filtered list, over a typed
// word and its deletion, letter by letter. Run it under scripts/test-env.sh (a display);
// PEOPLE_PARTS=1 also prints the parts of the model's time and every keystroke's figures.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <vector>

#include "appearance.h"
#include "project_pages/members_shell_page.h"
#include "qml_plugins.h"
#include "sdk/models/project_team.h"
#include "sdk/record_table.h"
#include "tests/support/quick.h"
#include "../shell/frames.h"

namespace {

using bench_frames::elapsed_ms;
using bench_frames::figures;

constexpr int member_count = 2000;
constexpr int role_count = 100;

sdk::ProjectTeamListResult make_answer() {
    static const char* first[] = {"Ada", "Grace", "Linus", "Margaret", "Alan", "Barbara", "Donald", "Frances",
                                  "Ken", "Radia", "Edsger", "Hedy", "John", "Katherine", "Niklaus", "Sophie"};
    static const char* last[] = {"Lovelace", "Hopper", "Torvalds", "Hamilton", "Turing", "Liskov", "Knuth", "Allen",
                                 "Thompson", "Perlman", "Dijkstra", "Lamarr", "Backus", "Johnson", "Wirth", "Wilson"};
    nlohmann::json members = nlohmann::json::array();
    for (int i = 0; i < member_count; ++i) {
        const std::string name = std::string(first[i % 16]) + " " + last[(i / 16) % 16] + " " + std::to_string(i);
        const std::string user = std::string(first[i % 16]) + "_" + std::to_string(i);
        members.push_back({{"id", "user-" + std::to_string(i)},
                           {"email", user + "@example.com"},
                           {"display_name", i % 9 == 0 ? "" : name},
                           {"username", user},
                           {"avatar_url", nullptr},
                           {"is_agent", i % 50 == 0},
                           {"role", i == 0 ? "owner" : i % 7 == 0 ? "admin" : "member"},
                           {"membership_id", "membership-" + std::to_string(i)}});
    }
    nlohmann::json roles = nlohmann::json::array();
    for (int i = 0; i < role_count; ++i)
        roles.push_back({{"id", i + 1}, {"name", "Role " + std::to_string(i)}, {"color", "#3984FF"}, {"icon", "shield"},
                         {"system_key", nullptr}});
    const nlohmann::json answer{{"members", members}, {"roles", roles}, {"can_manage", true}, {"can_manage_roles", true}};
    auto decoded = sdk::decode<sdk::ProjectTeamListResult>(answer);
    if (!decoded) {
        std::fprintf(stderr, "the team answer did not decode\n");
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
    const sdk::ProjectTeamListResult answer = make_answer();

    if (qEnvironmentVariableIsSet("PEOPLE_PARTS")) {
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            auto rows = project_pages::member_rows(answer, std::string("user-1"));
            const double a = elapsed_ms(t);
            t.restart();
            std::vector<QString> texts;
            for (const auto& m : answer.members) texts.push_back(project_pages::member_search_text(m));
            const double b = elapsed_ms(t);
            t.restart();
            auto copy = answer;
            const double c = elapsed_ms(t);
            std::printf("rows %.2f search %.2f copy %.2f\n", a, b, c);
        }
    }
    // 1. The model from the decoded answer, no window.
    std::vector<double> model_ms;
    std::vector<double> model_cpu_ms;
    for (int run = 0; run < 9; ++run) {
        project_pages::MembersShellPage page(nullptr, "atlas", nullptr);
        page.set_user_id(std::string("user-1"));
        auto decoded = answer;  // handed over as the load's continuation hands it: moved
        const double cpu_start = bench_frames::thread_cpu_ms();
        QElapsedTimer timer;
        timer.start();
        page.members()->set_team(std::move(decoded));
        model_ms.push_back(elapsed_ms(timer));
        model_cpu_ms.push_back(bench_frames::thread_cpu_ms() - cpu_start);
        if (page.rows()->rowCount() != member_count) return 1;
    }

    // 2. The decoded answer to the first frame, and 3. keystrokes in the filter.
    std::vector<double> frame_ms;
    std::vector<double> frame_cpu_ms;
    std::vector<double> key_ms;
    std::vector<double> key_cpu_ms;
    int delegates = 0;
    const QString word = QStringLiteral("grace_1");
    for (int run = 0; run < 5; ++run) {
        project_pages::MembersShellPage page(nullptr, "atlas", nullptr);
        page.set_user_id(std::string("user-1"));
        QQmlEngine engine;
        qml_plugins::prepare(engine);
        auto window = test_support::make_window(engine, "import Vuro.Kit as Kit\nimport Vuro.ProjectPages", 1100, 800, R"(
    id: window
    required property MembersShellPage members_page
    Kit.WindowRoot { anchors.fill: parent; MembersView { anchors.fill: parent; page: window.members_page } })",
                                                {{QStringLiteral("members_page"), QVariant::fromValue(&page)}});
        if (!window) return 1;
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()) || !test_support::wait_for_frame(window.get())) return 1;
        bool swapped = false;
        QObject::connect(window.get(), &QQuickWindow::frameSwapped, window.get(), [&] { swapped = true; });
        // A change that leaves the rows in sight as they were asks for no frame: one is asked
        // for anyway, so that every figure ends at a frame showing the list.
        const auto until_frame = [&] {
            window->update();
            QElapsedTimer waited;
            waited.start();
            while (!swapped) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
                if (waited.elapsed() > 5000) {
                    std::fprintf(stderr, "no frame came\n");
                    std::exit(1);
                }
            }
        };

        auto decoded = answer;
        swapped = false;
        const double cpu_start = bench_frames::thread_cpu_ms();
        QElapsedTimer timer;
        timer.start();
        page.members()->set_team(std::move(decoded));
        until_frame();
        frame_ms.push_back(elapsed_ms(timer));
        frame_cpu_ms.push_back(bench_frames::thread_cpu_ms() - cpu_start);
        delegates = 0;
        std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
            if (item->objectName().startsWith(QStringLiteral("member-name-"))) ++delegates;
            for (QQuickItem* child : item->childItems()) count(child);
        };
        count(window->contentItem());

        // Type the word, then delete it letter by letter: each keystroke to its frame.
        std::vector<QString> filters;
        for (int i = 1; i <= word.size(); ++i) filters.push_back(word.left(i));
        for (int i = int(word.size()) - 1; i >= 0; --i) filters.push_back(word.left(i));
        for (const QString& filter : filters) {
            swapped = false;
            const double cpu_start = bench_frames::thread_cpu_ms();
            timer.restart();
            page.members()->set_filter(filter);
            const double model_part = elapsed_ms(timer);
            until_frame();
            key_ms.push_back(elapsed_ms(timer));
            key_cpu_ms.push_back(bench_frames::thread_cpu_ms() - cpu_start);
            if (qEnvironmentVariableIsSet("PEOPLE_PARTS")) std::printf("key '%s' model %.2f frame %.2f processor %.2f rows %d\n", qPrintable(filter), model_part, key_ms.back(), key_cpu_ms.back(), page.rows()->rowCount());
        }
        if (page.rows()->rowCount() != member_count) return 1;
    }

    // Wall time, and the processor time of this thread (on a busy machine the wall time also
    // holds the time other programs had the processor).
    const auto model = figures(model_ms);
    const auto model_cpu = figures(model_cpu_ms);
    const auto frame = figures(frame_ms);
    const auto frame_cpu = figures(frame_cpu_ms);
    const auto key = figures(key_ms);
    const auto key_cpu = figures(key_cpu_ms);
    std::printf("people: %d members, %d roles\n", member_count, role_count);
    std::printf("  model from the decoded answer: median %.2f ms, max %.2f ms; processor median %.2f, max %.2f (goal < 20)\n",
                model.median, model.max, model_cpu.median, model_cpu.max);
    std::printf("  decoded answer to first frame: median %.1f ms, max %.1f ms; processor median %.1f, max %.1f (goal < 100); %d row delegates\n",
                frame.median, frame.max, frame_cpu.median, frame_cpu.max, delegates);
    std::printf("  filter keystroke to its frame: median %.2f, p99 %.2f, max %.2f ms; processor median %.2f, p99 %.2f, max %.2f over %zu keystrokes (goal < 16)\n",
                key.median, key.p99, key.max, key_cpu.median, key_cpu.p99, key_cpu.max, key_ms.size());
    return 0;
}
