#pragma once

// The dialog that creates a project's attribute (a task type) or edits one: name, optional
// description, one of twelve colour pairs, a live preview.
//
//   auto* form = new attribute_dialog::AttributeForm(client, "proj", std::nullopt);
//   connect(form, &AttributeForm::saved, panel, [](const sdk::TaskType& type) { ... });
//   AttributeDialog.qml { form: form }          the view; Cancel and a save close it

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "kit/record_list_model.h"
#include "sdk/api/task_types.h"
#include "sdk/models/tasks.h"

namespace sdk {
class ApiClient;
}

namespace attribute_dialog {

struct Preset {
    const char* color;
    const char* text_color;
};
inline constexpr std::array<Preset, 12> PRESETS{{
    {"#E8DEF8", "#1D192B"}, {"#FFD8E4", "#31111D"}, {"#F9DEDC", "#410E0B"}, {"#D3E3FD", "#041E49"},
    {"#C4EED0", "#072711"}, {"#FFF0C2", "#3F2E00"}, {"#FFDDB8", "#3E1D00"}, {"#E6E0E9", "#1C1B1F"},
    {"#6750A4", "#FFFFFF"}, {"#B3261E", "#FFFFFF"}, {"#006C4B", "#FFFFFF"}, {"#1C1B1F", "#FFFFFF"},
}};

// One preset as the dialog's swatches show it, keyed by its place in PRESETS.
struct PresetRow {
    int position = 0;
    std::string background_text;
    std::string foreground_text;
    bool operator==(const PresetRow&) const = default;
};

// The first preset whose background is the attribute's colour (ASCII case ignored); the text
// colour is not compared, so an edited attribute shown on a preset saves that preset's pair.
std::optional<std::size_t> matching_preset(std::string_view color);

// What a save sends: the chosen preset, else the edited attribute's own pair, else preset 0.
std::pair<std::string, std::string> effective_colors(std::optional<std::size_t> preset,
                                                     const std::optional<sdk::TaskType>& attribute);

// The request of a save: name and description trimmed of Unicode white space; the id when
// editing (the description is then always sent; a new attribute leaves an empty one out).
sdk::task_types::AttributeDraft draft(std::string_view name, std::string_view description,
                                      std::optional<std::size_t> preset, const std::optional<sdk::TaskType>& attribute);

class AttributeForm final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the task panel or the attributes page")
    Q_PROPERTY(QString title READ title NOTIFY texts_changed)
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString name READ name WRITE set_name NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE set_description NOTIFY changed)
    Q_PROPERTY(int selected_preset READ selected_preset NOTIFY changed)
    Q_PROPERTY(QString color READ color NOTIFY changed)
    Q_PROPERTY(QString text_color READ text_color NOTIFY changed)
    Q_PROPERTY(QString preview_label READ preview_label NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool can_save READ can_save NOTIFY changed)
    Q_PROPERTY(QString save_label READ save_label NOTIFY texts_changed)
    // The swatches in order (roles: background_text, foreground_text).
    Q_PROPERTY(kit::RecordListModelBase* presets READ preset_model CONSTANT)

public:
    AttributeForm(std::shared_ptr<sdk::ApiClient> client, std::string project, std::optional<sdk::TaskType> attribute,
                  QObject* parent = nullptr);

    QString title() const;
    bool editing() const { return attribute_.has_value(); }
    QString name() const { return name_; }
    void set_name(const QString& text);
    QString description() const { return description_; }
    void set_description(const QString& text);
    int selected_preset() const { return preset_ ? int(*preset_) : -1; }
    QString color() const;
    QString text_color() const;
    QString preview_label() const;
    bool saving() const { return saving_; }
    bool can_save() const;
    QString save_label() const;
    kit::RecordListModelBase* preset_model() { return &presets_; }
    const std::vector<PresetRow>& presets() const { return presets_.records(); }

    Q_INVOKABLE void pick_preset(int index);
    // Starts a save unless the name is empty or one is under way.
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();
    // The dialog has closed: the form goes now, or, while a save is under way, once it is
    // answered (the answer still reaches `saved` or the failure toast).
    Q_INVOKABLE void release();

Q_SIGNALS:
    void changed();
    // The texts made here follow the interface language.
    void texts_changed();
    void saved(const sdk::TaskType& type);
    // The dialog should close: after a save, or on Cancel.
    void finished();

private:
    QCoro::Task<> run_save(sdk::task_types::AttributeDraft request);

    std::shared_ptr<sdk::ApiClient> client_;
    std::string project_;
    std::optional<sdk::TaskType> attribute_;
    QString name_;
    QString description_;
    std::optional<std::size_t> preset_;
    bool saving_ = false;
    bool released_ = false;
    // A save's request is out (saving_ stays set after a success: the form is done).
    bool awaiting_answer_ = false;
    kit::RecordListModel<PresetRow, &PresetRow::position> presets_;
};

}  // namespace attribute_dialog
