/*
 * Checks two stores of typed text: a prompt history that trims, merges, caps and saves its
 * entries, and per-session drafts ordered by their last change. A table test is a pair: the _data
 * slot fills rows, and the slot of the same name fetches the columns and runs once per row. Saving
 * is proved by counting the store's change signals and by opening a second store on the same path.
 * Walking through the history runs on a PromptHistory::Walk value that is handed the entry list on
 * each call, so those tests need no store.
 */
#include "Features/Composer/Model/PromptHistory.h"
#include "Link/SessionDrafts.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;

class HistoryDraftsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // All tests share one temporary directory, so a test that must start from an empty file needs
    // a name that no other test uses.
    QString settingsPath(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

private slots:
    void record_data();
    void record();
    void keepsTheNewest200();
    void survivesARestart_data();
    void survivesARestart();
    void unreadableStoredValueGivesEmptyHistory();
    void walk_data();
    void walk();
    void walkRestartsWhenHistoryShrank();
    void drafts();
    void draftsKeepTheNewest100();
};

void HistoryDraftsTest::record_data()
{
    QTest::addColumn<QStringList>("recorded");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("writes");

    QTest::newRow("trimmed") << QStringList {QStringLiteral("  fix it\n")} << QStringList {QStringLiteral("fix it")} << 1;
    QTest::newRow("only white space") << QStringList {QStringLiteral(" \n\t ")} << QStringList {} << 0;
    // "A " is trimmed to "A", which equals the newest entry, so the second call leaves the list
    // alone and writes nothing.
    QTest::newRow("same twice writes once") << QStringList {QStringLiteral("A"), QStringLiteral("A ")} << QStringList {QStringLiteral("A")} << 1;
    // The third call takes the old A out of the front and appends it again, so A, B, A ends as B,
    // A. All three calls change the list, hence three writes.
    QTest::newRow("older copy moves to the end") << QStringList {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}
                                                 << QStringList {QStringLiteral("B"), QStringLiteral("A")} << 3;
    QTest::newRow("case matters") << QStringList {QStringLiteral("a"), QStringLiteral("A")} << QStringList {QStringLiteral("a"), QStringLiteral("A")} << 2;
    // "é" written precomposed and as e + combining acute is one prompt.
    QTest::newRow("canonically equal") << QStringList {QString::fromUtf8("caf\xC3\xA9"), QString::fromUtf8("cafe\xCC\x81")}
                                       << QStringList {QString::fromUtf8("caf\xC3\xA9")} << 1;
}

void HistoryDraftsTest::record()
{
    QFETCH(QStringList, recorded);
    QFETCH(QStringList, entries);
    QFETCH(int, writes);
    SettingsStore store(settingsPath("record.conf"));
    // The history starts from the empty list passed here, so what an earlier row left in
    // record.conf does not reach the expected entries.
    PromptHistory history(&store, {});
    // The spy is attached after construction, so it counts only the writes that record() causes.
    QSignalSpy written(&store, &SettingsStore::valueChanged);
    for (const QString &r : recorded)
        history.record(r);
    QCOMPARE(history.entries(), entries);
    QCOMPARE(written.count(), writes);
}

void HistoryDraftsTest::keepsTheNewest200()
{
    // Without a store the history lives in memory alone, which is enough to check the limit.
    PromptHistory history(nullptr, {});
    for (int i = 1; i <= 201; ++i)
        history.record(QStringLiteral("prompt %1").arg(i));
    QCOMPARE(history.entries().size(), 200);
    // With 201 prompts and room for 200, the oldest one, "prompt 1", has been dropped from the
    // front.
    QCOMPARE(history.entries().first(), QStringLiteral("prompt 2"));
    QCOMPARE(history.entries().last(), QStringLiteral("prompt 201"));
}

void HistoryDraftsTest::survivesARestart_data()
{
    QTest::addColumn<QStringList>("recorded");
    QTest::newRow("one entry") << QStringList {QStringLiteral("only one")};
    // Commas, line breaks, quotes and a leading @ are characters that a text settings file has to
    // escape. One entry with a comma must not come back as two.
    QTest::newRow("several") << QStringList {QStringLiteral("first"), QStringLiteral("second, with a comma"), QStringLiteral("third\nline two")};
    QTest::newRow("quotes and unicode") << QStringList {QStringLiteral("say \"hi\""), QString::fromUtf8("\xE2\x9C\x93 done"), QStringLiteral("@at sign")};
}

void HistoryDraftsTest::survivesARestart()
{
    QFETCH(QStringList, recorded);
    // The row's tag serves as the file name, which gives every row its own file.
    const QString path = settingsPath(QTest::currentDataTag());
    {
        // The inner block ends the life of the history and then of the store before the path is
        // opened again, so the entries can only come from the file.
        SettingsStore store(path);
        PromptHistory history(&store, {});
        for (const QString &r : recorded)
            history.record(r);
    }
    SettingsStore reopened(path);
    std::unique_ptr<PromptHistory> history(PromptHistory::load(&reopened));
    QCOMPARE(history->entries(), recorded);
}

void HistoryDraftsTest::unreadableStoredValueGivesEmptyHistory()
{
    const QString path = settingsPath("bad.conf");
    {
        SettingsStore store(path);
        // An integer is stored under the key where the history expects its list. Loading has to
        // end in an empty history, not in an entry made from 42.
        store.setValue(settings::promptHistory.key(), QVariant(42));
    }
    SettingsStore reopened(path);
    std::unique_ptr<PromptHistory> history(PromptHistory::load(&reopened));
    QVERIFY(history->entries().isEmpty());
}

