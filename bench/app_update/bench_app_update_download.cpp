// Downloads a generated package of 256 MiB from a server on 127.0.0.1 and prints the time, the
// throughput and how much the peak resident memory grew. The server thread writes the body in
// 64 KiB pieces made on the fly, so the only large buffers would be the download's own.
//
//   build/bench/app_update/bench_app_update_download [MiB]
#include <QCoreApplication>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app_update/release.h"
#include "bridge.h"

namespace {

// The kernel keeps this figure as a high-water mark, in KiB on Linux, so it never falls. The
// difference between two readings shows only growth past the earlier peak; memory freed and used
// again below that peak does not appear.
long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Serves one GET with `size` bytes, then closes.
void serve_once(int listener, std::uint64_t size) {
    const int connection = accept(listener, nullptr, nullptr);
    if (connection < 0) return;
    char request[4096];
    (void)read(connection, request, sizeof request);
    const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                             std::to_string(size) + "\r\nConnection: close\r\n\r\n";
    (void)write(connection, head.data(), head.size());
    std::string piece(64 * 1024, '\0');
    // The cast keeps the low eight bits: index 2 gives 262, stored as 6. As 131 is odd, the
    // pattern runs through 256 different bytes before it repeats.
    for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<char>(i * 131);
    for (std::uint64_t sent = 0; sent < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - sent));
        const ssize_t written = write(connection, piece.data(), n);
        if (written <= 0) break;
        // Counts what the socket accepted, which may be less than `n`, so the total sent still
        // matches the Content-Length after a short write.
        sent += static_cast<std::uint64_t>(written);
    }
    close(connection);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    // 256 MiB gives 268,435,456 bytes, or 4,096 full pieces from the server.
    const std::uint64_t size = mib * 1024 * 1024;

    QTemporaryDir cache;
    // Set while the process has no server or network threads yet, because changing the environment
    // is not safe while another thread reads it.
    setenv("XDG_CACHE_HOME", cache.path().toUtf8().constData(), 1);

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port was left at zero, so the kernel picks a free one here; `getsockname` reads it back
    // for the URL.
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0) {
        std::perror("listen");
        return 1;
    }
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/package";
    // The socket is already listening, so a connection made before this thread reaches `accept`
    // waits in the backlog.
    std::thread server(serve_once, listener, size);

    // Warm the network runtime so its threads are not counted against the download.
    (void)bridge::network_thread(0);
    const long before = peak_rss_kib();
    std::uint64_t messages = 0;
    auto [sender, receiver] = realtime::make_channel<app_update::release::Progress>();
    const auto start = std::chrono::steady_clock::now();
    auto pending = bridge::spawn_network(&app_update::release::download,
                                         app_update::release::Release{"bench", size, url}, std::string("deb"),
                                         std::move(sender));
    std::optional<app_update::Result<std::string>> result;
    // The awaitable and the output are parameters, not captures, so the coroutine's frame holds
    // them across the suspension. `out` refers to `result`, which has to outlive the task.
    auto wait = [](bridge::Awaitable<app_update::Result<std::string>> awaitable,
                   std::optional<app_update::Result<std::string>>& out) -> QCoro::Task<> {
        out.emplace(co_await std::move(awaitable));
    };
    auto task = wait(std::move(pending), result);
    while (!result) {
        // The 50 ms limit lets the loop drain progress messages even when no Qt event arrives.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        while (receiver.try_recv()) ++messages;  // the UI side keeps up, as the entity does
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    server.join();
    close(listener);
    // The outer optional says the download finished; the inner result says whether it succeeded.
    if (!*result) {
        std::fprintf(stderr, "download failed: %s\n", result->error().message.c_str());
        return 1;
    }
    const long after = peak_rss_kib();
    std::printf("package            %llu MiB\n", static_cast<unsigned long long>(mib));
    std::printf("time               %.3f s\n", seconds);
    std::printf("throughput         %.1f MiB/s\n", static_cast<double>(mib) / seconds);
    std::printf("progress messages  %llu\n", static_cast<unsigned long long>(messages));
    std::printf("peak RSS before    %ld KiB\n", before);
    std::printf("peak RSS after     %ld KiB (grew %ld KiB)\n", after, after - before);
    return 0;
}
