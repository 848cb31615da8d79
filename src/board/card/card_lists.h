#pragma once

// The lists a card draws with a Repeater, its attribute chips and its assignees' avatars, as
// list models that change row by row: a card drawn again with another title, a moved card or a
// drag frame keeps its chips and avatars, and a new attribute inserts one chip.
//
//   CardLists { id: lists; card: card.card_data }      in TaskCardItem.qml
//   Repeater { model: lists.attributes; AttributeChipItem {} }
//   AvatarStack { avatars: lists.avatars }

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "board/card/card.h"
#include "kit/record_list_model.h"

namespace board {

class CardLists : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(board::CardView card READ card WRITE set_card NOTIFY card_changed)
    // Rows {attribute}: attribute_chip, in the task's order.
    Q_PROPERTY(kit::RecordListModelBase* attributes READ attributes CONSTANT)
    // Rows {avatar}: person_avatar stack items, the first four assignees.
    Q_PROPERTY(kit::RecordListModelBase* avatars READ avatars CONSTANT)

public:
    explicit CardLists(QObject* parent = nullptr);

    const CardView& card() const { return card_; }
    void set_card(const CardView& card);
    kit::RecordListModelBase* attributes() { return &attributes_; }
    kit::RecordListModelBase* avatars() { return &avatars_; }
    const kit::RecordListModel<CardAttribute>& attribute_model() const { return attributes_; }
    const kit::RecordListModel<CardAvatar>& avatar_model() const { return avatars_; }

Q_SIGNALS:
    void card_changed();

private:
    CardView card_;
    kit::RecordListModel<CardAttribute> attributes_;
    kit::RecordListModel<CardAvatar> avatars_;
};

}  // namespace board
