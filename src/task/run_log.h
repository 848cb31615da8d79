#pragma once

// The log of one agent run: loaded once when made (no reload, no polling), escape sequences of
// the terminal taken out, shown as a placeholder, an error line, an "empty" line or the text.
// The task panel opens it in a dialog; closing the dialog drops it, and a load still running
// then drops its answer without a report.
//
//   run_log::open_dialog(panel_root_item, "acme", run_id, api);

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "sdk/api_client.h"
#include "sdk/models/tasks.h"
#include "sdk/result.h"

class QQuickItem;

namespace run_log {

// Drops every control sequence (ESC "[" up to and including the first ASCII letter, or to the
// end of a text that stops before one); any other ESC, and everything else, stays.
std::string strip_escapes(std::string_view text);

// The dialog's width in logical pixels at a UI scale factor.
constexpr double dialog_width(double scale) { return 760.0 * scale; }

class RunLog final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the task panel's run log dialog")
    Q_PROPERTY(RunLogState state READ state NOTIFY changed)
    // The cleaned log (untrimmed) once loaded.
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // Loaded, and the text is empty or white space only.
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(double dialog_width READ scaled_dialog_width CONSTANT)

public:
    enum class RunLogState : std::uint8_t { Loading, Failed, Loaded };
    Q_ENUM(RunLogState)

    // Starts loading GET /p/{project}/agent-runs/{run} at once; the state is Loading until then.
    RunLog(std::shared_ptr<sdk::ApiClient> api, std::string project, std::string run_id, QObject* parent = nullptr);

    RunLogState state() const { return state_; }
    QString text() const { return QString::fromStdString(text_); }
    bool empty() const;
    double scaled_dialog_width() const;

    // The load's continuation: Loading becomes Failed or Loaded, once. A failure reports
    // "load a run's log".
    void apply_result(const sdk::Result<sdk::AgentRun>& result);

Q_SIGNALS:
    void changed();

private:
    RunLogState state_ = RunLogState::Loading;
    std::string text_;
};

// Opens RunLogDialog.qml over the window of `parent` with a new RunLog (which the dialog owns).
// The dialog, or nullptr when it could not be made.
QObject* open_dialog(QQuickItem* parent, std::string project, std::string run_id, std::shared_ptr<sdk::ApiClient> api);

}  // namespace run_log
