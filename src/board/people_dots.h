#pragma once

// The dots of the people in a task, on its card's upper edge: at most five, each in the person's
// colour (a ring of it when away), square-cornered for an agent. The board's marks hand a
// task's dots over as one value; PeopleDots shows them as a list model that changes row by row,
// so a person coming or going redraws that dot alone.
//
//   PeopleDots { id: dots; dots: mark.people }          in ColumnMarks.qml
//   Repeater { model: dots.rows; ... }                  rows {user_id, dot_color, is_agent, away}

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

#include "board/presence_view.h"
#include "kit/record_list_model.h"

namespace board {

struct PersonDot {
    std::string id;  // the user's
    QColor color;
    bool is_agent = false;
    bool away = false;
    bool operator==(const PersonDot&) const = default;
};
using PersonDots = std::vector<PersonDot>;

// A card shows this many dots at most.
inline constexpr std::size_t max_person_dots = 5;

// The dots of the people in a task, the first max_person_dots of them.
PersonDots person_dots(const std::vector<presence::PresentPerson>& people);

class PeopleDots : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A board::PersonDots value (the marks' "people" role).
    Q_PROPERTY(QVariant dots READ dots WRITE set_dots NOTIFY dots_changed)
    Q_PROPERTY(kit::RecordListModelBase* rows READ rows CONSTANT)

public:
    explicit PeopleDots(QObject* parent = nullptr);
    QVariant dots() const { return QVariant::fromValue(rows_.records()); }
    void set_dots(const QVariant& dots);
    kit::RecordListModelBase* rows() { return &rows_; }
    const kit::RecordListModel<PersonDot>& row_model() const { return rows_; }

Q_SIGNALS:
    void dots_changed();

private:
    kit::RecordListModel<PersonDot> rows_;
};

}  // namespace board

Q_DECLARE_METATYPE(board::PersonDots)
