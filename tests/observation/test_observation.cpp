/*
 * Exercises the change notification helpers through a small QObject whose setters each take a
 * different one: compare then announce, run an effect on each write, or announce without
 * comparing. Signal spies count the emissions. The watcher tests count callback runs instead, and
 * those happen when the event loop turns, so processEvents() has to come between a change and the
 * count it should affect.
 */
#include "Protocol/Observation.h"

#include <QSignalSpy>
#include <QtTest>

using namespace quorvel;

namespace {
class Store : public QObject {
    Q_OBJECT
public:
    QString name() const { return m_name; }
    void setName(QString n) { setIfChanged(m_name, std::move(n), this, &Store::nameChanged); }
    void setCount(int c)
    {
        setWithEffect(m_count, c, this, &Store::countChanged, [this](int v) { writes.push_back(v); });
    }
    void append(int v)
    {
        m_items.push_back(v);
        touch(this, &Store::itemsChanged);
    }
    std::vector<int> writes;
signals:
    void nameChanged();
    void countChanged();
    void itemsChanged();

private:
    QString m_name;
    int m_count = 0;
    std::vector<int> m_items;
};
} // namespace

class TestObservation : public QObject {
    Q_OBJECT
private slots:
    void equalWritesNotifyNobody()
    {
        Store s;
        QSignalSpy spy(&s, &Store::nameChanged);
        s.setName(QStringLiteral("a"));
        s.setName(QStringLiteral("a"));
        s.setName(QStringLiteral("b"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(s.name(), QStringLiteral("b"));
    }

    void writeEffectRunsOnEveryWrite()
    {
        Store s;
        QSignalSpy spy(&s, &Store::countChanged);
        // m_count already starts at 0, so this write runs the effect without emitting. Of the
        // writes 0, 1, 1 the effect records all three, while countChanged fires for the step from
        // 0 to 1.
        s.setCount(0);
        s.setCount(1);
        s.setCount(1);
        QCOMPARE(s.writes, (std::vector<int> {0, 1, 1}));
        QCOMPARE(spy.count(), 1);
    }

    void inPlaceChangesAlwaysNotify()
    {
        Store s;
        QSignalSpy spy(&s, &Store::itemsChanged);
        s.append(1);
        s.append(1);
        QCOMPARE(spy.count(), 2);
    }

    void watcherCoalescesAndStaysArmed()
    {
        Store s;
        int calls = 0;
        Watcher w([&] { ++calls; });
        w.watch(&s, &Store::nameChanged);
        w.watch(&s, &Store::itemsChanged);
        s.setName(QStringLiteral("x"));
        // Two different signals before the loop turns must still end in a single callback.
        s.append(3);
        QCOMPARE(calls, 0);
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
        s.append(4);
        QCoreApplication::processEvents();
        QCOMPARE(calls, 2);
        w.stop();
        s.append(5);
        QCoreApplication::processEvents();
        QCOMPARE(calls, 2);
    }

    void watcherOutlivedBySender()
    {
        int calls = 0;
        Watcher w([&] { ++calls; });
        {
            Store s;
            w.watch(&s, &Store::nameChanged);
            s.setName(QStringLiteral("y"));
        }
        // The change was announced while the store lived; the pending callback must survive its
        // destruction.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(TestObservation)
#include "test_observation.moc"
