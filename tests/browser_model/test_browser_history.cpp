// The browser history over a real settings file: recording, titles, removal, the 200 cap, the
// stored form and what a stored value that is not that form gives.

#include "Features/Browser/Model/BrowserHistory.h"
#include "Features/System/Model/SettingsStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace quorvel;

namespace {

// Noon on a fixed day plus the given minute, in UTC so that the machine's time zone cannot shift
// the stored number. The minute must be 0 to 59; QTime is invalid outside that range, which is why
// the cap test adds seconds to at(0) for its 200 visits.
QDateTime at(int minute)
{
    return QDateTime(QDate(2026, 3, 1), QTime(12, minute), QTimeZone::utc());
}

} // namespace

// Each test builds its own BrowserHistory over the store that init() has just opened, so tests
// share no entries. Checks look at three places: the entries in memory, the value in the store,
// and m_writes. m_dir is declared before m_defaults and so outlives it, keeping the folder in
// place until the store is gone.
class TestBrowserHistory : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_defaults;
    // Counts change signals for the history key only. A write that fails to signal would go unseen
    // here.
    int m_writes = 0;

    QStringList urls(const BrowserHistory &h) const
    {
        QStringList out;
        for (const auto &e : h.entries())
            out << e.url.toString(QUrl::FullyEncoded);
        return out;
    }
    // Reads from the store, not from a history object, so it shows what was really saved. A value
    // that is no JSON array comes back as an empty array.
    QJsonArray stored() const { return QJsonDocument::fromJson(m_defaults->value(settings::browserHistory.key()).toByteArray()).array(); }

