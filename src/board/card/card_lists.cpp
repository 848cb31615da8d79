/*
 * Feeds two row models from one card value. set_card compares the new card with the held one, list
 * by list, and hands a model new rows only when its own list differs.
 */
#include "board/card/card_lists.h"

namespace board {

namespace {

const kit::RecordRoles<CardAttribute> attribute_roles = {
    {"attribute", [](const CardAttribute& row) { return QVariant::fromValue(row.chip); },
     [](const CardAttribute& a, const CardAttribute& b) { return a.chip == b.chip; }},
};

const kit::RecordRoles<CardAvatar> avatar_roles = {
    {"avatar", [](const CardAvatar& row) { return QVariant::fromValue(row.avatar); },
     [](const CardAvatar& a, const CardAvatar& b) { return a.avatar == b.avatar; }},
};

}  // namespace

CardLists::CardLists(QObject* parent)
    : QObject(parent), attributes_(attribute_roles, this), avatars_(avatar_roles, this) {}

void CardLists::set_card(const CardView& card) {
    if (card == card_) return;
    // Most redraws of a card change neither list: those leave the models alone.
    if (card.attribute_list != card_.attribute_list) attributes_.replace(card.attribute_list);
    if (card.avatar_list != card_.avatar_list) avatars_.replace(card.avatar_list);
    // Stored after the comparisons above, which need the previous card, and before the signal, so
    // that a handler reading card() gets the new one.
    card_ = card;
    Q_EMIT card_changed();
}

}  // namespace board
