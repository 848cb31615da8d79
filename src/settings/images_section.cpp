/*
 * Checks a picked file, sends it or a removal to the service, and keeps the section's copy of the
 * project in step with the answer. An upload or a removal starts a coroutine that holds its own
 * client, slug and kind, so it needs nothing from the section while it waits. Both end in
 * apply_result, the one place where the project is replaced and the upload mark cleared. The
 * getters read straight from that copy, so a new answer reaches them through the changed signal
 * alone.
 */
#include "settings/images_section.h"

#include <QFile>
#include <QPointer>

#include "bridge.h"
#include "i18n.h"
#include "sdk/api/project_images.h"
#include "settings/pictures.h"
#include "settings/project_section.h"
#include "shell/badge.h"
#include "view_failure.h"
#include "view_notice.h"

namespace settings {

namespace project_images {

// The length is passed along because a string_view need not end in a zero byte. When badge_initial
// finds no letter, as an empty string, the result is "?".
QString avatar_letter(std::string_view name) {
    const QString trimmed = QString::fromUtf8(name.data(), qsizetype(name.size())).trimmed();
    const std::string letter = shell::badge_initial(trimmed.toStdString());
    return letter.empty() ? QStringLiteral("?") : QString::fromStdString(letter);
}

// The size is tested before any byte is read, so an oversized file is TooLarge whatever it holds.
// A file of exactly 5242880 bytes still passes.
PictureCheck check_picture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return PictureCheck::Unreadable;
    if (file.size() > max_picture_bytes) return PictureCheck::TooLarge;
    // A file shorter than eight bytes gives a shorter head and no error, so an empty file ends as
    // NotAPicture. A failed read can also give an empty array, which is why the error is looked at
    // before the signatures.
    const QByteArray head = file.read(8);
    if (file.error() != QFileDevice::NoError) return PictureCheck::Unreadable;
    // Only the leading bytes decide; the file's extension is never looked at.
    static const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray jpeg("\xff\xd8\xff", 3);
    if (head.startsWith(png) || head.startsWith(jpeg)) return PictureCheck::Fine;
    return PictureCheck::NotAPicture;
}

}  // namespace project_images

namespace {

QString address(const std::optional<std::string>& url) { return url ? QString::fromStdString(*url) : QString(); }

// Neither is tied to the section's life: the change goes on when the user opens another
// section, and its answer is then dropped.
QCoro::Task<> send_picture(QPointer<ImagesSection> section, std::shared_ptr<sdk::ApiClient> api, std::string slug,
                           std::string kind, std::string path) {
    auto pending = bridge::spawn_network(&settings::set_project_picture, std::move(api), std::move(slug),
                                         std::move(kind), std::move(path));
    auto result = co_await std::move(pending);
    // The section may have been destroyed during the wait, so the pointer is tested before it is
    // used.
    if (!bridge::alive(section)) co_return;
    section->apply_result(std::move(result));
}

QCoro::Task<> send_removal(QPointer<ImagesSection> section, std::shared_ptr<sdk::ApiClient> api, std::string slug,
                           std::string kind) {
    auto pending = bridge::spawn_network(&sdk::project_images::delete_, std::move(api), std::move(slug),
                                         std::move(kind));
    auto result = co_await std::move(pending);
    if (!bridge::alive(section)) co_return;
    if (!result) {
        // A removal fails with a plain service error, while apply_result takes the upload kind of
        // result, so the error is wrapped to let both changes share one handler.
        section->apply_result(uploads::Failure(std::move(result).error()));
        co_return;
    }
    section->apply_result(std::move(*result));
}

}  // namespace

ImagesSection::ImagesSection(std::shared_ptr<sdk::ApiClient> api, sdk::Project project, QObject* parent)
    : QObject(parent), api_(std::move(api)), project_(std::move(project)) {}

ImagesSection::~ImagesSection() = default;

QString ImagesSection::avatar_url() const { return address(project_.avatar_url); }

QString ImagesSection::background_url() const { return address(project_.background_url); }

// A project without a colour is passed on as an empty string.
QColor ImagesSection::avatar_color() const { return shell::badge_background(project_.color.value_or("")); }

bool ImagesSection::can_edit() const { return may_edit(project_); }

void ImagesSection::upload(const QString& kind, const QUrl& file) {
    // A file that is not on the local disk is ignored without a message.
    if (!api_ || !file.isLocalFile()) return;
    const QString path = file.toLocalFile();
    if (path.isEmpty()) return;
    // What the service would refuse is not sent: a wrong or oversized file is told at once.
    switch (project_images::check_picture(path)) {
    case project_images::PictureCheck::Fine:
        break;
    case project_images::PictureCheck::NotAPicture:
    case project_images::PictureCheck::TooLarge:
        view_notice::show_for(view_notice::Kind::Error, QString::fromStdString(i18n::translate("project_images.not_a_picture")));
        return;
    case project_images::PictureCheck::Unreadable:
        view_failure::handle_text("read " + path.toStdString(),
                                  {.report = view_failure::Report::failure("change a project image"),
                                   .toast = view_failure::Toast::text("settings.save_failed")});
        return;
    }
    // Set only once the check has passed, so a refused file never shows as uploading.
    uploading_ = kind;
    Q_EMIT changed();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    send_picture(this, api_, project_.slug, kind.toStdString(), path.toStdString());
}

void ImagesSection::remove(const QString& kind) {
    if (!api_) return;
    send_removal(this, api_, project_.slug, kind.toStdString());
}

void ImagesSection::apply_result(uploads::Result<sdk::Project> result) {
    uploading_.clear();
    if (!result) {
        const auto& failure = result.error();
        view_failure::Options options{.report = view_failure::Report::failure("change a project image"),
                                      .toast = view_failure::Toast::text("settings.save_failed")};
        // A failure holds a service error or only a text, and each goes to its own handler with
        // the same report and toast.
        if (failure.error) view_failure::handle(*failure.error, std::move(options));
        else view_failure::handle_text(failure.with_cause(), std::move(options));
        Q_EMIT changed();
        return;
    }
    // The project is replaced before either signal goes out, so a slot that calls back into the
    // getters sees the new pictures.
    project_ = std::move(*result);
    Q_EMIT changed();
    Q_EMIT project_changed(project_);
}

}  // namespace settings