private slots:
    // Qt Test calls this before each test function and again before each data row.
    void init()
    {
        // The file is named after the function alone, so the rows of one table share a file. That
        // is why the key is removed next: otherwise a row would start with the history the row
        // before it left.
        m_defaults = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("%1.conf").arg(QTest::currentTestFunction())));
        m_defaults->remove(settings::browserHistory.key());
        m_writes = 0;
        // Connected after the removal above, so that removal is not counted. The connection ends
        // with the store when the next init() replaces it.
        connect(m_defaults.get(), &SettingsStore::valueChanged, this, [this](const QString &key) {
            if (key == settings::browserHistory.key())
                ++m_writes;
        });
    }

    void oneEntryPerPage()
    {
        BrowserHistory h(m_defaults.get());
        h.record(QUrl("https://example.com/"), QStringLiteral("Example"), std::nullopt, at(1));
        // The same page despite the upper-case host and missing root slash. The entry takes the
        // newer address and time, while the absent title leaves "Example" in place.
        h.record(QUrl("https://EXAMPLE.com"), std::nullopt, std::nullopt, at(2));
        QCOMPARE(urls(h), QStringList {"https://example.com"});
        QCOMPARE(h.entries()[0].title, std::optional<QString>("Example"));
        QCOMPARE(h.entries()[0].visited, at(2));
        // Query, fragment, folder path and folder path without its slash are four further pages: 1
        // + 4 gives the 5 checked below.
        h.record(QUrl("https://example.com/?a=1"), std::nullopt, std::nullopt, at(3));
        h.record(QUrl("https://example.com/#top"), std::nullopt, std::nullopt, at(4));
        h.record(QUrl("https://example.com/docs/"), std::nullopt, std::nullopt, at(5));
        h.record(QUrl("https://example.com/docs"), std::nullopt, std::nullopt, at(6));
        QCOMPARE(h.entries().size(), size_t(5));
        // A page further down the list moves to the front instead of being added again, so the
        // count stays 5, and a title that is given replaces the old one.
        h.record(QUrl("https://example.com/"), QStringLiteral("New"), std::nullopt, at(7));
        QCOMPARE(h.entries()[0].title, std::optional<QString>("New"));
        QCOMPARE(h.entries().size(), size_t(5));
    }

    void typedWordsStayWithTheSearch()
    {
        BrowserHistory h(m_defaults.get());
        const QUrl search("https://www.google.com/search?q=bread");
        h.record(search, std::nullopt, QStringLiteral("bread"), at(1));
        // Stands for the page reporting its title after loading: no typed words come with it, and
        // the "bread" from the first call must survive.
        h.record(search, QStringLiteral("bread - Search"), std::nullopt, at(2));
        QCOMPARE(h.entries().size(), size_t(1));
        QCOMPARE(h.entries()[0].typed, std::optional<QString>("bread"));
        QCOMPARE(h.entries()[0].title, std::optional<QString>("bread - Search"));
        // One more query parameter makes it another page, so it must not inherit the typed words
        // of the first.
        h.record(QUrl("https://www.google.com/search?q=bread&hl=en"), QStringLiteral("x"), std::nullopt, at(3));
        QCOMPARE(h.entries().size(), size_t(2));
        QVERIFY(!h.entries()[0].typed);
    }

    void otherSchemesAreNotRecorded_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("about") << "about:blank";
        QTest::newRow("file") << "file:///tmp/a.html";
        // Without a scheme QUrl takes "example.com" as a relative path, so turning typed text into
        // an address has to happen before record().
        QTest::newRow("no scheme") << "example.com";
        QTest::newRow("data") << "data:text/html,hi";
    }
    // A refused address must leave no trace: no entry, no signal and no write, even though a title
    // is given.
    void otherSchemesAreNotRecorded()
    {
        QFETCH(QString, url);
        BrowserHistory h(m_defaults.get());
        QSignalSpy changed(&h, &BrowserHistory::entriesChanged);
        h.record(QUrl(url), QStringLiteral("t"), std::nullopt, at(1));
        QVERIFY(h.entries().empty());
        QCOMPARE(changed.size(), 0);
        QCOMPARE(m_writes, 0);
    }

    void theCapDropsTheOldest()
    {
        BrowserHistory h(m_defaults.get());
        // One visit a second, so /199 ends up first and /0 last, which is the list exactly at its
        // cap.
        for (int i = 0; i < 200; ++i)
            h.record(QUrl(QStringLiteral("https://example.com/%1").arg(i)), std::nullopt, std::nullopt, at(0).addSecs(i));
        QCOMPARE(h.entries().size(), size_t(200));
        // A revisit at the cap replaces its own entry, so nothing may be dropped and /0 is still
        // last.
        h.record(QUrl("https://example.com/100"), std::nullopt, std::nullopt, at(59));
        QCOMPARE(h.entries().size(), size_t(200));
        QCOMPARE(h.entries().back().url, QUrl("https://example.com/0"));
        // This would be the 201st entry, so /0 falls off the end and /1 becomes the last.
        h.record(QUrl("https://example.com/new"), std::nullopt, std::nullopt, at(59));
        QCOMPARE(h.entries().size(), size_t(200));
        QCOMPARE(h.entries().back().url, QUrl("https://example.com/1"));
    }

    void anIdenticalFirstEntryWritesNothing()
    {
        BrowserHistory h(m_defaults.get());
        h.record(QUrl("https://example.com/a"), QStringLiteral("A"), std::nullopt, at(1));
        QCOMPARE(m_writes, 1);
        // Address, title and time all equal the first entry, so the save is skipped. The next call
        // differs by its time alone, and that is enough to write.
        h.record(QUrl("https://example.com/a"), QStringLiteral("A"), std::nullopt, at(1));
        QCOMPARE(m_writes, 1);
        h.record(QUrl("https://example.com/a"), QStringLiteral("A"), std::nullopt, at(2));
        QCOMPARE(m_writes, 2);
    }

    void titles()
    {
        BrowserHistory h(m_defaults.get());
        h.record(QUrl("https://a.example.com/"), std::nullopt, std::nullopt, at(1));
        h.record(QUrl("https://b.example.com/"), std::nullopt, std::nullopt, at(2));
        const int writes = m_writes;
        // Neither an unknown page nor an empty title may write: a title does not create an entry
        // and an empty one does not erase anything.
        h.setTitle(QStringLiteral("x"), QUrl("https://c.example.com/"));
        h.setTitle(QString(), QUrl("https://a.example.com/"));
        QCOMPARE(m_writes, writes);
        // The page is found although the address is spelled differently. It keeps its stored
        // address and its second place, since a title is not a visit.
        h.setTitle(QStringLiteral("A"), QUrl("https://A.example.com"));
        QCOMPARE(urls(h), (QStringList {"https://b.example.com/", "https://a.example.com/"}));
        QCOMPARE(h.entries()[1].title, std::optional<QString>("A"));
        QCOMPARE(m_writes, writes + 1);
        h.setTitle(QStringLiteral("A"), QUrl("https://a.example.com/"));
        QCOMPARE(m_writes, writes + 1);
    }

    void removal()
    {
        BrowserHistory h(m_defaults.get());
        h.record(QUrl("https://a.example.com/"), std::nullopt, std::nullopt, at(1));
        h.record(QUrl("https://b.example.com/"), std::nullopt, std::nullopt, at(2));
        QSignalSpy changed(&h, &BrowserHistory::entriesChanged);
        const int writes = m_writes;
        // Removing a page that is not listed still saves once, but the entries have not changed,
        // so entriesChanged stays silent.
        h.remove(QUrl("https://x.example.com/"));
        QCOMPARE(m_writes, writes + 1);
        QCOMPARE(changed.size(), 0);
        h.remove(QUrl("https://A.example.com"));
        QCOMPARE(urls(h), QStringList {"https://b.example.com/"});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(stored().size(), 1);
        // An emptied history is stored as an empty array; the key is not removed.
        h.setEntries({});
        h.save();
        QCOMPARE(m_defaults->value(settings::browserHistory.key()).toByteArray(), QByteArray("[]"));
    }

    void storedForm()
    {
        {
            BrowserHistory h(m_defaults.get());
            // Half a second past one minute after the start of 2001 in UTC. Times are stored as
            // seconds from that start, so this reads back as 60.5 and shows that fractions are
            // kept.
            h.record(QUrl("https://example.com/a"), QStringLiteral("A"), std::nullopt, QDateTime(QDate(2001, 1, 1), QTime(0, 1, 0, 500), QTimeZone::utc()));
        }
        const QJsonObject o = stored().at(0).toObject();
        QCOMPARE(o.value("url").toString(), QStringLiteral("https://example.com/a"));
        QCOMPARE(o.value("title").toString(), QStringLiteral("A"));
        // An absent value is left out of the object, not written as null.
        QVERIFY(!o.contains("typed"));
        QCOMPARE(o.value("visited").toDouble(), 60.5);
        // Read back in the form another writer leaves: "/" escaped, keys in another order.
        m_defaults->setValue(settings::browserHistory.key(), QByteArray("[{\"visited\":1.25,\"url\":\"https:\\/\\/x.example.com\\/p\",\"typed\":\"w\"}]"));
        // Loading happens in the constructor, so a new object is needed to read the value just
        // set. Its 1.25 becomes 00:00:01.250.
        BrowserHistory h(m_defaults.get());
        QCOMPARE(urls(h), QStringList {"https://x.example.com/p"});
        QCOMPARE(h.entries()[0].typed, std::optional<QString>("w"));
        QCOMPARE(h.entries()[0].visited, QDateTime(QDate(2001, 1, 1), QTime(0, 0, 1, 250), QTimeZone::utc()));
    }

    // What cannot be read is left out, the rest kept; the stored value stays until the next
    // save, which first sets it aside.
    void unreadableStoredValues_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("not json") << QByteArray("nope") << QStringList {};
        // A single entry outside an array is not accepted, even with an address in it.
        QTest::newRow("object") << QByteArray("{\"url\":\"https://a\"}") << QStringList {};
        QTest::newRow("no url") << QByteArray("[{\"visited\":1},{\"url\":\"https://a.example.com\",\"visited\":1}]")
                                << QStringList {"https://a.example.com"};
        QTest::newRow("no visited") << QByteArray("[{\"url\":\"https://a.example.com\"}]") << QStringList {};
        // A title of the wrong type drops the whole entry; it is not loaded as an untitled one.
        QTest::newRow("title not text") << QByteArray("[{\"url\":\"https://a.example.com\",\"visited\":1,\"title\":3},"
                                                      "{\"url\":\"https://b.example.com\",\"visited\":2}]")
                                        << QStringList {"https://b.example.com"};
        QTest::newRow("not an object") << QByteArray("[3,{\"url\":\"https://a.example.com\",\"visited\":1}]")
                                       << QStringList {"https://a.example.com"};
    }
    void unreadableStoredValues()
    {
        QFETCH(QByteArray, value);
        QFETCH(QStringList, kept);
        // init() clears only the history key, so a value set aside by the previous row would still
        // be here and could make the check below pass wrongly.
        m_defaults->remove(settings::browserHistoryUnreadable.key());
        m_defaults->setValue(settings::browserHistory.key(), value);
        BrowserHistory h(m_defaults.get());
        QStringList urls;
        for (const auto &e : h.entries())
            urls << e.url.toString();
        QCOMPARE(urls, kept);
        // Building the history must not rewrite the stored value, although the entries in memory
        // may already be fewer.
        QCOMPARE(m_defaults->value(settings::browserHistory.key()).toByteArray(), value);
        // The first save. The old value must be set aside byte for byte, including the entries
        // that were readable.
        h.record(QUrl("https://c.example.com/"), std::nullopt, std::nullopt, at(3));
        QCOMPARE(m_defaults->value(settings::browserHistoryUnreadable.key()).toByteArray(), value);
        QCOMPARE(h.entries().size(), size_t(kept.size() + 1));
    }

    void withoutAStore()
    {
        // With no store the history works in memory only, so record() has to cope with a null
        // pointer when it saves.
        BrowserHistory h(nullptr);
        h.record(QUrl("https://a.example.com/"), std::nullopt, std::nullopt, at(1));
        QCOMPARE(h.entries().size(), size_t(1));
    }
};

// Runs on QCoreApplication, so no display is needed. The moc file has to be included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestBrowserHistory)
#include "test_browser_history.moc"
