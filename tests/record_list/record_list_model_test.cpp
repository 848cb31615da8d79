// The record list model under QAbstractItemModelTester (made before the model is filled), with
// a table of list changes and the exact row signals each one must give.
#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "kit/record_list_model.h"

namespace {

// The id is what the model matches rows by. The defaulted comparison covers all four fields, and
// the random test needs it to compare whole record lists.
struct Card {
    std::string id;
    std::string title;
    int position = 0;
    bool pending = false;
    bool operator==(const Card&) const = default;
};

// Order matters here: roles are numbered from first_role in this sequence, which shown() walks and
// expected_rows() repeats by hand. A role added or moved here needs the same change there. The
// lambda does not reveal its record type to the template, so Card is spelled out for that entry.
const kit::RecordRoles<Card> card_roles = {
    kit::role("card_id", &Card::id),
    kit::role("title", &Card::title),
    kit::role("position", &Card::position),
    kit::role<Card>("pending", [](const Card& card) { return card.pending; }),
};

using Model = kit::RecordListModel<Card>;

// "a b c": cards titled after their ids; "b=B" gives b the title "B"; "c!" marks c pending.
std::vector<Card> cards(const std::string& text) {
    std::vector<Card> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        // For the last word this steps past the end of the text, which ends the loop.
        start = end + 1;
        // Two spaces in a row give an empty word, and calling back() on it below would be
        // undefined.
        if (word.empty()) continue;
        Card card;
        // The mark is taken off before the split at '=', so "b=B!" gives id b, title B and pending
        // true.
        card.pending = word.back() == '!';
        if (card.pending) word.pop_back();
        const auto eq = word.find('=');
        card.id = word.substr(0, eq);
        card.title = eq == std::string::npos ? card.id : word.substr(eq + 1);
        out.push_back(card);
    }
    return out;
}

// Every row signal the model sends, one line each.
class SignalLog : public QObject {
public:
    // Signals sent before the log is constructed are not recorded, so a test that fills the model
    // first sees just the later changes. The model must outlive the log, which keeps a reference
    // to it for the role names.
    explicit SignalLog(Model& model) : model_(model) {
        connect(&model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            lines.append(QStringLiteral("insert %1..%2").arg(first).arg(last));
        });
        connect(&model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int last) {
            lines.append(QStringLiteral("remove %1..%2").arg(first).arg(last));
        });
        connect(&model, &QAbstractItemModel::rowsMoved, this,
                [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                    // The target is counted as Qt does, before the moved row is taken out: moving
                    // row 0 to the end of four rows gives 4, not 3.
                    lines.append(QStringLiteral("move %1..%2 to %3").arg(first).arg(last).arg(to));
                });
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                    QStringList names;
                    // Names are listed in the order the model sent the roles, so the expected
                    // texts depend on that order as well.
                    for (int role : roles) names.append(QString::fromUtf8(model_.roleNames().value(role)));
                    lines.append(QStringLiteral("change %1..%2 [%3]").arg(top.row()).arg(bottom.row()).arg(names.join(',')));
                });
        connect(&model, &QAbstractItemModel::modelReset, this, [this] { lines.append(QStringLiteral("reset")); });
    }
    QStringList lines;

private:
    Model& model_;
};

// What QML would read, row by row, for every role.
QStringList shown(const Model& model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList values;
        // Values are read through data() as a view would read them. A bool turns into "true" or
        // "false", which expected_rows() writes out to match.
        for (int role = Model::first_role; role < Model::first_role + int(card_roles.size()); ++role) {
            values.append(model.data(model.index(row), role).toString());
        }
        rows.append(values.join('|'));
    }
    return rows;
}

// The text is built straight from the cards and never asks the model, so a wrong role or row in
// data() shows up as a difference.
QStringList expected_rows(const std::vector<Card>& list) {
    QStringList rows;
    for (const auto& card : list) {
        rows.append(QStringLiteral("%1|%2|%3|%4")
                        .arg(QString::fromStdString(card.id), QString::fromStdString(card.title))
                        .arg(card.position)
                        .arg(card.pending ? QStringLiteral("true") : QStringLiteral("false")));
    }
    return rows;
}

}  // namespace

