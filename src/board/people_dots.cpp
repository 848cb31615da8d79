/*
 * Turns the people present in a task into a short list of dots and keeps that list in a model for
 * QML. person_dots() builds the value, and PeopleDots takes it as a QVariant, touching its rows
 * and emitting dots_changed only when the list differs.
 */
#include "board/people_dots.h"

#include "avatar.h"

namespace board {

namespace {

const kit::RecordRoles<PersonDot> dot_roles = {
    kit::role("user_id", &PersonDot::id),
    {"dot_color", [](const PersonDot& dot) { return QVariant(dot.color); },
     [](const PersonDot& a, const PersonDot& b) { return a.color == b.color; }},
    kit::role("is_agent", &PersonDot::is_agent),
    kit::role("away", &PersonDot::away),
};

}  // namespace

PersonDots person_dots(const std::vector<presence::PresentPerson>& people) {
    PersonDots out;
    out.reserve(std::min(people.size(), max_person_dots));
    for (const auto& person : people) {
        if (out.size() == max_person_dots) break;
        out.push_back({person.user.id, avatar::user_color(person.user), person.user.is_agent,
                       person.state == presence::State::Away});
    }
    return out;
}

PeopleDots::PeopleDots(QObject* parent) : QObject(parent), rows_(dot_roles, this) {}

void PeopleDots::set_dots(const QVariant& dots) {
    // A variant that holds no PersonDots yields an empty list, which clears the rows.
    PersonDots next = dots.value<PersonDots>();
    if (next == rows_.records()) return;
    rows_.replace(std::move(next));
    Q_EMIT dots_changed();
}

}  // namespace board
