// The machine's clock of the realtime client: an alarm never calls before its instant, so a
// waiter that checks the time when woken goes on.
#include <deque>

#include <QTest>

#include "realtime/clock.h"

using namespace std::chrono_literals;

namespace {

// Waits on a notifier until `at`, as the session's back-off does: woken by the alarm, it checks
// the time and waits again while `at` is still ahead.
QCoro::Task<> wait_for(std::shared_ptr<realtime::Clock> clock, realtime::Instant at, QObject* context, bool& done) {
    realtime::Notifier wake(context);
    auto alarm = clock->alarm(at, context, [&wake] { wake.notify(); });
    while (clock->now() < at) co_await wake.wait();
    done = true;
}

}  // namespace

class ClockTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void alarms_never_call_before_their_instant() {
        const auto clock = realtime::Clock::system();
        QObject context;
        int called = 0;
        int early = 0;
        std::vector<std::unique_ptr<realtime::Alarm>> alarms;
        // Instants between whole milliseconds, the first closer than one.
        for (int i = 0; i < 40; ++i) {
            const auto at = clock->now() + std::chrono::microseconds(300 + i * 137);
            alarms.push_back(clock->alarm(at, &context, [&, at] {
                ++called;
                if (clock->now() < at) ++early;
            }));
        }
        QTRY_COMPARE_WITH_TIMEOUT(called, 40, 5000);
        QCOMPARE(early, 0);
    }

    void a_waiter_that_checks_the_time_goes_on() {
        const auto clock = realtime::Clock::system();
        QObject context;
        std::deque<bool> done(20, false);
        std::vector<QCoro::Task<>> waits;
        for (std::size_t i = 0; i < done.size(); ++i) {
            bool& flag = done[i];
            waits.push_back(wait_for(clock, clock->now() + std::chrono::microseconds(900 + 250 * i), &context, flag));
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(done.begin(), done.end(), [](bool d) { return d; }), 5000);
    }
};

QTEST_GUILESS_MAIN(ClockTest)
#include "clock_test.moc"
