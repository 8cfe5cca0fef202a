// The spoken transcript by day and its day files: which files are loaded, kept or deleted,
// strict reading, file modes, and a file that could not be read set aside rather than written over.

#include "Features/Voice/Model/VoiceTranscriptStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace quorvel;

namespace {

// Local time, with noon well clear of a date change. Counting back from this day gives the limits
// the tests lean on: 6 days back is 25 March and 30 days back is 1 March.
const QDateTime kToday(QDate(2025, 3, 31), QTime(12, 0));

// The arguments go into the JSON unescaped, so day must need no escaping, entries must be a whole
// JSON array, and extra must bring its own leading comma.
QByteArray dayFile(const char *day, const char *entries = "[]", const char *extra = "")
{
    return QByteArray("{\"day\":\"") + day + "\",\"entries\":" + entries + ",\"dollars\":0.5" + extra + "}";
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed QVERIFY returns from this helper alone: the test is marked as failed, but its next
    // lines still run. WriteOnly empties an existing file, so a data row can reuse the name an
    // earlier row wrote.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    // A path that cannot be read gives 0, which equals neither 0700 nor 0600, so a missing file
    // fails the mode checks.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    // st_mode also holds the file type; the mask drops it and keeps the permission, set-id and
    // sticky bits.
    return st.st_mode & 07777;
}

VoiceEntry entry(const QString &id, const QDateTime &at, const QString &text = QStringLiteral("hi"))
{
    VoiceEntry e;
    e.id = id;
    e.kind = VoiceEntry::Kind::you;
    e.at = at;
    e.text = text;
    return e;
}

} // namespace

class TestVoiceTranscript : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_folder;

