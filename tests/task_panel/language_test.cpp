// Texts made in C++ by the zen view, the schedule field and the attribute dialog follow a switch
// of the interface language while they are open, and tell their views.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QSignalSpy>

#include <functional>
#include <memory>

#include "i18n.h"
#include "i18n_signal.h"
#include "task/attribute_dialog.h"
#include "task/panel.h"
#include "task/schedule_field.h"
#include "task/zen.h"

namespace {

// The locale is set before the notification, so that listeners making their texts again already
// read the new language.
void switch_to(const char* locale) {
    i18n::set_current_locale(locale);
    i18n::LanguageSignal::instance()->notify();
}

// The object under test, the text it shows now, and the signal its views hear.
struct Shown {
    // Keeps the object alive for text, which holds only a plain pointer to it.
    std::shared_ptr<QObject> owner;
    std::function<QString()> text;
    const char* signal;  // SIGNAL() of the notification
};

struct LanguageCase {
    const char* name;
    // A function rather than a finished object, so that each case is made after the switch to
    // English.
    std::function<Shown()> make;
    const char* english;
    const char* russian;
};

// A fixed day keeps the schedule's texts independent of the clock.
const QDate today(2026, 3, 10);

Shown zen_title() {
    auto zen = std::make_shared<task_zen::TaskZen>(nullptr, true, true, sdk::Instant{});
    return {zen, [z = zen.get()] { return z->title(); }, SIGNAL(content_changed())};
}

// Both ends count: 10 to 12 March makes 3 days.
Shown schedule_days() {
    auto field = std::make_shared<schedule::ScheduleField>([] { return today; });
    field->set_value({QDate(2026, 3, 10), std::nullopt, QDate(2026, 3, 12), std::nullopt});
    return {field, [f = field.get()] { return f->day_count_text(); }, SIGNAL(changed())};
}

Shown schedule_preset() {
    auto field = std::make_shared<schedule::ScheduleField>([] { return today; });
    return {field, [f = field.get()] { return f->presets().front().label; }, SIGNAL(changed())};
}

// The reader is copied into the closure because it is called after this function has returned. The
// signal is a parameter since the form announces its title and save label through texts_changed,
// but its preview through changed.
Shown attribute(std::function<QString(const attribute_dialog::AttributeForm&)> read, const char* signal) {
    auto form = std::make_shared<attribute_dialog::AttributeForm>(nullptr, "acme", std::nullopt);
    return {form, [f = form.get(), read] { return read(*f); }, signal};
}

const LanguageCase cases[] = {
    {"zen title", zen_title, "Comment", "Комментарий"},
    {"schedule day count", schedule_days, "3 days", "дней: 3"},
    {"schedule preset", schedule_preset, "Today", "Сегодня"},
    {"attribute title",
     [] { return attribute([](const auto& f) { return f.title(); }, SIGNAL(texts_changed())); }, "New attribute",
     "Новый атрибут"},
    {"attribute save label",
     [] { return attribute([](const auto& f) { return f.save_label(); }, SIGNAL(texts_changed())); }, "Create",
     "Создать"},
    {"attribute preview", [] { return attribute([](const auto& f) { return f.preview_label(); }, SIGNAL(changed())); },
     "Attribute", "Атрибут"},
};

// Each object stays open across the switch; making a new one would not show that an old one
// follows.
TEST(LanguageSwitch, OpenViewsMakeTheirTextsAgain) {
    for (const auto& c : cases) {
        switch_to("en");
        const auto shown = c.make();
        EXPECT_EQ(shown.text().toStdString(), c.english) << c.name;
        // Set up after the English text was read and before the switch, so only what the switch
        // causes is counted.
        QSignalSpy notified(shown.owner.get(), shown.signal);
        switch_to("ru");
        EXPECT_EQ(shown.text().toStdString(), c.russian) << c.name;
        EXPECT_GE(notified.count(), 1) << c.name;
    }
    // The locale is shared by the whole process, so it is put back for the tests that follow.
    switch_to("en");
}

// The presets' labels change in place: the buttons keep their delegates.
TEST(LanguageSwitch, PresetLabelsChangeByRows) {
    switch_to("en");
    schedule::ScheduleField field([] { return today; });
    auto* presets = field.preset_model();
    QSignalSpy resets(presets, &QAbstractItemModel::modelReset);
    QSignalSpy removed(presets, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(presets, &QAbstractItemModel::dataChanged);
    switch_to("ru");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    // One change must cover all rows: its first two arguments are the top left and bottom right
    // index, here row 0 and the last row. Asserted, because front() needs an entry.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.front().at(0).toModelIndex().row(), 0);
    EXPECT_EQ(changed.front().at(1).toModelIndex().row(), presets->rowCount() - 1);
    switch_to("en");
}

}  // namespace
