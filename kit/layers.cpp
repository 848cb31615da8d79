#include "kit/layers.h"

#include <QQmlEngine>

namespace kit {

Toasts& Toasts::instance() {
    static Toasts* toasts = new Toasts;
    return *toasts;
}

Toasts* Toasts::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

int Toasts::show(Kind kind, QString text, QString action_label, std::function<void()> action) {
    const int id = next_id_++;
    beginInsertRows({}, int(toasts_.size()), int(toasts_.size()));
    toasts_.push_back({id, kind, std::move(text), std::move(action_label), std::move(action)});
    endInsertRows();
    return id;
}

int Toasts::row_of(int id) const {
    for (std::size_t row = 0; row < toasts_.size(); ++row)
        if (toasts_[row].id == id) return int(row);
    return -1;
}

void Toasts::dismiss(int id) {
    const int row = row_of(id);
    if (row < 0) return;
    beginRemoveRows({}, row, row);
    toasts_.erase(toasts_.begin() + row);
    endRemoveRows();
}

void Toasts::run_action(int id) {
    const int row = row_of(id);
    if (row < 0) return;
    // Dismissed first, so an action that shows a new toast or runs again finds this one gone.
    auto action = std::move(toasts_[std::size_t(row)].action);
    dismiss(id);
    if (action) action();
}

void Toasts::dialog_opened() {
    ++dialog_count_;
    Q_EMIT dialogs_changed();
}

void Toasts::dialog_closed() {
    if (dialog_count_ == 0) return;  // an unmatched close must not drive the count below zero
    --dialog_count_;
    Q_EMIT dialogs_changed();
}

int Toasts::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(toasts_.size());
}

QVariant Toasts::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(toasts_.size())) return {};
    const Toast& toast = toasts_[std::size_t(index.row())];
    switch (role) {
    case IdRole: return toast.id;
    case KindRole: return QVariant::fromValue(toast.kind);
    case TextRole: return toast.text;
    case ActionLabelRole: return toast.action_label;
    default: return {};
    }
}

QHash<int, QByteArray> Toasts::roleNames() const {
    return {{IdRole, "toast_id"}, {KindRole, "kind"}, {TextRole, "text"}, {ActionLabelRole, "action_label"}};
}

}  // namespace kit
