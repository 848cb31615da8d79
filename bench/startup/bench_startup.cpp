// Starts the program several times, each with a fresh profile, and prints the time from the
// process start to the first frame of the main window (the program prints a marker on its first
// swapped frame when VURO_BENCH_FIRST_FRAME is set, and ends there with
// VURO_EXIT_AFTER_FIRST_FRAME). Run under a display: bash scripts/test-env.sh build/bench/startup/bench_startup

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The median, fastest and slowest of `runs` starts; an empty result when a start showed no frame.
std::vector<double> measure(int runs, const QString& rhi_backend) {
    std::vector<double> times;
    for (int run = 0; run < runs + 1; ++run) {  // the first run warms the disk cache
        QTemporaryDir profile;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", profile.path() + "/config");
        env.insert("XDG_CACHE_HOME", profile.path() + "/cache");
        env.insert("XDG_DATA_HOME", profile.path() + "/data");
        env.insert("XDG_RUNTIME_DIR", profile.path());
        env.insert("VURO_BENCH_FIRST_FRAME", "1");
        env.insert("VURO_EXIT_AFTER_FIRST_FRAME", "1");
        env.insert("VURO_API_URL", "http://127.0.0.1:9");  // nothing outside this machine
        env.insert("SENTRY_DSN", "");
        env.remove("QT_QUICK_BACKEND");
        env.remove("QSG_RHI_BACKEND");
        if (!rhi_backend.isEmpty()) env.insert("QSG_RHI_BACKEND", rhi_backend);
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral(VURO_PROGRAM), {});
        double first_frame_ms = -1;
        while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
            process.waitForReadyRead(50);
            while (process.canReadLine()) {
                if (process.readLine().startsWith("vuro: first frame") && first_frame_ms < 0)
                    first_frame_ms = timer.nsecsElapsed() / 1e6;
            }
            if (timer.elapsed() > 20000) {
                process.kill();
                break;
            }
        }
        process.waitForFinished(5000);
        if (first_frame_ms < 0) {
            std::fprintf(stderr, "run %d: no first frame (is there a display?)\n", run);
            return {};
        }
        if (run > 0) times.push_back(first_frame_ms);
    }
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    // The program chooses its scene graph itself: OpenGL with a GPU, Qt Quick's software
    // renderer without one (as under Xvfb). Forcing OpenGL there shows what the choice saves:
    // Mesa's llvmpipe compiles its shaders on the CPU.
    const std::pair<const char*, QString> modes[] = {{"the program's choice", QString()},
                                                     {"OpenGL forced", QStringLiteral("opengl")}};
    for (const auto& [label, backend] : modes) {
        const auto times = measure(runs, backend);
        if (times.empty()) return 1;
        std::printf("start to first frame, %s, %d runs: median %.1f ms, min %.1f ms, max %.1f ms (goal < 100 ms)\n",
                    label, runs, times[times.size() / 2], times.front(), times.back());
    }
    return 0;
}
