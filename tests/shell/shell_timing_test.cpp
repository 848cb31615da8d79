// The shell's render timing (VURO_PROFILE=1): a frame of the shell is timed under "shell"; a
// page switch is not (the page it makes times its own render).
#include <QTest>

#include "profile.h"
#include "realtime/hub.h"
#include "shell/page.h"
#include "shell/shell.h"
#include "support/stderr_capture.h"

using shell::ShellRoute;
using test_support::StderrCapture;

namespace {

class BlankPage final : public shell::Page {
public:
    BlankPage() : Page(QUrl("qrc:/none.qml")) {}
    void set_pending_task(const std::string&) override {}
    void set_show_descriptions(bool) override {}
};

// How many spans named `name` the timing lines in `text` count.
int timed(const std::string& text, const std::string& name) {
    int total = 0;
    const std::string key = " " + name + " ";
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        total += std::atoi(text.c_str() + at + key.size());
    }
    return total;
}

}  // namespace

class ShellTimingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Before the first span asks whether timing is on.
        qputenv("VURO_PROFILE", "1");
        QVERIFY(profile::enabled());
        shell::register_page(ShellRoute::Project, [](const ShellRoute&, const shell::PageContext&) { return new BlankPage; });
    }

    void frames_are_timed_and_page_switches_are_not() {
        shell::Rail rail(true, shell::Rail::Services{});
        realtime::Realtime hub;
        shell::Shell::Services services;
        services.rail = &rail;
        services.hub = &hub;
        shell::Shell shell(services);
        // A line is written at most once a second: start a fresh second with a frame, so the
        // next line holds exactly what ran after it.
        QTest::qWait(1100);
        shell.frame();
        StderrCapture err;
        shell.navigate(ShellRoute::project("a"));
        shell.navigate(ShellRoute::dashboard());
        shell.frame();
        shell.frame();
        QTest::qWait(1100);
        shell.frame();
        const std::string text = err.peek();
        QVERIFY2(text.find("[profile]") != std::string::npos, text.c_str());
        QCOMPARE(timed(text, "shell"), 3);
    }
};

QTEST_MAIN(ShellTimingTest)
#include "shell_timing_test.moc"
