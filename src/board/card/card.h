#pragma once

// The task card the board shows in its columns, its drag ghost and the pieces it shares with
// the task panel (the priority badge, attribute chips, the pull-request summary).
//
//   auto card = board::TaskCard::from_task(task, column.is_done, project.show_task_descriptions);
//   card.priority_clickable = may_change_priority;      the badge then opens the board's dial
//   QVariant::fromValue(board::CardView(card, today))   what TaskCardItem.qml draws

#include <QColor>
#include <QDate>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "avatar.h"
#include "sdk/models/people.h"
#include "sdk/models/tasks.h"

// How a pull-request chip is drawn, in QML by the name PullRequestLook: PullRequestLook.Merged.
// A state other than merged or closed is drawn as an open one (the card maps them).
namespace pull_request_look {
Q_NAMESPACE
QML_NAMED_ELEMENT(PullRequestLook)
enum class Look : std::uint8_t { Open = 0, Merged = 1, Closed = 2 };
Q_ENUM_NS(Look)
}  // namespace pull_request_look

namespace board {

// A snapshot of the few fields of a task that its card shows.
struct TaskCard {
    std::optional<std::int64_t> comments_count;
    std::optional<std::int64_t> children_count;
    std::string id;
    std::string short_id;  // the first 8 characters of the id, upper case
    std::string title;
    std::string excerpt;   // empty unless the board shows excerpts
    std::vector<sdk::TaskPullRequest> pull_requests;
    std::optional<std::string> cover_url;
    std::optional<std::vector<sdk::TaskType>> attributes;
    std::optional<std::vector<sdk::UserBrief>> assignees;
    std::optional<std::string> start_date, start_time, end_date, end_time;
    std::int64_t priority = 0;
    // The badge takes clicks (the board then opens its dial there); the card's owner decides.
    bool priority_clickable = false;
    bool is_done = false;

    static TaskCard from_task(const sdk::Task& task, bool is_done, bool with_excerpt);

    // The badge shows for a priority of 1 or more on a card that is not done.
    bool shows_priority() const { return priority >= 1 && !is_done; }
    bool overdue(QDate today) const;
    bool operator==(const TaskCard&) const = default;
};

// The first 8 characters (not bytes) of an id, upper-cased with the full mapping.
std::string short_id(std::string_view id);

// The pull-request chip: the first open pull request, else the first merged one, else the
// first; with how many others there are.
struct PullRequestSummary {
    sdk::PullRequestState state;
    std::string label;
    std::size_t others = 0;
};
std::optional<PullRequestSummary> pull_request_summary(const std::vector<sdk::TaskPullRequest>& pull_requests);
// "git-pull-request", "git-merge" or "git-pull-request-closed".
QString pull_request_icon(const sdk::PullRequestState& state);

// One attribute chip as QML reads it; colours the service sent that are not "#RRGGBB" are
// invalid, and the view falls back to the theme's.
struct AttributeChip {
    Q_GADGET
    QML_VALUE_TYPE(attribute_chip)
    Q_PROPERTY(QString attribute_id MEMBER attribute_id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QColor color MEMBER color CONSTANT)
    Q_PROPERTY(QColor text_color MEMBER text_color CONSTANT)
public:
    QString attribute_id;
    QString name;
    QColor color;
    QColor text_color;
    bool operator==(const AttributeChip&) const = default;
    static AttributeChip from(const sdk::TaskType& type);
};

// A row of the card's attribute chips (CardLists), keyed by the attribute's id.
struct CardAttribute {
    std::string id;
    AttributeChip chip;
    bool operator==(const CardAttribute&) const = default;
};
std::vector<CardAttribute> card_attributes(const std::optional<std::vector<sdk::TaskType>>& attributes);

// A row of the card's assignee avatars (CardLists), keyed by the user's id.
struct CardAvatar {
    std::string id;
    avatar::PersonAvatar avatar;
    bool operator==(const CardAvatar&) const = default;
};
// The first `count` users as stack items.
std::vector<CardAvatar> card_avatars(const std::vector<sdk::UserBrief>& users, std::size_t count, double size);

// What the card view reads: the record with its rules already applied.
class CardView {
    Q_GADGET
    QML_VALUE_TYPE(task_card)
    Q_PROPERTY(QString task_id MEMBER task_id CONSTANT)
    Q_PROPERTY(QString short_id MEMBER short_id CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString excerpt MEMBER excerpt CONSTANT)
    Q_PROPERTY(QString cover_url MEMBER cover_url CONSTANT)
    Q_PROPERTY(int priority MEMBER priority CONSTANT)
    Q_PROPERTY(bool shows_priority MEMBER shows_priority CONSTANT)
    Q_PROPERTY(bool priority_clickable MEMBER priority_clickable CONSTANT)
    Q_PROPERTY(QString range_label MEMBER range_label CONSTANT)
    Q_PROPERTY(bool overdue MEMBER overdue CONSTANT)
    Q_PROPERTY(int children_count MEMBER children_count CONSTANT)
    Q_PROPERTY(int comments_count MEMBER comments_count CONSTANT)
    // The lists themselves are drawn through CardLists, which follows them row by row.
    Q_PROPERTY(int attribute_count READ attribute_count CONSTANT)
    Q_PROPERTY(int avatar_count READ avatar_count CONSTANT)
    Q_PROPERTY(bool has_pull_request MEMBER has_pull_request CONSTANT)
    Q_PROPERTY(QString pull_request_icon MEMBER pull_request_icon CONSTANT)
    Q_PROPERTY(int pull_request_state MEMBER pull_request_state CONSTANT)
    Q_PROPERTY(QString pull_request_label MEMBER pull_request_label CONSTANT)
    Q_PROPERTY(int pull_request_others MEMBER pull_request_others CONSTANT)
    Q_PROPERTY(bool valid READ valid CONSTANT)

public:
    CardView() = default;
    CardView(const TaskCard& card, QDate today);

    QString task_id, short_id, title, excerpt, cover_url, range_label;
    // Numbers as QML's int (counts beyond its range are held at its end).
    int priority = 0;
    bool shows_priority = false;
    bool priority_clickable = false;
    bool overdue = false;
    int children_count = 0;  // 0 when absent
    int comments_count = 0;
    std::vector<CardAttribute> attribute_list;
    std::vector<CardAvatar> avatar_list;  // the first four assignees at 20
    bool has_pull_request = false;
    QString pull_request_icon;
    int pull_request_state = 0;  // pull_request_look::Look
    QString pull_request_label;
    int pull_request_others = 0;

    bool valid() const { return !task_id.isEmpty(); }
    int attribute_count() const { return int(attribute_list.size()); }
    int avatar_count() const { return int(avatar_list.size()); }
    bool operator==(const CardView&) const = default;
};

// A card that shows every part (badge, attributes, excerpt, dates, counts, pull request,
// assignees), for making one out of sight before the first real ones are needed.
CardView sample_card_view(QDate today);

// The card drag ghost: a task with the card's two flags and the grabbed card's width.
struct CardGhost {
    std::optional<sdk::Task> task;
    bool is_done = false;
    bool with_excerpt = false;
    float width = 0;
    // The card the ghost shows; invalid (nothing drawn) without a task.
    CardView render(QDate today) const;
};

}  // namespace board
