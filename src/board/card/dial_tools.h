#pragma once

// The priority dial's arithmetic and badge colours for QML, as the singleton PriorityDial:
//
//   color: PriorityDial.foreground(root.value, Theme.dark)
//   onPressed: (p) => owner.press_dial(p)      owners keep the state (board/card/priority_dial.h)

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <optional>
#include <string>

namespace board {

// How the board's dial draws a value: 121 dots over the arc, the first lit ones in the colour
// of the value's bucket, and 11 value marks over them.
namespace dial_face {

inline constexpr int dot_count = 121;
inline constexpr int mark_count = 11;

// The last lit dot: round(120 × value / 10), halves away from zero; none below value 1, when
// every dot is unlit.
std::optional<int> last_lit_dot(std::int64_t value);
bool dot_lit(int dot, std::int64_t value);
// Mark i is drawn in the faint background colour while 1 ≤ i ≤ value, else in the muted one.
bool mark_on(int mark, std::int64_t value);
// The lit colour of a value's bucket, none for no bucket (the muted text colour then).
std::optional<QColor> lit_color(std::int64_t value, bool dark);
// The text key of the value's bucket name ("priority.none" … "priority.urgent"), and that name.
const char* bucket_key(std::int64_t value);
std::string bucket_label(std::int64_t value);

}  // namespace dial_face

class PriorityDialTools final : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PriorityDial)
    QML_SINGLETON
    Q_PROPERTY(int tick_count READ tick_count CONSTANT)
    Q_PROPERTY(int dot_count READ dot_count CONSTANT)
    Q_PROPERTY(int mark_count READ mark_count CONSTANT)

public:
    explicit PriorityDialTools(QObject* parent = nullptr) : QObject(parent) {}
    int tick_count() const;
    Q_INVOKABLE qint64 value_at(QPointF center, QPointF pointer) const;
    Q_INVOKABLE int bucket(qint64 value) const;
    Q_INVOKABLE QColor foreground(qint64 value, bool dark) const;
    Q_INVOKABLE QColor background(qint64 value, bool dark) const;
    Q_INVOKABLE int lit_ticks(qint64 value) const;
    Q_INVOKABLE double angle_of(qint64 value) const;
    int dot_count() const { return dial_face::dot_count; }
    int mark_count() const { return dial_face::mark_count; }
    Q_INVOKABLE bool dot_lit(int dot, qint64 value) const { return dial_face::dot_lit(dot, value); }
    Q_INVOKABLE bool mark_on(int mark, qint64 value) const { return dial_face::mark_on(mark, value); }
    // The bucket's lit colour, or `fallback` when the value has no bucket.
    Q_INVOKABLE QColor lit_color(qint64 value, bool dark, const QColor& fallback) const;
    // QML looks it up in I18n.texts, so that it follows a change of language.
    Q_INVOKABLE QString bucket_key(qint64 value) const { return QString::fromLatin1(dial_face::bucket_key(value)); }
};

}  // namespace board
