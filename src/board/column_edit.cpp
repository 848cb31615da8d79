/*
 * Holds the draft of the column form and turns it into a create or update request. Opening goes
 * through reset, which fills the draft from a column or blanks it for a new one; the setters and
 * the colour picks then change only that draft. save checks and trims it through values, hands the
 * request to the board and closes the form. The swatch rows are derived from color_ and
 * custom_color_, so show_swatches has to run after either changes.
 */
#include "board/column_edit.h"

#include "board/card/swatches.h"
#include "board/model.h"
#include "board/view.h"
#include "color.h"
#include "i18n.h"
#include "i18n_signal.h"
#include "kit/theme.h"

namespace column_edit {

// Gives the stored colour only when the palette lacks it. Letter case is ignored, so a palette
// colour stored in another case does not get a second swatch.
std::optional<std::string> custom_color(const std::optional<std::string>& stored) {
    if (!stored) return std::nullopt;
    for (std::string_view colour : palette) {
        if (board::same_ignoring_ascii_case(colour, *stored)) return std::nullopt;
    }
    return stored;
}

std::vector<std::string> swatch_colors(const std::optional<std::string>& custom) {
    std::vector<std::string> out(palette.begin(), palette.end());
    // The custom colour goes last, so palette indexes are the same with or without it.
    if (custom) out.push_back(*custom);
    return out;
}

bool is_selected(const std::optional<std::string>& color, std::string_view swatch) {
    return color && board::same_ignoring_ascii_case(*color, swatch);
}

// Uses HSL lightness from 0 to 1: white is 1.0 and gives true, while pure red is 0.5 and gives
// false.
bool dark_check(const QColor& fill) { return fill.lightnessF() > 0.6; }

std::string trimmed(std::string_view text) {
    // Passing through QString trims Unicode white space as well, not just the ASCII kind.
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toStdString();
}

std::optional<sdk::SaveColumnRequest> values(std::string_view name, std::string_view description,
                                             const std::optional<std::string>& color, bool is_done) {
    sdk::SaveColumnRequest out;
    out.name = trimmed(name);
    // Tested after trimming, so a name made only of spaces is refused too.
    if (out.name.empty()) return std::nullopt;
    std::string text = trimmed(description);
    // A blank description is not assigned at all, so it is never passed on as a run of spaces.
    if (!text.empty()) out.description = std::move(text);
    out.color = color;
    out.is_done = is_done;
    return out;
}

}  // namespace column_edit

