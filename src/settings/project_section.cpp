/*
 * Holds one project's settings and sends each change as a partial update of its own. The setters
 * fill in just the fields they change and pass through one save step, which starts a detached
 * coroutine; its answer is toasted and, if the section still exists, replaces the stored project
 * and notifies the listener. Deletion runs separately and reports straight to a copy of the
 * listener. The public link switch alone is shown before the service answers, so it needs a way
 * back.
 */
#include "settings/project_section.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickItem>

#include <algorithm>
#include <string_view>

#include "abilities.h"
#include "bridge.h"
#include "i18n.h"
#include "sdk/api/projects.h"
#include "task/page_openers.h"
#include "kit/swatches.h"
#include "view_failure.h"
#include "view_notice.h"

namespace settings {

namespace {

// Byte-wise on UTF-8: only the ASCII letters fold.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The size test has to come first: std::equal takes no end for `b` and would otherwise read
    // past it.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

bool quitting() { return !QCoreApplication::instance() || QCoreApplication::closingDown(); }

// Not tied to the section's life: the answer is reported and toasted also when the user has
// opened another section meanwhile.
QCoro::Task<> send_update(QPointer<ProjectSection> section, std::shared_ptr<sdk::ApiClient> api, std::string slug,
                          sdk::ProjectUpdate update) {
    // Read now because `update` is moved away on the next line; the answer needs to know whether
    // the switch was part of the request.
    const bool link = update.public_link.has_value();
    auto pending = bridge::spawn_network(&sdk::projects::update, std::move(api), std::move(slug), std::move(update));
    auto result = co_await std::move(pending);
    // The wait can end while the application shuts down; nothing is then toasted and the section
    // is left untouched.
    if (quitting()) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("save a project"),
                                              .toast = view_failure::Toast::display_text()});
    } else {
        view_notice::show_for(view_notice::Kind::Success, QString::fromStdString(i18n::translate("settings.saved")));
    }
    // The QPointer is null once the section is destroyed. The result is moved only here, after the
    // failure branch has read its error.
    if (section) section->apply_save(std::move(result), link);
}

// The listener is kept apart from the section: a deletion answered after the section has gone
// still reaches the settings view.
QCoro::Task<> send_delete(std::shared_ptr<sdk::ApiClient> api, std::string slug, ProjectSection::Listener listener) {
    auto pending = bridge::spawn_network(&sdk::projects::delete_, std::move(api), std::move(slug));
    auto result = co_await std::move(pending);
    if (quitting()) co_return;
    if (!result) {
        view_failure::handle(result.error(), {.report = view_failure::Report::api("delete a project"),
                                              .toast = view_failure::Toast::display_text()});
        // A refused deletion does not reach the listener, so `Deleted` means that the service
        // accepted it.
        co_return;
    }
    if (listener) listener(ProjectSectionEvent::Deleted);
}

}  // namespace

const QStringList& project_colors() {
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const QStringList colors = [] {
        QStringList out;
        for (const auto colour : kit::swatch_palette) out << QString::fromUtf8(colour.data(), qsizetype(colour.size()));
        return out;
    }();
    return colors;
}

QString chosen_color(const std::optional<std::string>& color) {
    if (!color) return {};
    // Returns the palette's own spelling, not the stored one, so that callers can compare it
    // exactly with the offered entries: a stored "#AABBCC" would match an entry "#aabbcc". No
    // colour and a colour outside the palette both give an empty string.
    for (const auto& entry : project_colors())
        if (same_ignoring_ascii_case(*color, entry.toStdString())) return entry;
    return {};
}

bool may_edit(const sdk::Project& project) {
    // Either grant is enough.
    return abilities::has(project.abilities, "settings_manage") || project.can_manage;
}

// Sets these three fields and leaves the colour and the switches unset. An emptied description or
// instructions text is set to "", not left out.
sdk::ProjectUpdate general_update(const QString& name, const QString& description, const QString& instructions) {
    sdk::ProjectUpdate update;
    update.name = name.trimmed().toStdString();
    update.description = description.trimmed().toStdString();
    update.agent_instructions = instructions.trimmed().toStdString();
    return update;
}

// The texts are read from `project_`, since the parameter has already been moved from. Members
// initialise in the order the class declares them, so `project_` must stay declared ahead of them.
ProjectSection::ProjectSection(sdk::Project project, std::shared_ptr<sdk::ApiClient> api, QObject* parent)
    : QObject(parent),
      project_(std::move(project)),
      api_(std::move(api)),
      name_text_(QString::fromStdString(project_.name)),
      description_text_(QString::fromStdString(project_.description.value_or(""))),
      instructions_text_(QString::fromStdString(project_.agent_instructions.value_or(""))),
      instructions_placeholder_(QString::fromStdString(i18n::translate("settings.project_instructions_placeholder"))),
      public_link_(project_.public_link) {}

void ProjectSection::save_general() { save(general_update(name_text_, description_text_, instructions_text_)); }

void ProjectSection::pick_color(const QString& color) {
    sdk::ProjectUpdate update;
    update.color = color.toStdString();
    save(std::move(update));
}

void ProjectSection::set_public_link(bool on) {
    // Shown at once; `project_` keeps the last value the service confirmed, which is what a
    // refusal restores.
    public_link_ = on;
    Q_EMIT changed();
    sdk::ProjectUpdate update;
    update.public_link = on;
    save(std::move(update));
}

void ProjectSection::set_disable_tests(bool on) {
    sdk::ProjectUpdate update;
    // Unlike the public link, nothing changes locally until the answer replaces `project_`.
    update.disable_tests = on;
    save(std::move(update));
}

void ProjectSection::save(sdk::ProjectUpdate update) {
    if (!api_) return;
    // Uses the slug of the project as last answered, so a save that changed it is followed by
    // requests to the new one.
    send_update(this, api_, project_.slug, std::move(update));
}

void ProjectSection::apply_save(sdk::Result<sdk::Project> result, bool sent_public_link) {
    if (!result) {
        // A refused switch goes back to what the service holds; other refusals leave it alone.
        if (sent_public_link && public_link_ != project_.public_link) {
            public_link_ = project_.public_link;
            Q_EMIT changed();
        }
        return;
    }
    project_ = std::move(result.value());
    // The service's value wins over the switch as clicked, whichever field the save was for.
    public_link_ = project_.public_link;
    Q_EMIT changed();
    // Called last, when the section already holds the new project.
    if (listener_) listener_(ProjectSectionEvent::Saved);
}

void ProjectSection::confirm_delete(QQuickItem* over) {
    // The dialog's callback may run after the section is gone; it then deletes nothing.
    QPointer<ProjectSection> self(this);
    page_openers::open_confirmation(over, page_openers::delete_project(project_.name), [self](const std::string&) {
        if (self) self->remove();
    });
}

void ProjectSection::remove() {
    if (!api_) return;
    send_delete(api_, project_.slug, listener_);
}

}  // namespace settings