private slots:
    void init()
    {
        // QtTest runs init() before each test function and each data row. The function's name
        // keeps the tests apart inside the one temporary directory, but rows of the same function
        // share a folder.
        m_folder = m_dir.path() + QStringLiteral("/Quorvel/Talk/") + QString::fromLatin1(QTest::currentTestFunction());
        // write() opens files without making folders, so the folder has to exist before a test
        // body starts.
        QDir().mkpath(m_folder);
    }

    void whichFilesLoad()
    {
        // The time falls on 31 March 2025 in UTC, yet the same entry is used under other days: a
        // loaded day is not checked against the times of its entries.
        const char *ok = "[{\"id\":\"a\",\"kind\":\"you\",\"at\":1743400000000,\"text\":\"x\"}]";
        write(m_folder + "/2025-03-01.json", dayFile("2025-03-01", ok));
        // 28 February is 31 days before kToday and its file is deleted; 1 March, 30 days before,
        // stays on disk without being loaded.
        write(m_folder + "/2025-02-28.json", dayFile("2025-02-28", ok));
        write(m_folder + "/2025-03-25.json", dayFile("2025-03-25", ok));
        // Seven days back is just outside the loaded week of 25 to 31 March, but well inside the
        // span that is kept.
        write(m_folder + "/2025-03-24.json", dayFile("2025-03-24", ok));
        // The day is recent enough to load, so the capital extension alone keeps this file out. It
        // is not deleted either.
        write(m_folder + "/2025-03-30.JSON", dayFile("2025-03-30", ok));
        write(m_folder + "/notes.json", dayFile("notes", ok));
        // Old files go by their name: this one is deleted although its content cannot be parsed,
        // and the listing below shows no set-aside copy of it.
        write(m_folder + "/1999-12-31.json", "not even json");
        VoiceTranscriptStore store {m_folder, {}};
        const VoiceTranscript t = store.load(kToday);
        QStringList days;
        for (const VoiceDay &d : t.days)
            days << d.day;
        QCOMPARE(days, (QStringList {"2025-03-25", "notes"}));
        QCOMPARE(QDir(m_folder).entryList(QDir::Files, QDir::Name),
            (QStringList {"2025-03-01.json", "2025-03-24.json", "2025-03-25.json", "2025-03-30.JSON", "notes.json"}));
        // Loading again finds the same.
        QCOMPARE(store.load(kToday), t);
    }

    void strictDays_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ISO dates") << dayFile("2025-03-30", "[{\"id\":\"a\",\"kind\":\"you\",\"at\":\"2025-03-30T10:00:00Z\",\"text\":\"x\"}]");
        // One entry with an unknown kind refuses the whole day; the good entry beside it is not
        // salvaged.
        QTest::newRow("one bad kind among good entries") << dayFile("2025-03-30",
            "[{\"id\":\"a\",\"kind\":\"you\",\"at\":1,\"text\":\"x\"},{\"id\":\"b\",\"kind\":\"shout\",\"at\":1,\"text\":\"x\"}]");
        QTest::newRow("bad delivery") << dayFile("2025-03-30", "[{\"id\":\"a\",\"kind\":\"receipt\",\"at\":1,\"text\":\"x\",\"delivery\":\"lost\"}]");
        QTest::newRow("no dollars") << QByteArray("{\"day\":\"2025-03-30\",\"entries\":[]}");
        QTest::newRow("attachment without bytes") << dayFile("2025-03-30",
            "[{\"id\":\"a\",\"kind\":\"receipt\",\"at\":1,\"text\":\"x\",\"attachments\":[{\"name\":\"n\",\"isImage\":true}]}]");
        QTest::newRow("route without detail") << dayFile("2025-03-30", "[]",
            ",\"routes\":[{\"at\":1,\"intent\":\"i\",\"action\":\"read\",\"candidates\":[],\"confidence\":1,\"decision\":\"route\"}]");
    }
    void strictDays()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(VoiceDay::decoded(bytes), std::nullopt);
        write(m_folder + "/2025-03-30.json", bytes);
        // A readable neighbour shows that a refused file costs its own day and does not stop the
        // load.
        write(m_folder + "/2025-03-31.json", dayFile("2025-03-31"));
        VoiceTranscriptStore store {m_folder, {}};
        const VoiceTranscript t = store.load(kToday);
        QCOMPARE(t.days.size(), size_t(1));
        QCOMPARE(t.days[0].day, QStringLiteral("2025-03-31"));
    }

    void unreadableIsSetAside()
    {
        const QByteArray bad = dayFile("2025-03-30", "[{\"id\":\"a\",\"kind\":\"shout\",\"at\":1,\"text\":\"x\"}]");
        write(m_folder + "/2025-03-30.json", bad);
        VoiceTranscriptStore store {m_folder, {}};
        VoiceTranscript t = store.load(kToday);
        QVERIFY(t.days.empty());
        // The transcript holds no 30 March after the refused load, so record() has to make the
        // day. It returns the day's key, which is what day() takes to find what must be saved.
        const QString key = t.record(entry("n", QDateTime(QDate(2025, 3, 30), QTime(9, 0))));
        QCOMPARE(key, QStringLiteral("2025-03-30"));
        store.save(*t.day(key));
        QFile aside(m_folder + "/2025-03-30.json.unreadable");
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The old content is kept byte for byte, so nothing in it is lost when the new day takes
        // over the file name.
        QCOMPARE(aside.readAll(), bad);
        // The new day is written, and the set-aside file is neither loaded nor deleted later.
        VoiceTranscriptStore again {m_folder, {}};
        QCOMPARE(again.load(kToday).days.size(), size_t(1));
        QVERIFY(QFile::exists(aside.fileName()));
        VoiceTranscriptStore later {m_folder, {}};
        // This is 30 May, 61 days after the recorded day, so the ordinary file is old enough to
        // delete while the set-aside one stays.
        later.load(kToday.addDays(60));
        QVERIFY(QFile::exists(aside.fileName()));
        QVERIFY(!QFile::exists(m_folder + "/2025-03-30.json"));
    }

    void modesAndFolder()
    {
        const QString folder = m_folder + "/new/Talk";
        VoiceTranscriptStore store {folder, {}};
        // There are no entries and no routes here, but the 0.25 dollars are enough for the day to
        // count as not empty and get a file.
        VoiceDay day {"2025-03-31", {}, 0.25, std::nullopt};
        store.save(day);
        // Neither new nor Talk existed before save(), so saving makes the missing folders and
        // leaves the last one open to its owner alone.
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(folder + "/2025-03-31.json"), mode_t(0600));
        day.dollars = 0.5;
        store.save(day);
        QCOMPARE(modeOf(folder + "/2025-03-31.json"), mode_t(0600));
        QCOMPARE(store.load(kToday).days, std::vector {day});
        // An empty day removes its file.
        store.save(VoiceDay {"2025-03-31", {}, 0, std::vector<VoiceRouteRecord> {}});
        // Routes were given as an empty list and not as absent; with no entries and no dollars
        // that still counts as empty.
        QVERIFY(!QFile::exists(folder + "/2025-03-31.json"));
    }

    void entryRoundTrip()
    {
        const VoiceEntry e = entry("id1", QDateTime::fromMSecsSinceEpoch(1743400000123, Qt::UTC));
        const QJsonObject o = e.toJson();
        // Optionals that are not set leave no key at all, not a null. QJsonObject gives its keys
        // in sorted order.
        QCOMPARE(o.keys(), (QStringList {"at", "id", "kind", "text"}));
        // Times are stored as milliseconds in a JSON number. A double holds this value exactly, so
        // the last 123 ms survive the round trip.
        QCOMPARE(o.value("at").toDouble(), 1743400000123.0);
        QCOMPARE(VoiceEntry::fromJson(o), e);
        VoiceEntry full = e;
        full.kind = VoiceEntry::Kind::receipt;
        full.delivery = VoiceEntry::Delivery::queued;
        full.confidence = 0.67;
        // The explicit length makes this two raw bytes, which are not readable text and still have
        // to come back equal through JSON.
        full.attachments = std::vector {VoiceEntry::Attachment {"a.pdf", 2048, false, QByteArray("\x01\x02", 2)}};
        QCOMPARE(VoiceEntry::fromJson(full.toJson()), full);
        QVERIFY(full.attachments->front().detail().startsWith(QStringLiteral("PDF · ")));
        QVERIFY((VoiceEntry::Attachment {"README", 1, false, {}}.detail().startsWith(QStringLiteral("File · "))));
        // A null optional reads as absent; routes absent stay absent, empty stay empty.
        const auto nullTitle = VoiceEntry::fromJson(QJsonObject {{"id", "a"}, {"kind", "it"}, {"at", 1.0}, {"text", ""}, {"title", QJsonValue::Null}});
        QVERIFY(nullTitle && !nullTitle->title);
        QVERIFY(!VoiceDay::decoded(dayFile("d"))->routes);
        QCOMPARE(VoiceDay::decoded(dayFile("d", "[]", ",\"routes\":[]"))->routes, std::vector<VoiceRouteRecord> {});
        QVERIFY(!VoiceDay::decoded(dayFile("d"))->toJson().contains("routes"));
    }

    void transcriptOperations()
    {
        VoiceTranscript t;
        const QDateTime d30(QDate(2025, 3, 30), QTime(10, 0));
        const QDateTime d31(QDate(2025, 3, 31), QTime(10, 0));
        const QDateTime d29(QDate(2025, 3, 29), QTime(10, 0));
        t.record(entry("a", d31));
        t.record(entry("b", d29));
        // The 29th was recorded after the 31st, so days are kept in date order and not in order of
        // arrival.
        QCOMPARE(t.days.front().day, QStringLiteral("2025-03-29"));
        // A recorded id keeps its first time and day.
        QCOMPARE(t.record(entry("a", d30, "changed")), QStringLiteral("2025-03-31"));
        QCOMPARE(t.entry("a")->at, d31);
        QCOMPARE(t.entry("a")->text, QStringLiteral("changed"));
        QCOMPARE(t.removeEntry("zzz"), std::nullopt);
        // The answer names the day that changed. The day itself stays in the transcript with no
        // entries.
        QCOMPARE(t.removeEntry("b"), QStringLiteral("2025-03-29"));
        QVERIFY(t.day("2025-03-29") && t.day("2025-03-29")->entries.empty());
        // No entry was kept under the 30th, since the second record of a stayed on the 31st; a day
        // without data costs 0.
        QCOMPARE(t.dollars(d30), 0.0);
        // The 201st route record drops the oldest.
        for (int i = 0; i < 201; ++i)
            t.addRoute(VoiceRouteRecord {d30.addSecs(i), QString::number(i), std::nullopt, "read", {}, 1, "route", "x"});
        const auto &routes = *t.day("2025-03-30")->routes;
        QCOMPARE(routes.size(), size_t(200));
        QCOMPARE(routes.front().intent, QStringLiteral("1"));
        QStringList days;
        for (const VoiceDay &d : t.days)
            days << d.day;
        // addRoute() made the missing 30th and put it between its neighbours.
        QCOMPARE(days, (QStringList {"2025-03-29", "2025-03-30", "2025-03-31"}));
    }
};

QTEST_GUILESS_MAIN(TestVoiceTranscript)
#include "test_voice_transcript.moc"
