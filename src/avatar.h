#pragma once

// A person or an AI agent as a small picture, or as initials on a colour of their own.
//
//   Q_PROPERTY(avatar::PersonAvatar owner READ owner ...)     a view-model hands one to QML
//   PersonAvatar { avatar: model.owner; ring: true }          the view draws it
//
// People are circles, agents rounded squares. A picture that cannot be shown (no address, an
// error answer, bytes that are no picture, a time-out) gives the initials instead.

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <string_view>
#include <vector>

#include "sdk/models/people.h"

namespace avatar {

class PersonAvatar {
    Q_GADGET
    QML_VALUE_TYPE(person_avatar)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString initials READ initials_text)
    Q_PROPERTY(QString avatar_url MEMBER avatar_url)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(double size MEMBER size)
    Q_PROPERTY(bool is_agent MEMBER is_agent)
    Q_PROPERTY(bool ring MEMBER ring)
    Q_PROPERTY(double radius READ radius)
    Q_PROPERTY(QString picture_source READ picture_source)

public:
    QString name;
    QString avatar_url;  // empty: no picture
    QColor color;
    double size = 24;
    bool is_agent = false;
    bool ring = false;

    QString initials_text() const;
    // 0.3 × size for an agent, a circle for a person.
    double radius() const { return (is_agent ? 0.3 : 0.5) * size; }
    // The rounded picture through the program's picture client; empty without an address.
    QString picture_source() const;
    bool operator==(const PersonAvatar&) const = default;
};

// The first characters of the first two words (split at Unicode white space), upper-cased with
// the full mapping; empty for a name without words.
std::string initials(std::string_view name);

// The user's own colour when it is "#" and six hex digits, else one of eight by a hash of the id.
QColor user_color(const sdk::UserBrief& user);
// The same rule as text: the user's own colour text unchanged, else "#" and six lower-case hex
// digits of the palette colour (a shared cursor's colour).
std::string user_color_hex(const sdk::UserBrief& user);

// The avatar of a user at `size` logical pixels; no ring.
PersonAvatar user_avatar(const sdk::UserBrief& user, double size);

// One avatar of an overlapping stack (AvatarStack.qml draws them): the user's avatar with its
// ring flag set; the stack puts it in a 2 px ring of the user's colour, round for a person and
// a rounded square for an agent, each after the first overlapping its predecessor by 30 %.
PersonAvatar stack_item(const sdk::UserBrief& user, double size);
// The first `count` users of a list as stack items.
QVariantList stack_items(const std::vector<sdk::UserBrief>& users, std::size_t count, double size);

}  // namespace avatar
