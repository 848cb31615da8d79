#pragma once

// The column form: the dialog in which a board column is created (from the adder) or edited
// (from the column menu): its name, description, colour and whether a task moved into it
// becomes done. Saving hands the values to the board, which creates or updates the column, and
// closes the form at once; the outcome arrives through the board's notices.
//
//   ColumnEdit form;  form.set_board(&board);
//   form.open_new();                        // title "New column", button "Create"
//   form.set_name("  Review ");  form.save(); // Board::create_column({"Review", …})

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/record_list_model.h"
#include "kit/swatches.h"
#include "sdk/models/columns.h"

namespace board {
class Board;
class BoardView;
}  // namespace board

namespace column_edit {

// The column palette, in swatch order: the kit's, whose texts are stored as they stand.
inline constexpr const auto& palette = kit::swatch_palette;

// The stored colour when it is none of the palette's (ASCII case ignored): it gets a swatch of
// its own after the palette's.
std::optional<std::string> custom_color(const std::optional<std::string>& stored);
// The palette, then the custom colour when there is one.
std::vector<std::string> swatch_colors(const std::optional<std::string>& custom);
// A swatch is the chosen colour when the texts are equal but for ASCII case.
bool is_selected(const std::optional<std::string>& color, std::string_view swatch);
// One swatch of the form: its place in the row, the colour text it stores, the colour it shows.
struct Swatch {
    int index = 0;
    std::string text;
    QColor fill;
    bool dark_check = false;
    bool selected = false;
};

// The check mark on a chosen swatch is black on a fill whose lightness is above 0.6, else white.
bool dark_check(const QColor& fill);
// Text without leading and trailing white space.
std::string trimmed(std::string_view text);
// What a save sends: the trimmed name, the trimmed description (none when empty), the colour
// as chosen and the done flag; none when the name is blank.
std::optional<sdk::SaveColumnRequest> values(std::string_view name, std::string_view description,
                                             const std::optional<std::string>& color, bool is_done);

}  // namespace column_edit

namespace board {

// One form at a time per board page: opening it again starts afresh.
class ColumnEdit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(board::BoardView* view READ view WRITE set_view NOTIFY view_changed)
    Q_PROPERTY(bool open READ is_open NOTIFY opened_changed)
    Q_PROPERTY(bool is_new READ is_new NOTIFY opened_changed)
    Q_PROPERTY(QString title READ title NOTIFY opened_changed)
    Q_PROPERTY(QString submit_label READ submit_label NOTIFY opened_changed)
    // The texts the inputs start with when the form opens.
    Q_PROPERTY(QString initial_name READ initial_name NOTIFY opened_changed)
    Q_PROPERTY(QString initial_description READ initial_description NOTIFY opened_changed)
    Q_PROPERTY(bool can_save READ can_save NOTIFY changed)
    Q_PROPERTY(bool no_color READ no_color NOTIFY changed)
    // [{index, text, selected}] of the palette and the custom colour.
    Q_PROPERTY(kit::RecordListModelBase* swatches READ swatches CONSTANT)
    Q_PROPERTY(bool is_done READ is_done WRITE set_is_done NOTIFY changed)

public:
    explicit ColumnEdit(QObject* parent = nullptr);

    BoardView* view() const;
    void set_view(BoardView* view);
    // The board that receives the values (tests hand one without a view).
    void set_board(Board* board);

    bool is_open() const { return open_; }
    bool is_new() const { return !column_id_.has_value(); }
    QString title() const;
    QString submit_label() const;
    QString initial_name() const { return QString::fromStdString(initial_name_); }
    QString initial_description() const { return QString::fromStdString(initial_description_); }
    bool can_save() const { return !column_edit::trimmed(name_).empty(); }
    bool no_color() const { return !color_.has_value(); }
    kit::RecordListModel<column_edit::Swatch, &column_edit::Swatch::index>* swatches() { return &swatches_; }
    bool is_done() const { return is_done_; }
    const std::optional<std::string>& color() const { return color_; }
    const std::optional<std::string>& column_id() const { return column_id_; }

    // The form for a new column.
    Q_INVOKABLE void open_new();
    // The form filled from the column as the board holds it now; nothing when the board is not
    // loaded or no longer holds the column.
    Q_INVOKABLE bool open_edit(const QString& column_id);
    void open_column(const sdk::Column& column);

    Q_INVOKABLE void set_name(const QString& name);
    Q_INVOKABLE void set_description(const QString& description);
    Q_INVOKABLE void pick(int index);
    Q_INVOKABLE void pick_none();
    void set_is_done(bool done);
    // Creates or updates the column and closes the form; nothing while the name is blank.
    Q_INVOKABLE bool save();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void view_changed();
    void opened_changed();
    void changed();

private:
    void reset(const sdk::Column* column);
    // Brings the swatch rows to the custom colour and the choice as they are now.
    void show_swatches();

    QPointer<BoardView> view_;
    QPointer<Board> board_;
    bool open_ = false;
    std::optional<std::string> column_id_;
    std::string initial_name_;
    std::string initial_description_;
    std::string name_;
    std::string description_;
    std::optional<std::string> color_;
    std::optional<std::string> custom_color_;
    bool is_done_ = false;
    kit::RecordListModel<column_edit::Swatch, &column_edit::Swatch::index> swatches_;
};

}  // namespace board
