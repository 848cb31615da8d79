/*
 * Holds the state of the form that creates or edits an attribute, and sends its save. Edits to the
 * name, description and preset emit changed, after which the view reads the colours, the preview
 * label and can_save again. The preview and the request both take their colours from
 * effective_colors, so what is shown is what is sent. run_save waits for the answer while the form
 * stays alive; once the dialog has called release, awaiting_answer_ decides whether release or
 * run_save schedules the deletion.
 */
#include "task/attribute_dialog.h"

#include <QPointer>
#include <QVariantMap>

#include "board/card/swatches.h"
#include "bridge.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "sdk/error.h"
#include "view_failure.h"

namespace attribute_dialog {

namespace {

// Goes through QString because its trimming works on Unicode characters, not on single UTF-8
// bytes.
std::string trimmed(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
}

const kit::RecordRoles<PresetRow>& preset_roles() {
    static const kit::RecordRoles<PresetRow> roles = {
        kit::role("background_text", &PresetRow::background_text),
        kit::role("foreground_text", &PresetRow::foreground_text),
    };
    return roles;
}

std::vector<PresetRow> preset_rows() {
    std::vector<PresetRow> out;
    // The position is both the model's key and the number pick_preset expects, so it has to stay
    // the index into PRESETS.
    for (std::size_t i = 0; i < PRESETS.size(); ++i) out.push_back({int(i), PRESETS[i].color, PRESETS[i].text_color});
    return out;
}

}  // namespace

// "#e8def8" gives 0. A colour outside the table gives nothing, and selected_preset then reads -1.
std::optional<std::size_t> matching_preset(std::string_view color) {
    for (std::size_t i = 0; i < PRESETS.size(); ++i) {
        if (board::same_ignoring_ascii_case(color, PRESETS[i].color)) return i;
    }
    return std::nullopt;
}

// An attribute coloured "#123456" matches no preset and so keeps its own pair until a swatch is
// picked. An index past the table is treated like no preset.
std::pair<std::string, std::string> effective_colors(std::optional<std::size_t> preset,
                                                     const std::optional<sdk::TaskType>& attribute) {
    if (preset && *preset < PRESETS.size()) return {PRESETS[*preset].color, PRESETS[*preset].text_color};
    if (attribute) return {attribute->color, attribute->text_color};
    return {PRESETS[0].color, PRESETS[0].text_color};
}

sdk::task_types::AttributeDraft draft(std::string_view name, std::string_view description,
                                      std::optional<std::size_t> preset, const std::optional<sdk::TaskType>& attribute) {
    auto [color, text_color] = effective_colors(preset, attribute);
    sdk::task_types::AttributeDraft out;
    if (attribute) out.id = attribute->id;
    out.name = trimmed(name);
    out.description = trimmed(description);
    out.color = std::move(color);
    out.text_color = std::move(text_color);
    return out;
}

AttributeForm::AttributeForm(std::shared_ptr<sdk::ApiClient> client, std::string project,
                             std::optional<sdk::TaskType> attribute, QObject* parent)
    : QObject(parent),
      client_(std::move(client)),
      project_(std::move(project)),
      attribute_(std::move(attribute)),
      presets_(preset_roles()) {
    presets_.reset(preset_rows());
    // The title, the preview's stand-in name and the save label follow the interface language.
    i18n::on_language_changed(this, [this] {
        // Both signals are needed: title and save_label notify through texts_changed,
        // preview_label through changed.
        Q_EMIT texts_changed();
        Q_EMIT changed();
    });
    // The fields are set directly, without signals, since nobody can be connected to the form yet.
    if (attribute_) {
        name_ = QString::fromStdString(attribute_->name);
        description_ = QString::fromStdString(attribute_->description.value_or(""));
        preset_ = matching_preset(attribute_->color);
    }
}

QString AttributeForm::title() const {
    return QString::fromStdString(editing() ? i18n::translate("task.edit_attribute")
                                            : i18n::translate("task.new_attribute"));
}

void AttributeForm::set_name(const QString& text) {
    // Writing back the same text emits nothing, which keeps a two-way bound text field from
    // looping.
    if (text == name_) return;
    name_ = text;
    Q_EMIT changed();
}

void AttributeForm::set_description(const QString& text) {
    if (text == description_) return;
    description_ = text;
    Q_EMIT changed();
}

QString AttributeForm::color() const { return QString::fromStdString(effective_colors(preset_, attribute_).first); }

QString AttributeForm::text_color() const {
    return QString::fromStdString(effective_colors(preset_, attribute_).second);
}

QString AttributeForm::preview_label() const {
    const auto name = name_.trimmed();
    return name.isEmpty() ? QString::fromStdString(i18n::translate("task.attribute_preview")) : name;
}

bool AttributeForm::can_save() const { return !saving_ && !name_.trimmed().isEmpty(); }

QString AttributeForm::save_label() const {
    return QString::fromStdString(editing() ? i18n::translate("common.save") : i18n::translate("common.create"));
}

void AttributeForm::pick_preset(int index) {
    // An index outside 0 to 11, or the swatch already chosen, changes nothing and emits nothing.
    if (index < 0 || std::size_t(index) >= PRESETS.size() || preset_ == std::size_t(index)) return;
    preset_ = std::size_t(index);
    Q_EMIT changed();
}

void AttributeForm::save() {
    if (!can_save()) return;
    // Set before the request starts, so a second call stops at can_save. The draft is built from
    // the fields as they are now; later typing does not reach the request.
    saving_ = true;
    Q_EMIT changed();
    run_save(draft(name_.toStdString(), description_.toStdString(), preset_, attribute_));
}

// Only asks the dialog to close; a save already sent goes on and is still answered.
void AttributeForm::cancel() { Q_EMIT finished(); }

void AttributeForm::release() {
    released_ = true;
    if (!awaiting_answer_) deleteLater();
}

QCoro::Task<> AttributeForm::run_save(sdk::task_types::AttributeDraft request) {
    // The form can be destroyed during the wait, by its parent for example, so no member may be
    // touched after co_await until self has been checked.
    QPointer<AttributeForm> self(this);
    // A QCoro task runs at once up to its first suspension, so this is set before save() returns
    // and a release right after it already waits.
    awaiting_answer_ = true;
    auto pending = bridge::spawn_network(&sdk::task_types::save, client_, project_, std::move(request));
    auto result = co_await std::move(pending);
    if (!bridge::alive(self)) co_return;
    awaiting_answer_ = false;
    if (!result) {
        view_failure::handle(result.error(), {
            .report = view_failure::Report::failure("save an attribute"),
            .toast = view_failure::Toast::text("task.save_failed"),
        });
        // Opens the form for another try. After a success saving_ stays set, so the same form
        // cannot send twice.
        saving_ = false;
        Q_EMIT changed();
        if (released_) deleteLater();
        co_return;
    }
    // A slot of finished may call release, which now schedules the deletion itself; deleteLater
    // waits for the event loop, so saved still goes out. The result lives in the coroutine, not in
    // the form.
    Q_EMIT finished();
    Q_EMIT saved(*result);
    // A slot of either signal may have destroyed the form, so self is checked again before
    // released_ is read.
    if (bridge::alive(self) && released_) deleteLater();
}

}  // namespace attribute_dialog