// Steps: "u" is up (back), "d" is down (forward); each shown text or "-" for nothing.
void HistoryDraftsTest::walk_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("shown");

    const QStringList abc {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    // Up finds no entry and starts no walk, so the down after it has nothing to return to either.
    QTest::newRow("empty history") << QStringList {} << QStringLiteral("T") << QStringLiteral("ud") << QStringList {QStringLiteral("-"), QStringLiteral("-")};
    // The walk begins at the newest entry: up gives C (index 2), up gives B (index 1), down gives
    // C again, and the next down steps past the end and returns the typed T.
    QTest::newRow("up up down down") << abc << QStringLiteral("T") << QStringLiteral("uudd")
                                     << QStringList {QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("T")};
    // Getting T back ends the walk, so one more down gives nothing.
    QTest::newRow("then one more down") << abc << QStringLiteral("T") << QStringLiteral("udd")
                                        << QStringList {QStringLiteral("C"), QStringLiteral("T"), QStringLiteral("-")};
    // The fourth up finds nothing older than A and leaves the position there, so the next down
    // gives B. The last step returns an empty string, which is a real result and differs from "-".
    QTest::newRow("stays on the oldest") << abc << QStringLiteral("") << QStringLiteral("uuuuddd")
                                         << QStringList {QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A"), QStringLiteral("-"),
                                                         QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("")};
    QTest::newRow("down without a walk") << abc << QStringLiteral("T") << QStringLiteral("d") << QStringList {QStringLiteral("-")};
}

void HistoryDraftsTest::walk()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, typed);
    QFETCH(QString, steps);
    QFETCH(QStringList, shown);
    PromptHistory::Walk w;
    QString current = typed;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // Only back() receives the current text, because the first step up has to save it as the
        // draft that forward() returns at the end.
        const std::optional<QString> r = steps.at(i) == QLatin1Char('u') ? w.back(current, entries) : w.forward(entries);
        QCOMPARE(r.value_or(QStringLiteral("-")), shown.at(i));
        if (r)
            current = *r;
    }
    // The typed text is kept as the draft once a walk began.
    if (!entries.isEmpty() && steps.startsWith(QLatin1Char('u')))
        QCOMPARE(w.draft, typed);
    if (entries.isEmpty())
        QVERIFY(w.draft.isEmpty());
}

void HistoryDraftsTest::walkRestartsWhenHistoryShrank()
{
    PromptHistory::Walk w;
    // An index of 5 is left from a time when the list was longer. With two entries it points past
    // the end, so back() starts over: it saves "now" as the draft and takes the newest entry, B at
    // index 1.
    w.index = 5;
    w.draft = QStringLiteral("old draft");
    const QStringList entries {QStringLiteral("A"), QStringLiteral("B")};
    QCOMPARE(w.back(QStringLiteral("now"), entries), std::optional<QString>(QStringLiteral("B")));
    QCOMPARE(w.draft, QStringLiteral("now"));
    QCOMPARE(w.index, std::optional<qsizetype>(1));
}

void HistoryDraftsTest::drafts()
{
    SessionDrafts d;
    QSignalSpy texts(&d, &SessionDrafts::textsChanged);
    // The text comes first and the session id second. Both are strings, so swapped arguments would
    // still compile.
    d.set(QStringLiteral("one"), QStringLiteral("s1"));
    d.set(QStringLiteral("two"), QStringLiteral("s2"));
    QCOMPARE(d.touched(), (QStringList {QStringLiteral("s1"), QStringLiteral("s2")}));
    QCOMPARE(texts.count(), 2);

    // The same text changes nothing and notifies nobody.
    d.set(QStringLiteral("one"), QStringLiteral("s1"));
    QCOMPARE(d.touched(), (QStringList {QStringLiteral("s1"), QStringLiteral("s2")}));
    QCOMPARE(texts.count(), 2);

    // A new text moves the session to the newest end.
    d.set(QStringLiteral("one more"), QStringLiteral("s1"));
    QCOMPARE(d.touched(), (QStringList {QStringLiteral("s2"), QStringLiteral("s1")}));
    QCOMPARE(d.text(QStringLiteral("s1")), QStringLiteral("one more"));

    // Empty removes both.
    d.set(QString(), QStringLiteral("s2"));
    QCOMPARE(d.touched(), QStringList {QStringLiteral("s1")});
    // text() gives an empty string for a removed session and for an unknown one, so the map itself
    // is searched to prove that the entry is gone.
    QVERIFY(d.texts().find(QStringLiteral("s2")) == d.texts().end());
    QCOMPARE(d.text(QStringLiteral("s2")), QString());
    QCOMPARE(d.text(QStringLiteral("never")), QString());
}

void HistoryDraftsTest::draftsKeepTheNewest100()
{
    SessionDrafts d;
    for (int i = 0; i < 101; ++i)
        d.set(QStringLiteral("text"), QStringLiteral("s%1").arg(i));
    // The order list and the text map must drop the same session. Of s0 to s100 the oldest, s0,
    // goes, and s1 becomes the first.
    QCOMPARE(d.touched().size(), 100);
    QCOMPARE(qsizetype(d.texts().size()), qsizetype(100));
    QCOMPARE(d.text(QStringLiteral("s0")), QString());
    QCOMPARE(d.text(QStringLiteral("s100")), QStringLiteral("text"));
    QCOMPARE(d.touched().first(), QStringLiteral("s1"));
}

QTEST_GUILESS_MAIN(HistoryDraftsTest)
#include "test_history_drafts.moc"
