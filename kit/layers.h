#pragma once

// The window root's layers above the page: how many dialogs are open (views stop global keys
// while any is) and the toasts, each with a kind, a text and an optional action button.

#include <QAbstractListModel>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace kit {

class Toasts final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int dialog_count READ dialog_count NOTIFY dialogs_changed)

public:
    enum class Kind { Info, Success, Warning, Error };
    Q_ENUM(Kind)
    enum Role { IdRole = Qt::UserRole + 1, KindRole, TextRole, ActionLabelRole };

    static Toasts& instance();
    static Toasts* create(QQmlEngine*, QJSEngine*);

    // Shows a toast; the action (empty label: none) runs once and dismisses it. Returns its id.
    int show(Kind kind, QString text, QString action_label = {}, std::function<void()> action = {});
    Q_INVOKABLE void dismiss(int id);
    Q_INVOKABLE void run_action(int id);

    int dialog_count() const { return dialog_count_; }
    Q_INVOKABLE void dialog_opened();
    Q_INVOKABLE void dialog_closed();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void dialogs_changed();

private:
    Toasts() = default;
    struct Toast {
        int id;
        Kind kind;
        QString text;
        QString action_label;
        std::function<void()> action;
    };
    int row_of(int id) const;
    std::vector<Toast> toasts_;
    int next_id_ = 1;
    int dialog_count_ = 0;
};

}  // namespace kit
