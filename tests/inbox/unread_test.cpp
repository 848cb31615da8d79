// The unread notifications over the inbox's list: after every change of the list (a load's
// diff, a push, a move, a read mark, a removal) the rows are exactly the unread ones in list
// order, and a view following only the row signals shows the same, without a reset.
#include <QAbstractItemModelTester>
#include <QTest>

#include <algorithm>
#include <random>

#include "inbox/inbox.h"
#include "inbox/unread.h"
#include "support/row_mirror.h"

using inbox::Notification;
using inbox::NotificationList;
using inbox::UnreadNotifications;

namespace {

Notification note(const std::string& id, bool read) {
    Notification n;
    n.id = id;
    n.kind = "assigned";
    n.data = {{"id", id}, {"type", "assigned"}, {"task", {{"title", "Task " + id}}}};
    n.is_read = read;
    return n;
}

std::vector<std::string> unread_ids(const NotificationList& list) {
    std::vector<std::string> out;
    for (const auto& n : list.records()) {
        if (!n.is_read) out.push_back(n.id);
    }
    return out;
}

std::vector<int> unread_rows(const NotificationList& list) {
    std::vector<int> out;
    for (int row = 0; row < list.count(); ++row) {
        if (!list.at(row).is_read) out.push_back(row);
    }
    return out;
}

}  // namespace

class UnreadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rows_follow_marks_pushes_and_removals() {
        NotificationList list(inbox::notification_roles({}, {}));
        list.replace({note("a", false), note("b", true), note("c", false)});
        UnreadNotifications unread(&list);
        test_support::RowMirror mirror(&unread, "notification_id");
        QCOMPARE(mirror.rows, (std::vector<std::string>{"a", "c"}));
        QCOMPARE(unread.count(), 2);

        list.update(note("a", true));  // read: it leaves
        QCOMPARE(mirror.rows, (std::vector<std::string>{"c"}));
        list.insert(0, note("d", false));  // pushed
        list.move("b", 0);
        list.update(note("b", false));  // pushed again, unread
        QCOMPARE(mirror.rows, (std::vector<std::string>{"b", "d", "c"}));
        list.remove("d");
        QCOMPARE(mirror.rows, (std::vector<std::string>{"b", "c"}));
        QCOMPARE(unread.count(), 2);
        QCOMPARE(mirror.resets, 0);
    }

    // Random changes of every kind; after each one the model and a view of its signals agree
    // with the list.
    void random_changes_keep_the_rows_exact() {
        NotificationList list(inbox::notification_roles({}, {}));
        UnreadNotifications unread(&list);
        QAbstractItemModelTester tester(&unread, QAbstractItemModelTester::FailureReportingMode::QtTest);
        test_support::RowMirror mirror(&unread, "notification_id");
        std::mt19937 random(21);
        const auto pick = [&](int n) { return int(random() % unsigned(n)); };
        std::vector<std::string> pool;
        for (char c = 'a'; c <= 'p'; ++c) pool.emplace_back(1, c);
        for (int step = 0; step < 600; ++step) {
            const int count = list.count();
            switch (pick(5)) {
            case 0: {  // a load: some ids in some order, some read
                std::vector<std::string> ids = pool;
                std::shuffle(ids.begin(), ids.end(), random);
                ids.resize(std::size_t(pick(int(pool.size()))));
                std::vector<Notification> next;
                for (const auto& id : ids) next.push_back(note(id, pick(3) == 0));
                list.replace(std::move(next));
                break;
            }
            case 1: {  // a push of an id not shown
                const auto& id = pool[std::size_t(pick(int(pool.size())))];
                if (list.row_of(id) < 0) list.insert(pick(count + 1), note(id, pick(2) == 0));
                break;
            }
            case 2:
                if (count > 0) list.move(list.at(pick(count)).id, pick(count));
                break;
            case 3:
                if (count > 0) {
                    auto n = list.at(pick(count));
                    n.is_read = !n.is_read;
                    list.update(n);
                }
                break;
            case 4:
                if (count > 0) list.remove(list.at(pick(count)).id);
                break;
            }
            QCOMPARE(unread.source_rows(), unread_rows(list));
            QCOMPARE(mirror.rows, unread_ids(list));
        }
        QCOMPARE(mirror.resets, 0);
    }

    void a_list_that_goes_away_leaves_no_rows() {
        auto list = std::make_unique<NotificationList>(inbox::notification_roles({}, {}));
        list->replace({note("a", false)});
        UnreadNotifications unread(list.get());
        QCOMPARE(unread.count(), 1);
        list.reset();
        QCOMPARE(unread.count(), 0);
        QVERIFY(!unread.data(unread.index(0), Qt::UserRole + 1).isValid());
    }
};

QTEST_MAIN(UnreadTest)
#include "unread_test.moc"
