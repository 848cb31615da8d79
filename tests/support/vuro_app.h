#pragma once

// Helpers for end-to-end tests that drive the real `vuro` (VuroApp in service/local_service.h):
// the probe plugin loaded into the program (tests/e2e/probe) finds its items by objectName over
// a local socket, and real input (xdotool) presses them.
//
//   test_support::ProbedProgram probed;            // in initTestCase, before any VuroApp starts
//   QVERIFY2(probed.install(profile.path()), qPrintable(probed.error()));
//   VuroApp app(service, profile.path());
//   QVERIFY2(app.start(), qPrintable(app.error()));
//   const QJsonObject button = probed.probe().wait_for("new-project");
//   QVERIFY(test_support::click(button));
//
// Coordinates are the screen's pixels. Everything blocks on a local event loop.

#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QString>
#include <QStringList>

namespace test_support {

// The attributes the program keeps its API token under in the keyring.
QStringList keyring_item();
QString keyring_token();  // empty when the keyring holds none
void clear_keyring_token();
// Puts `token` where a signed-in program left it, so that vuro starts signed in: the private
// file in the profile's configuration folder (the program moves it into the keyring).
bool write_profile_token(const QString& profile_dir, const QString& token);
// Saves what the display shows as "<name>.png" in the build tree's screenshot folder.
bool save_screen(const QString& name);

// The probe's client: one connection per question, so that a restarted program is found too.
class Probe {
public:
    explicit Probe(QString socket_path = {}) : socket_path_(std::move(socket_path)) {}
    // The item named by `path` ("name" or "outer/inner"), or an empty object.
    QJsonObject item(const QString& path) const;
    // Every visible item whose name begins with `prefix` ("prefix", or "outer/prefix" for those
    // inside the item "outer").
    QJsonArray items(const QString& prefix) const;
    // Waits until the item is visible, has a size and has kept its place for a tenth of a second;
    // empty when it never was.
    QJsonObject wait_for(const QString& path, int timeout_ms = 20000) const;
    // Waits until no visible item of that name is there.
    bool wait_gone(const QString& path, int timeout_ms = 10000) const;
    // The item's text property, or empty.
    QString text(const QString& path) const { return item(path).value("text").toString(); }

private:
    QJsonObject ask(const QByteArray& line) const;
    QString socket_path_;
};

// Loads the probe into programs started after install(): sets QT_PLUGIN_PATH and
// QT_QPA_GENERIC_PLUGINS for child processes (undone when this goes away) and checks that the
// plugin and xdotool are there.
class ProbedProgram {
public:
    ProbedProgram() = default;
    ~ProbedProgram();
    ProbedProgram(const ProbedProgram&) = delete;
    ProbedProgram& operator=(const ProbedProgram&) = delete;

    bool install(const QString& profile_dir);
    QString error() const { return error_; }
    const Probe& probe() const { return probe_; }

private:
    Probe probe_;
    QString error_;
    bool installed_ = false;
};

// Real input through the X server.
QPoint centre_of(const QJsonObject& item);
bool click_at(QPoint point, int button = 1);
bool click(const QJsonObject& item, int button = 1);  // at the item's centre; false for an empty one
// Presses at `from`, moves in `steps` steps (16 ms apart) to `to`, and releases there.
bool drag(QPoint from, QPoint to, int steps = 16);
bool press_keys(const QStringList& keys);  // xdotool key names: "Return", "ctrl+a", "Escape"
bool type_text(const QString& text);

}  // namespace test_support