namespace board {

namespace {

// Rows {text, fill, dark_check, selected}; the Repeater's index is the swatch's place.
const kit::RecordRoles<column_edit::Swatch> swatch_roles = {
    kit::role("text", &column_edit::Swatch::text),
    kit::role<column_edit::Swatch>("fill", [](const column_edit::Swatch& swatch) { return QVariant(swatch.fill); }),
    kit::role("dark_check", &column_edit::Swatch::dark_check),
    kit::role("selected", &column_edit::Swatch::selected),
};

}  // namespace

ColumnEdit::ColumnEdit(QObject* parent) : QObject(parent), swatches_(swatch_roles, this) {
    // Fills the rows at once, so the palette is there before the form is first opened.
    show_swatches();
    // The title and the submit label are made at their reading: an open form has them read again.
    i18n::on_language_changed(this, [this] {
        if (is_open()) Q_EMIT opened_changed();
    });
}

BoardView* ColumnEdit::view() const { return view_; }

void ColumnEdit::set_board(Board* board) { board_ = board; }

void ColumnEdit::set_view(BoardView* view) {
    if (view_ == view) return;
    view_ = view;
    board_ = view ? &view->board() : nullptr;
    Q_EMIT view_changed();
}

QString ColumnEdit::title() const {
    return QString::fromStdString(i18n::translate(is_new() ? "board.column_new" : "board.column_edit"));
}

QString ColumnEdit::submit_label() const {
    return QString::fromStdString(i18n::translate(is_new() ? "common.create" : "common.save"));
}

void ColumnEdit::show_swatches() {
    std::vector<column_edit::Swatch> rows;
    const auto colors = column_edit::swatch_colors(custom_color_);
    const QColor fallback = kit::Theme::instance().color(QStringLiteral("secondary.background"));
    rows.reserve(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // A colour that cannot be parsed keeps its swatch and its own text; only the fill falls
        // back to the theme.
        const QColor fill = color::parse_hex(colors[i]).value_or(fallback);
        rows.push_back({int(i), colors[i], fill, column_edit::dark_check(fill), column_edit::is_selected(color_, colors[i])});
    }
    swatches_.replace(std::move(rows));
}

void ColumnEdit::reset(const sdk::Column* column) {
    column_id_ = column ? std::optional<std::string>(column->id) : std::nullopt;
    initial_name_ = column ? column->name : std::string();
    initial_description_ = column ? column->description.value_or("") : std::string();
    // The draft starts as a copy of the initial text, which typing leaves untouched.
    name_ = initial_name_;
    description_ = initial_description_;
    color_ = column ? column->color : std::nullopt;
    // Taken from the stored colour at opening and not changed by later picks, so the column's own
    // colour stays on offer after another is chosen.
    custom_color_ = column_edit::custom_color(color_);
    is_done_ = column && column->is_done;
    open_ = true;
    // The rows come before the signals, so a handler that runs on opening finds swatches that
    // match the new draft.
    show_swatches();
    Q_EMIT opened_changed();
    Q_EMIT changed();
}

void ColumnEdit::open_new() { reset(nullptr); }

void ColumnEdit::open_column(const sdk::Column& column) { reset(&column); }

bool ColumnEdit::open_edit(const QString& column_id) {
    if (!board_ || !board_->loaded()) return false;
    const auto columns = board_->columns();
    if (!columns) return false;
    const int index = column_index(*columns, column_id.toStdString());
    if (index < 0) return false;
    // reset copies the fields, so later board changes do not reach an open form. The failed checks
    // above return before it, leaving the form as it was.
    open_column((*columns)[std::size_t(index)]->column);
    return true;
}

void ColumnEdit::set_name(const QString& name) {
    const bool could = can_save();
    name_ = name.toStdString();
    // Typing is silent unless it changes whether the form can be saved, so going from an empty
    // name to one letter may signal, while further letters need not.
    if (could != can_save()) Q_EMIT changed();
}

void ColumnEdit::set_description(const QString& description) { description_ = description.toStdString(); }

void ColumnEdit::pick(int index) {
    // Built the same way as the rows on show, so an index taken from a row names the same colour
    // here. The index just past the palette is valid only when there is a custom colour.
    const auto colors = column_edit::swatch_colors(custom_color_);
    if (index < 0 || std::size_t(index) >= colors.size()) return;
    color_ = colors[std::size_t(index)];
    show_swatches();
    Q_EMIT changed();
}

void ColumnEdit::pick_none() {
    // custom_color_ is left alone, so its swatch stays and can be picked again.
    color_.reset();
    show_swatches();
    Q_EMIT changed();
}

void ColumnEdit::set_is_done(bool done) {
    if (is_done_ == done) return;
    is_done_ = done;
    Q_EMIT changed();
}

bool ColumnEdit::save() {
    if (!open_) return false;
    auto request = column_edit::values(name_, description_, color_, is_done_);
    // A refused draft leaves the form open with its text intact.
    if (!request) return false;
    if (board_) {
        // The id kept by reset decides the request: with one the column is updated, without one a
        // new column is created.
        if (column_id_) board_->update_column(*column_id_, std::move(*request));
        else board_->create_column(std::move(*request));
    }
    close();
    // True means that the draft was valid and the form closed, not that the server has accepted
    // the change.
    return true;
}

void ColumnEdit::close() {
    // A second close emits nothing. The draft is not cleared here; the next reset overwrites it.
    if (!open_) return;
    open_ = false;
    Q_EMIT opened_changed();
}

}  // namespace board
