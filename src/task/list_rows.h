#pragma once

// Rows that other views make once for each item of a list: a pending account change in the
// profile settings, an open pull request in the link dialog. Each builder works out what its row
// shows (element ids, texts, the tick); the QML rows beside this file draw them
// (PendingChangeRow.qml, PullRequestCandidateRow.qml) and hand their clicks to the owner.
//
//   Repeater { model: section.pending; PendingChangeRow { onCancelled: (type) => section.cancel_pending(type) } }
//
// The overlapping avatar stack is `avatar::stack_item` (src/avatar.h); the rich-text editor
// draws its mention list itself (RichTextEditor.qml).

#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "avatar.h"
#include "sdk/models/people.h"

namespace list_rows {

// A pending account change of a type ("email", "password", "username") and its value: the
// notice "settings.pending.{type}" with `value` (empty when absent; a type without a text shows
// its key), and the cancel button "cancel-{type}".
struct PendingChangeRow {
    Q_GADGET
    QML_VALUE_TYPE(pending_change_row)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString cancel_id MEMBER cancel_id)
    Q_PROPERTY(QString cancel_label MEMBER cancel_label)
public:
    QString type;
    QString text;
    QString cancel_id;
    QString cancel_label;
    bool operator==(const PendingChangeRow&) const = default;
};
PendingChangeRow pending_change_row(const std::string& type, const std::optional<std::string>& value);

// An open pull request of the repository in the link dialog: its check box
// "pull-request-pick-{number}", ticked when the number is picked already; "title  #number" over
// the head branch.
struct CandidateRow {
    Q_GADGET
    QML_VALUE_TYPE(candidate_row)
    Q_PROPERTY(QString pick_id MEMBER pick_id)
    Q_PROPERTY(double number MEMBER number)
    Q_PROPERTY(bool ticked MEMBER ticked)
    Q_PROPERTY(QString title_line MEMBER title_line)
    Q_PROPERTY(QString branch MEMBER branch)
public:
    QString pick_id;
    double number = 0;  // QML reads numbers as doubles; exact far beyond any pull request
    bool ticked = false;
    QString title_line;
    QString branch;
    bool operator==(const CandidateRow&) const = default;
};
CandidateRow candidate_row(const std::string& title, const std::string& head_branch, std::int64_t number,
                           const std::vector<std::int64_t>& picked);

}  // namespace list_rows
