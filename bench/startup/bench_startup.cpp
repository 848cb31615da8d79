// Starts the program several times, each with a fresh profile, and prints the time from the
// process start to the first frame of the main window (the program prints a marker on its first
// swapped frame when VURO_BENCH_FIRST_FRAME is set, and ends there with
// VURO_EXIT_AFTER_FIRST_FRAME). Run under a display: bash scripts/test-env.sh build/bench/startup/bench_startup
// The program also prints each step of its launch; the medians of the steps follow each line: the
// time since the process start, and the CPU time of the main thread and of the whole process by
// then. On a loaded machine the wall clock waits for a CPU; the main thread's CPU time does not.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

// The program built beside the bench, or another build of it to compare (VURO_BENCH_PROGRAM).
QString program() {
    const QString other = qEnvironmentVariable("VURO_BENCH_PROGRAM");
    return other.isEmpty() ? QStringLiteral(VURO_PROGRAM) : other;
}

double monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// One launch step as the program printed it: milliseconds since the process start, and CPU
// milliseconds of the main thread and of the process by then.
struct Step {
    std::vector<double> wall, thread_cpu, process_cpu;
};

struct Steps {
    std::vector<std::string> order;
    std::map<std::string, Step> by_name;
    void add(const QByteArray& line, double started_ms) {
        // "vuro: step <name words> <monotonic ns> <thread CPU ns> <process CPU ns>"
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.size() < 6) return;
        const qsizetype n = words.size();
        std::string name = words.mid(2, n - 5).join(' ').toStdString();
        if (!by_name.count(name)) order.push_back(name);
        Step& step = by_name[name];
        step.wall.push_back(words[n - 3].toDouble() / 1e6 - started_ms);
        step.thread_cpu.push_back(words[n - 2].toDouble() / 1e6);
        step.process_cpu.push_back(words[n - 1].toDouble() / 1e6);
    }
    void print() const {
        std::printf("  %-14s %9s %12s %13s   (medians, ms)\n", "step", "since start", "main thread CPU", "process CPU");
        for (const std::string& name : order) {
            const Step& step = by_name.at(name);
            std::printf("  %-14s %9.1f %12.1f %13.1f\n", name.c_str(), median(step.wall), median(step.thread_cpu),
                        median(step.process_cpu));
        }
    }
};

// The median, fastest and slowest of `runs` starts; an empty result when a start showed no frame.
std::vector<double> measure(int runs, const QString& rhi_backend, Steps& steps) {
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
        const double started_ms = monotonic_ms();
        process.start(program(), {});
        double first_frame_ms = -1;
        while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
            process.waitForReadyRead(50);
            while (process.canReadLine()) {
                const QByteArray line = process.readLine();
                if (line.startsWith("vuro: first frame") && first_frame_ms < 0) first_frame_ms = timer.nsecsElapsed() / 1e6;
                if (line.startsWith("vuro: step ") && run > 0) steps.add(line, started_ms);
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
    // A second argument "software" leaves out the forced OpenGL runs.
    const bool software_only = argc > 2 && std::string(argv[2]) == "software";
    // The program chooses its scene graph itself: OpenGL with a GPU, Qt Quick's software
    // renderer without one (as under Xvfb). Forcing OpenGL there shows what the choice saves:
    // Mesa's llvmpipe compiles its shaders on the CPU.
    const std::pair<const char*, QString> modes[] = {{"the program's choice", QString()},
                                                     {"OpenGL forced", QStringLiteral("opengl")}};
    double load[3] = {};
    if (getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    for (const auto& [label, backend] : modes) {
        if (software_only && !backend.isEmpty()) continue;
        Steps steps;
        const auto times = measure(runs, backend, steps);
        if (times.empty()) return 1;
        std::printf("start to first frame, %s, %d runs: median %.1f ms, min %.1f ms, max %.1f ms (goal < 100 ms)\n",
                    label, runs, times[times.size() / 2], times.front(), times.back());
        steps.print();
    }
    return 0;
}
