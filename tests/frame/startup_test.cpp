#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "deep_link.h"
#include "graphics.h"
#include "i18n.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using deep_link::DeepLink;

TEST(StartupLocale, PreferenceElseLang) {
    struct Case {
        std::optional<std::string> preference;
        const char* lang;
        const char* locale;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, "ru_RU.UTF-8", "ru"},
                                           {std::nullopt, "rus", "ru"},
                                           {std::nullopt, "r", "en"},
                                           {std::nullopt, "RU_RU.UTF-8", "en"},
                                           {std::nullopt, "de_DE.UTF-8", "en"},
                                           {std::nullopt, "ru\xff", "en"},
                                           {std::nullopt, nullptr, "en"},
                                           {std::string("ru"), "en_US.UTF-8", "ru"},
                                           {std::string(""), "ru_RU.UTF-8", ""}}) {
        EXPECT_EQ(i18n::startup_locale(c.preference, c.lang), c.locale)
            << (c.lang ? c.lang : "(unset)") << " / " << c.preference.value_or("(none)");
    }
}

namespace {

class Launch : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("vuro-launch-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "runtime");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs the program with the argument (none when empty) in a private environment.
    int run(const std::optional<std::string>& argument) {
        const fs::path program = fs::path(std::getenv("VURO_BINARY_DIR")) / "vuro";
        std::string command = "env -u APPIMAGE SENTRY_DSN= QT_QPA_PLATFORM=offscreen VURO_EXIT_AFTER_FIRST_FRAME=1 VURO_API_URL=http://127.0.0.1:9 XDG_RUNTIME_DIR='" +
                              (dir_ / "runtime").string() + "' XDG_CONFIG_HOME='" + (dir_ / "config").string() +
                              "' XDG_CACHE_HOME='" + (dir_ / "cache").string() + "' '" + program.string() + "'";
        if (argument) command += " $'" + *argument + "' extra-ignored";
        command += " >/dev/null 2>&1";
        const int status = std::system(("bash -c \"" + command + "\"").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path socket() const { return dir_ / "runtime" / "vuro-desktop.sock"; }

    static std::optional<DeepLink> next(deep_link::LinkReceiver& receiver, std::chrono::milliseconds wait = 2s) {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < end) {
            if (auto link = receiver.try_receive()) return link;
            std::this_thread::sleep_for(5ms);
        }
        return std::nullopt;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(Launch, SecondLaunchWithALinkHandsItOverAndEnds) {
    auto [sender, receiver] = deep_link::make_link_channel();
    ASSERT_TRUE(deep_link::start_listener(sender, socket()));
    EXPECT_EQ(run(std::string("vuro://p/acme/tasks/7")), 0);
    EXPECT_EQ(next(receiver), (DeepLink{DeepLink::Task{"acme", "7"}}));

    // Not a link, or not text: nothing is handed over.
    EXPECT_EQ(run(std::string("hello there")), 0);
    EXPECT_EQ(run(std::string("/p/\\xff")), 0);
    EXPECT_EQ(next(receiver, 300ms), std::nullopt);
    EXPECT_FALSE(fs::exists(dir_ / "config" / "vuro" / "desktop.json")) << "start-up writes no preferences";
}

TEST_F(Launch, LinkWithoutARunningInstanceStartsTheFirstInstance) {
    EXPECT_EQ(run(std::string("/p/acme")), 0);
    EXPECT_TRUE(fs::exists(socket())) << "the first instance listens";
}

// The scene graph: the software renderer only without a GPU and without the user's own choice.
TEST(SceneGraph, SoftwareOnlyWithoutARenderNode) {
    const fs::path dri = fs::temp_directory_path() / ("vuro-dri-" + std::to_string(::getpid()));
    fs::remove_all(dri);
    EXPECT_FALSE(graphics::has_render_node(dri)) << "no folder at all";
    fs::create_directories(dri / "by-path");
    std::ofstream(dri / "card0").put('x');
    EXPECT_FALSE(graphics::has_render_node(dri)) << "a display card without a render node";
    std::ofstream(dri / "renderD128").put('x');
    EXPECT_TRUE(graphics::has_render_node(dri));
    fs::remove_all(dri);

    EXPECT_TRUE(graphics::prefer_software(false, false));
    EXPECT_FALSE(graphics::prefer_software(false, true));
    EXPECT_FALSE(graphics::prefer_software(true, false)) << "the user's backend stays";
    EXPECT_FALSE(graphics::prefer_software(true, true));
}
