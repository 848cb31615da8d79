// Showing a saved file in the file manager: the FileManager1 call with the file's URI when a
// file manager owns that name on the session bus, else the folder handed to the opener, and a
// failure only when both fail.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QUrl>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <optional>

#include "support/wait.h"
#include "task/viewer/fetch.h"

namespace fs = std::filesystem;
using task::viewer::show_in_folder;

namespace {

// A file manager on the session bus that notes what it was asked to show, or refuses.
class FileManagerStandIn : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    bool fails = false;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startup_id) {
        Q_UNUSED(startup_id);
        if (fails) {
            sendErrorReply(QDBusError::Failed, QStringLiteral("refused"));
            return;
        }
        shown += uris;
    }
};

}  // namespace

TEST(ViewerShowInFolder, AsksTheFileManagerOrOpensTheFolder) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    QTemporaryDir dir;
    const fs::path file = fs::path(dir.path().toStdString()) / "report (1).pdf";
    std::vector<fs::path> opened;
    bool opener_works = true;
    const auto opener = [&](const fs::path& path) {
        opened.push_back(path);
        return opener_works;
    };
    const auto run = [&] {
        std::optional<bool> result;
        show_in_folder(file, [&](bool shown) { result = shown; }, opener);
        EXPECT_TRUE(test_support::wait_until([&] { return result.has_value(); }, std::chrono::seconds(10)));
        return result.value_or(false);
    };

    const QString name = QStringLiteral("org.freedesktop.FileManager1");
    ASSERT_FALSE(bus.interface()->isServiceRegistered(name).value()) << "another file manager holds the name";
    // Nobody owns the name: the folder goes to the opener.
    EXPECT_TRUE(run());
    ASSERT_EQ(opened, std::vector<fs::path>{file.parent_path()});
    opener_works = false;
    EXPECT_FALSE(run());

    FileManagerStandIn manager;
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(name));
    opened.clear();
    EXPECT_TRUE(run());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded)});
    EXPECT_TRUE(manager.shown.value(0).endsWith(QStringLiteral("report%20(1).pdf"))) << manager.shown.value(0).toStdString();

    // A file manager that fails the call: the folder instead.
    manager.fails = true;
    opener_works = true;
    EXPECT_TRUE(run());
    EXPECT_EQ(opened, std::vector<fs::path>{file.parent_path()});

    bus.unregisterService(name);
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

#include "folder_test.moc"
