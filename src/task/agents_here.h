#pragma once

// The AI agents "here" on the open task: the chip of each agent in the panel's header, and the
// card its chip opens on hover (asleep or working, its runs in this task with their status and
// time, the tokens and cost they spent, wake or stop). A run row opens the run's log.
//
//   AgentCard { detail: panel.detail; agent_id: person_id }   // QML; follows the task's runs

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include "kit/record_list_model.h"
#include "sdk/models/tasks.h"
#include "task/model.h"

namespace agents_here {

// The agent's runs among the task's, newest first: by finished_at, else started_at, descending;
// runs with neither last; equal times keep their order.
std::vector<sdk::AgentRun> agent_runs(const std::string& agent_id, const std::vector<sdk::AgentRun>& runs);
// The first (newest) pending or running run, if any: the agent is working exactly then.
const sdk::AgentRun* working_run(const std::vector<sdk::AgentRun>& runs);

// Input, output and both cache counts of every run with usage (a missing cache count adds 0),
// held at the ends of the 64-bit range when the counts would pass them.
std::int64_t spent_tokens(const std::vector<sdk::AgentRun>& runs);
// The sum of the costs, in list order; nothing when no run has one.
std::optional<double> spent_cost(const std::vector<sdk::AgentRun>& runs);
// 950; 13k (thousands rounded half away from zero, so 999,500 is 1000k); 1.5M, 2M.
std::string token_text(std::int64_t tokens);
// "$" and two decimals: $0.42; "$—" for a cost that is not a finite number.
std::string cost_text(double cost);
// The card's spent line (translated), or nothing when no run has usage.
std::optional<std::string> spent_line(const std::vector<sdk::AgentRun>& runs);

// How a run's status reads in a run row and which colour it takes.
enum class Tone : std::int32_t { Green = 0, Muted = 1, Danger = 2 };
struct RunStatus {
    const char* key;  // "task.working", "task.succeeded", "task.cancelled" or "task.failed"
    Tone tone;
};
RunStatus run_status_of(const sdk::AgentRunStatus& status);
// The row's time: finished_at, else started_at, else the minimum instant, local, "%d.%m %H:%M".
std::string run_time_text(const sdk::AgentRun& run);

// One run row of the card.
struct RunRow {
    std::string id;
    QString status;  // translated
    int tone = int(Tone::Muted);  // a Tone
    QString time;
    bool operator==(const RunRow&) const = default;
};

// The card (and the chip's dot) of one agent of the open task, worked out again whenever the
// task's runs or people change.
class AgentCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(task::TaskDetail* detail READ detail WRITE set_detail NOTIFY detail_changed)
    Q_PROPERTY(QString agent_id READ agent_id WRITE set_agent_id NOTIFY detail_changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    // avatar::PersonAvatar at 22 px (the chip) and 36 px (the card), times the UI scale.
    Q_PROPERTY(QVariant chip_avatar READ chip_avatar NOTIFY changed)
    Q_PROPERTY(QVariant card_avatar READ card_avatar NOTIFY changed)
    Q_PROPERTY(bool working READ working NOTIFY changed)
    // The working run's id (empty when asleep): the stop button's target.
    Q_PROPERTY(QString working_run_id READ working_run_id NOTIFY changed)
    // The spent line; empty when no run has usage.
    Q_PROPERTY(QString spent READ spent NOTIFY changed)
    // Rows: run_id, status, tone (Tone), time.
    Q_PROPERTY(kit::RecordListModelBase* runs READ run_model CONSTANT)

public:
    enum class RunTone : std::int32_t { Green = int(Tone::Green), Muted = int(Tone::Muted), Danger = int(Tone::Danger) };
    Q_ENUM(RunTone)

    explicit AgentCard(QObject* parent = nullptr);

    task::TaskDetail* detail() const { return detail_; }
    void set_detail(task::TaskDetail* detail);
    QString agent_id() const { return QString::fromStdString(agent_id_); }
    void set_agent_id(const QString& id);

    QString name() const { return name_; }
    QVariant chip_avatar() const { return chip_avatar_; }
    QVariant card_avatar() const { return card_avatar_; }
    bool working() const { return !working_run_id_.isEmpty(); }
    QString working_run_id() const { return working_run_id_; }
    QString spent() const { return spent_; }
    kit::RecordListModelBase* run_model() { return &runs_; }
    const std::vector<RunRow>& run_rows() const { return runs_.records(); }

Q_SIGNALS:
    void detail_changed();
    void changed();

private:
    void refresh();

    QPointer<task::TaskDetail> detail_;
    QMetaObject::Connection runs_connection_, members_connection_, record_connection_;
    std::string agent_id_;
    QString name_, working_run_id_, spent_;
    QVariant chip_avatar_, card_avatar_;
    kit::RecordListModel<RunRow> runs_;
};

}  // namespace agents_here