// Qt Test runs the private slots as tests, except replace_data, which supplies the table for
// replace. Each test makes its own model, and the tester's QtTest mode turns a broken model rule
// into a failure of the running test.
class RecordListModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected order is removals from the bottom up, then insertions, then moves, then
    // changes, with each row number valid at the moment its signal is sent. In "mixed", a b c d e
    // loses b at 1, gains x at 1 to give a x c d e, moves e from 4 to 0, and reports the title of
    // d at its final row 4.
    void replace_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("signals_sent");

        QTest::newRow("fill from empty") << "" << "a b c" << QStringList{"insert 0..2"};
        QTest::newRow("insert in the middle") << "a b c" << "a x b c" << QStringList{"insert 1..1"};
        QTest::newRow("insert a run") << "a b" << "a x y z b" << QStringList{"insert 1..3"};
        QTest::newRow("move across") << "a b c d" << "b c d a" << QStringList{"move 0..0 to 4"};
        QTest::newRow("move back to the front") << "a b c d" << "d a b c" << QStringList{"move 3..3 to 0"};
        QTest::newRow("remove the last") << "a b c" << "a b" << QStringList{"remove 2..2"};
        // The lower run goes first, so removing e at 4 leaves the numbers 1..2 for b and c
        // correct.
        QTest::newRow("remove a run and one more") << "a b c d e" << "a d" << QStringList{"remove 4..4", "remove 1..2"};
        QTest::newRow("a changed field of one row") << "a b c" << "a b=B c" << QStringList{"change 1..1 [title]"};
        QTest::newRow("two fields of one row") << "a b c" << "a b=B! c" << QStringList{"change 1..1 [title,pending]"};
        // Adjacent rows share one signal when their changed roles are the same; the next case
        // shows that different roles keep them apart.
        QTest::newRow("neighbours with the same change") << "a b c" << "a! b! c" << QStringList{"change 0..1 [pending]"};
        QTest::newRow("neighbours with other changes") << "a b c" << "a! b=B c" << QStringList{"change 0..0 [pending]", "change 1..1 [title]"};
        QTest::newRow("mixed") << "a b c d e" << "e a x c d=D"
                               << QStringList{"remove 1..1", "insert 1..1", "move 4..4 to 0", "change 4..4 [title]"};
        QTest::newRow("all replaced") << "a b" << "c d" << QStringList{"remove 0..1", "insert 0..1"};
        QTest::newRow("emptied") << "a b" << "" << QStringList{"remove 0..1"};
        QTest::newRow("nothing changed") << "a b c" << "a b c" << QStringList{};
        QTest::newRow("moved and changed") << "a b c" << "c=C a b" << QStringList{"move 2..2 to 0", "change 0..0 [title]"};
        // The first a is matched to the existing row, so the second one counts as an insertion at
        // row 1.
        QTest::newRow("a repeated id is a new row") << "a b" << "a a b" << QStringList{"insert 1..1"};
    }

    void replace() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, signals_sent);

        Model model(card_roles);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replace(cards(before.toStdString()));
        // The log is attached between the two calls so that the first fill does not appear in the
        // expected signals.
        SignalLog log(model);
        model.replace(cards(after.toStdString()));
        QCOMPARE(log.lines, signals_sent);
        QCOMPARE(shown(model), expected_rows(cards(after.toStdString())));
    }

    // In a full reversal no two rows keep their relative order, so one row can stay and the other
    // four must move. The test leaves open which row stays.
    void reversal_moves_all_but_one_row() {
        Model model(card_roles);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replace(cards("a b c d e"));
        SignalLog log(model);
        model.replace(cards("e d c b a"));
        QCOMPARE(log.lines.size(), 4);
        for (const auto& line : log.lines) QVERIFY2(line.startsWith("move "), qPrintable(line));
        QCOMPARE(shown(model), expected_rows(cards("e d c b a")));
    }

    // Random lists against the tester: whatever the change, the rows end as the new list and
    // the model never resets.
    void random_changes_end_as_the_new_list() {
        Model model(card_roles);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        SignalLog log(model);
        // The fixed seed makes the same lists on each run, so a failure can be repeated.
        QRandomGenerator random(16);
        for (int round = 0; round < 300; ++round) {
            std::vector<Card> next;
            for (int id = 0; id < 30; ++id) {
                if (random.bounded(3) == 0) continue;
                // Values inside braces are evaluated from left to right, which keeps the sequence
                // of random draws the same with any compiler.
                Card card{"id" + std::to_string(id), "t" + std::to_string(random.bounded(2)), int(random.bounded(2)),
                          random.bounded(2) == 0};
                next.push_back(card);
            }
            // About one position in four is swapped with itself or an earlier one, so the lists
            // are partly shuffled and rounds mix kept rows with moved ones.
            for (std::size_t i = next.size(); i > 1; --i) {
                if (random.bounded(4) == 0) std::swap(next[i - 1], next[random.bounded(quint32(i))]);
            }
            model.replace(next);
            QCOMPARE(model.records(), next);
            QCOMPARE(shown(model), expected_rows(next));
            QCOMPARE(model.count(), int(next.size()));
        }
        // Here the log was attached before the first fill, so a reset there would be caught as
        // well.
        QVERIFY(!log.lines.contains("reset"));
    }

    // The rows go from a b c to b c a after the move, b a after the removal and x b a after the
    // insertion. Edits that name an unknown id return false and send nothing.
    void single_row_edits() {
        Model model(card_roles);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replace(cards("a b c"));
        SignalLog log(model);
        QSignalSpy counts(&model, &kit::RecordListModelBase::count_changed);

        QVERIFY(model.update(cards("b=B")[0]));
        QVERIFY(!model.update(cards("zz")[0]));
        // The argument is the row where a ends up, 2, while the logged signal says 3 because Qt
        // counts the target before the row is taken out.
        QVERIFY(model.move("a", 2));
        QVERIFY(model.remove("c"));
        QVERIFY(!model.remove("c"));
        model.insert(0, cards("x")[0]);
        QCOMPARE(log.lines, (QStringList{"change 1..1 [title]", "move 0..0 to 3", "remove 1..1", "insert 0..0"}));
        QCOMPARE(shown(model), expected_rows(cards("x b=B a")));
        // The removal and the insertion change the count; the update and the move do not.
        QCOMPARE(counts.count(), 2);
        QCOMPARE(model.row_of("a"), 2);
        QCOMPARE(model.find("b")->title, std::string("B"));
        QCOMPARE(model.role_of("pending"), Model::first_role + 3);
    }

    // The arguments of remove_rows are a first row and a number of rows. Removing two rows from 1
    // leaves a d, so the same call again reaches past the end and is refused whole instead of
    // being cut down to one row. Inserting an empty list sends neither a row signal nor a count
    // change, which leaves three of each.
    void runs_of_rows() {
        Model model(card_roles);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replace(cards("a b c d"));
        SignalLog log(model);
        QSignalSpy counts(&model, &kit::RecordListModelBase::count_changed);
        QVERIFY(model.remove_rows(1, 2));
        QVERIFY(!model.remove_rows(1, 2));  // past the end: nothing
        QVERIFY(!model.remove_rows(1, 0));
        model.insert_rows(1, cards("x y"));
        model.insert_rows(9, cards("z"));  // clamped to the end
        model.insert_rows(0, {});
        QCOMPARE(log.lines, (QStringList{"remove 1..2", "insert 1..2", "insert 4..4"}));
        QCOMPARE(shown(model), expected_rows(cards("a x y d z")));
        QCOMPARE(counts.count(), 3);
    }

    // reset replaces the rows with a single modelReset and no row signals. Views drop their
    // selection and current row on it, so replace is the call for a newer list from the same
    // source.
    void reset_is_for_a_new_source() {
        Model model(card_roles);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.replace(cards("a b"));
        SignalLog log(model);
        model.reset(cards("c"));
        QCOMPARE(log.lines, QStringList{"reset"});
        QCOMPARE(shown(model), expected_rows(cards("c")));
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(RecordListModelTest)
#include "record_list_model_test.moc"
