/*
 * Builds each confirmation as plain data, turns it into texts in the current locale and shows them
 * in a QML dialog. The builders only fill in locale keys, values and a subject, so nothing is
 * translated until open_confirmation calls texts. On confirm, the dialog's signal reaches a relay
 * object, which calls the caller's action with the subject. The dialog deletes itself after
 * closing, and the relay goes with it.
 */
#include "task/page_openers.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include "i18n.h"
#include "qml_prepare.h"
#include "view_failure.h"

namespace page_openers {

namespace {
// Runs the confirmed action; a child of the dialog, so it goes with it.
class ConfirmRelay final : public QObject {
    Q_OBJECT
public:
    ConfirmRelay(std::function<void()> run, QObject* parent) : QObject(parent), run_(std::move(run)) {}
public Q_SLOTS:
    // A real slot, because the string-based connect in open_confirmation cannot take a lambda.
    void run() {
        if (run_) run_();
    }

private:
    std::function<void()> run_;
};
}  // namespace

Confirmation delete_attribute(const sdk::TaskType& type) {
    return {.title_key = "attributes.delete_title",
            .title_args = {{"name", type.name}},
            .body_key = "attributes.delete_body",
            .confirm_key = "common.delete",
            .subject = type.id};
}

// The subject is text, so the number travels in decimal: id 42 arrives at the action as "42".
Confirmation delete_role(std::int64_t id, std::string name) {
    return {.title_key = "roles.delete_title",
            .title_args = {{"name", std::move(name)}},
            .body_key = "roles.delete_text",
            .confirm_key = "common.delete",
            .subject = std::to_string(id)};
}

Confirmation remove_agent(std::string id, std::string name) {
    return {.title_key = "agents.remove_title",
            .title_args = {{"name", std::move(name)}},
            .body_key = "agents.remove_body",
            .confirm_key = "common.delete",
            .subject = std::move(id)};
}

Confirmation remove_member(std::string id, std::string name) {
    return {.title_key = "members.remove_title",
            .title_args = {{"name", std::move(name)}},
            .body_key = "members.remove_body",
            .confirm_key = "members.remove",
            .subject = std::move(id)};
}

// With body_key left empty, texts takes plain_body, so a server name that happens to equal a
// locale key is still shown unchanged.
Confirmation delete_server(const sdk::SshServer& server) {
    // The body is the server's name as the user gave it.
    return {.title_key = "servers.remove", .confirm_key = "common.delete", .subject = server.id,
            .plain_body = server.name};
}

// No subject is set, so the action receives "" and must know its project by itself.
Confirmation delete_project(std::string name) {
    return {.title_key = "settings.project_delete_title",
            .body_key = "settings.project_delete_body",
            .body_args = {{"name", std::move(name)}},
            .confirm_key = "common.delete"};
}

Confirmation disconnect_repository() {
    return {.title_key = "repository.github.disconnect", .cancel_key = "common.cancel",
            .confirm_key = "repository.github.disconnect"};
}

Confirmation revoke_application(std::string installation_id) {
    return {.title_key = "project_applications.revoke",
            .body_key = "project_applications.revokeConfirm",
            .confirm_key = "project_applications.revoke",
            .subject = std::move(installation_id)};
}

ConfirmationTexts texts(const Confirmation& confirmation) {
    // An empty key gives an empty text without a lookup, which is how a confirmation without a
    // body ends up with an empty one.
    const auto text = [](const std::string& key, const TextArgs& args) {
        if (key.empty()) return QString();
        return QString::fromStdString(args.empty() ? i18n::translate(key) : i18n::translate_with(key, args));
    };
    // A body key wins over plain_body: the plain text is read only when the key is empty.
    const QString body = confirmation.body_key.empty() ? QString::fromStdString(confirmation.plain_body)
                                                       : text(confirmation.body_key, confirmation.body_args);
    return {text(confirmation.title_key, confirmation.title_args), body,
            text(confirmation.cancel_key, {}), text(confirmation.confirm_key, {})};
}

QObject* open_confirmation(QQuickItem* over, const Confirmation& confirmation,
                           std::function<void(const std::string& subject)> action) {
    // The null check comes first because the next line dereferences `over` once an engine was
    // found.
    QQmlEngine* engine = over ? qmlEngine(over) : nullptr;
    if (!engine || !over->window()) return nullptr;
    QQmlComponent component(engine, qml_plugins::view_url("ConfirmDialog", "Kit"));
    const auto shown = texts(confirmation);
    const QVariantMap initial{{QStringLiteral("parent"), QVariant::fromValue(over->window()->contentItem())},
                              {QStringLiteral("title"), shown.title},
                              {QStringLiteral("body"), shown.body},
                              {QStringLiteral("cancel_text"), shown.cancel},
                              {QStringLiteral("confirm_text"), shown.confirm}};
    QObject* dialog = component.isError() ? nullptr : component.createWithInitialProperties(initial, qmlContext(over));
    if (!dialog) {
        view_failure::handle_text(component.errorString().toStdString(),
                                  {.report = view_failure::Report::failure("open a dialog")});
        return nullptr;
    }
    // The "parent" property set above only places the dialog visually. This sets the QObject
    // owner, so a dialog still open is destroyed together with `over`.
    dialog->setParent(over);
    // The dialog keeps its own copy: the row may change or go while it is open.
    QObject::connect(dialog, SIGNAL(closed()), dialog, SLOT(deleteLater()));
    // Captures the subject by value, since `confirmation` is a reference that may be gone by the
    // time the user confirms.
    auto run = [action = std::move(action), subject = confirmation.subject] {
        if (action) action(subject);
    };
    // Signal and slot are matched by name at run time, as the dialog is known here only as a
    // QObject.
    QObject::connect(dialog, SIGNAL(confirmed()), new ConfirmRelay(std::move(run), dialog), SLOT(run()));
    // Opened last, so both connections are in place before the dialog can emit anything.
    QMetaObject::invokeMethod(dialog, "open");
    // The pointer dangles once the dialog has closed and been deleted, so a caller that keeps it
    // needs a QPointer.
    return dialog;
}

}  // namespace page_openers

#include "page_openers.moc"
