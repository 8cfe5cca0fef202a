// The highlights client against the stand-in: pictures asked once per id, kept on disk and in
// memory, refusals and silence, broken and hostile pictures, pruning and the share file.

#include "Pictures.h"
#include "tests/publishing/SharePeers.h"

#include "Features/Highlights/Model/HighlightPicture.h"
#include "Features/Highlights/Model/MacHighlights.h"
#include "Features/Highlights/Views/HighlightTiles.h"
#include "UI/Typography.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace std::chrono_literals;

namespace {

// The id doubles as the caption, and no picture is attached, so a view of this tile has to get one
// from its client by id.
HighlightTile screen(const QString &id)
{
    HighlightTile t;
    t.id = id;
    t.kind = QStringLiteral("screen");
    t.at = QDateTime::currentDateTimeUtc();
    t.caption = id;
    return t;
}

// Opening with WriteOnly truncates, so init can write the same names again for each test. A failed
// write returns -1, which never equals the size, and the file is closed when f goes out of scope,
// before the caller goes on.
bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Each test function, and each data row, gets a fresh service and link from init, while m_files
// and the files in it last for the whole run. Tests that need the client go through highlights();
// the cache and share file tests work on their classes directly.
class TestHighlightsStandin : public QObject {
    Q_OBJECT

    QTemporaryDir m_files;
    // Declared before m_link so that the link is also destroyed first when the members go.
    std::unique_ptr<ShareService> m_service;
    std::unique_ptr<MacLink> m_link;

    // Reads through m_link, so it may be called only between init and cleanup.
    MacHighlights *highlights() const { return m_link->client<MacHighlights>(); }

    QString file(const char *name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(QString::fromLatin1(name));
        write(path, bytes);
        return path;
    }

private slots:
    // Qt takes an allocation limit of 0 as no limit at all, hence the check for a positive value.
    void initTestCase()
    {
        ui::loadFonts();
        // Qt's own limit stays on: the hostile picture must fail under it, not past it.
        QVERIFY(QImageReader::allocationLimit() > 0);
    }

    void init()
    {
        // A picture is scripted either as an object with file and size, as h1, or as a bare path.
        // The files are written while this object is built, before the service starts.
        const QJsonObject pictures {
            {QStringLiteral("h1"), QJsonObject {{QStringLiteral("file"), file("h1.jpg", jpeg(1600, 1000))}, {QStringLiteral("width"), 1600}, {QStringLiteral("height"), 1000}}},
            {QStringLiteral("h2"), file("h2.jpg", jpeg(320, 200, Qt::darkGreen))},
            {QStringLiteral("bad"), file("bad.jpg", notAPicture())},
            {QStringLiteral("cut"), file("cut.jpg", truncatedJpeg())},
            {QStringLiteral("huge"), file("huge.png", hugePng())},
        };
        m_service = std::make_unique<ShareService>();
        QVERIFY(m_service->start({{QStringLiteral("highlights"), pictures}}));
        m_link = m_service->connectedLink(LinkClock::system());
        QVERIFY(m_link);
        // The offer may come after the link is made, so this runs the event loop until it is
        // there.
        QTRY_VERIFY(highlights()->isOffered());
        // The folder outlives the link. A picture left by an earlier test would be read from disk,
        // and the request counts below would come out too low.
        QDir(highlights()->cache().folder()).removeRecursively();
    }
    void cleanup()
    {
        // Reverse of init: the link goes while its service still exists.
        m_link.reset();
        m_service.reset();
    }

    void twoTilesShareOneRequestAndTheDiskKeepsIt()
    {
        HighlightTileView a(screen(QStringLiteral("h1")), highlights(), HighlightTileView::Fit::cover);
        HighlightTileView b(screen(QStringLiteral("h1")), highlights(), HighlightTileView::Fit::whole);
        a.resize(160, 100);
        b.resize(320, 200);
        QTRY_VERIFY(a.showsPicture() && b.showsPicture());
        const QJsonArray asked = m_service->received(QStringLiteral("highlight.image"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].toObject().value(QLatin1String("id")).toString(), QStringLiteral("h_1"));
        // A tile keeps a pixmap of its own size, not the 1600 by 1000 decode.
        QVERIFY(a.pixmap().width() <= 2 * 160 && a.pixmap().height() <= 2 * 100);
        QVERIFY(QFileInfo::exists(highlights()->cache().path(QStringLiteral("h1"))));

        // No tile is involved here; h2 is not yet cached, so the direct fetch takes the count from
        // 1 to 2.
        QVERIFY(highlights()->fetch(QStringLiteral("h2")).isStarted());
        QTRY_COMPARE(m_service->received(QStringLiteral("highlight.image")).size(), 2);
        QCOMPARE(m_service->received(QStringLiteral("highlight.image"))[1].toObject().value(QLatin1String("id")).toString(), QStringLiteral("h_2"));

        // With the service gone, a client of a new run shows the picture from the disk.
        m_service->stop();
        // This client has no link and nothing in memory, so only the folder can supply h1. It is
        // declared before the view that points to it and so outlives it.
        MacHighlights later(HighlightCache(highlights()->cache().folder()));
        HighlightTileView offline(screen(QStringLiteral("h1")), &later, HighlightTileView::Fit::cover);
        offline.resize(100, 60);
        QTRY_VERIFY(offline.showsPicture());
    }

    void refusalAndSilenceGiveThePlaceholder()
    {
        // The id is not among the pictures scripted in init. Waiting for isMissing comes first,
        // since showsPicture is also false before an answer arrives.
        HighlightTileView unknown(screen(QStringLiteral("nobody")), highlights(), HighlightTileView::Fit::cover);
        unknown.resize(100, 60);
        QTRY_VERIFY(unknown.isMissing());
        QVERIFY(!unknown.showsPicture());

        // Short enough to run out well within the wait of QTRY_VERIFY. The service must be quiet
        // before the tile is made, or h2, which it does have, could be answered.
        highlights()->setAnswerTimeout(300ms);
        m_service->control("POST", QStringLiteral("/test/quiet"), {{QStringLiteral("types"), QJsonArray {QStringLiteral("highlight.image")}}});
        HighlightTileView silent(screen(QStringLiteral("h2")), highlights(), HighlightTileView::Fit::cover);
        silent.resize(100, 60);
        QTRY_VERIFY(silent.isMissing());
        QVERIFY(!silent.showsPicture());
        QVERIFY(!highlights()->picture(QStringLiteral("h2")));
    }

    void brokenAndHostilePictures_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("not an image") << "bad";
        QTest::newRow("truncated jpeg") << "cut";
        QTest::newRow("60000 by 60000 png") << "huge";
    }
    void brokenAndHostilePictures()
    {
        QFETCH(QString, id);
        HighlightTileView tile(screen(id), highlights(), HighlightTileView::Fit::whole);
        tile.resize(320, 200);
        tile.show();
        // Unlike after silence, the client holds a value here: an answer came, though its bytes do
        // not decode.
        QTRY_VERIFY(highlights()->picture(id).has_value());
        // Gives the tile time to act on the answer, so the next check is not passed merely by
        // being early.
        QTest::qWait(20);
        QVERIFY(!tile.showsPicture());
        // Forces a paint without a picture.
        tile.grab();
        // Bytes that do not read are never kept on disk for a week.
        QVERIFY(!QFileInfo::exists(highlights()->cache().path(id)));
    }

    void anUnreadableCachedFileCountsAsAbsent()
    {
        HighlightCache cache(m_files.filePath(QStringLiteral("cache")));
        QDir().mkpath(cache.folder());
        // Written past store(), which would refuse these bytes, so that data() meets a bad file.
        QVERIFY(write(cache.path(QStringLiteral("old")), truncatedJpeg()));
        // The read itself deletes the unreadable file, which the next line checks.
        QVERIFY(!cache.data(QStringLiteral("old")));
        QVERIFY(!QFileInfo::exists(cache.path(QStringLiteral("old"))));
        cache.store(notAPicture(), QStringLiteral("new"));
        QVERIFY(!QFileInfo::exists(cache.path(QStringLiteral("new"))));
        // The counterpart: a readable picture is stored, so the refusal above is not store()
        // failing on everything.
        cache.store(jpeg(8, 8), QStringLiteral("good"));
        QVERIFY(cache.data(QStringLiteral("good")));
    }

    void pruneKeepsExactlySevenDays()
    {
        HighlightCache cache(m_files.filePath(QStringLiteral("prune")));
        QDir().mkpath(cache.folder());
        // Taken once and handed to prune, so time passing during the test cannot move the limit.
        const QDateTime now = QDateTime::currentDateTime();
        const auto aged = [&](const QString &name, qint64 secondsOld) {
            QFile f(QDir(cache.folder()).filePath(name));
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.write("x");
            // Without this the buffered byte would be written on close, after setFileTime, and
            // make the file new again.
            f.flush();
            QVERIFY(f.setFileTime(now.addSecs(-secondsOld), QFileDevice::FileModificationTime));
        };
        // 7 × 86400 = 604800 seconds: exactly seven days is kept, one second more is removed.
        aged(QStringLiteral("kept.jpg"), 604800);
        aged(QStringLiteral("gone.jpg"), 604801);
        // Directory listings skip dot files by default, so prune has to ask for them.
        aged(QStringLiteral(".hidden.jpg"), 604801);
        cache.prune(now);
        QVERIFY(QFileInfo::exists(QDir(cache.folder()).filePath(QStringLiteral("kept.jpg"))));
        QVERIFY(!QFileInfo::exists(QDir(cache.folder()).filePath(QStringLiteral("gone.jpg"))));
        QVERIFY(!QFileInfo::exists(QDir(cache.folder()).filePath(QStringLiteral(".hidden.jpg"))));
    }

    void theShareFileIsPrivateAndNamedSafely_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("mime");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain id") << "h_1-a" << "image/jpeg" << "h_1-a.jpg";
        QTest::newRow("png") << "h2" << "image/png" << "h2.png";
        // An id with characters unfit for a file name is replaced by its SHA-256 in hex, 64
        // digits, so no slash or dot of it reaches the path.
        const QString hostile = QStringLiteral("../../.bashrc");
        QTest::newRow("path in the id") << hostile << "image/jpeg"
                                        << QString::fromLatin1(QCryptographicHash::hash(hostile.toUtf8(), QCryptographicHash::Sha256).toHex()) + ".jpg";
        // The empty type becomes nullopt below, and the name then ends in .jpg.
        QTest::newRow("spaces") << "a b" << "" << QString::fromLatin1(QCryptographicHash::hash("a b", QCryptographicHash::Sha256).toHex()) + ".jpg";
    }
    void theShareFileIsPrivateAndNamedSafely()
    {
        QFETCH(QString, id);
        QFETCH(QString, mime);
        QFETCH(QString, name);
        const std::optional<QString> type = mime.isEmpty() ? std::nullopt : std::optional<QString>(mime);
        // The bytes are a JPEG in the png row too, so the extension comes from the type and not
        // from the content.
        const QString path = HighlightPicture::writeShareFile(id, type, jpeg(8, 8));
        QCOMPARE(QFileInfo(path).fileName(), name);
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(HighlightPicture::shareFolder()).absoluteFilePath());
        // Not the shared temporary folder itself (the test's own home may lie below it).
        QVERIFY(QFileInfo(path).absolutePath() != QFileInfo(QDir::tempPath()).absoluteFilePath());
        QVERIFY(QFileInfo(path).absolutePath().startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        // The masked bits must all be clear: mode 0700 passes, 0750 fails on ReadGroup.
        QCOMPARE(QFileInfo(HighlightPicture::shareFolder()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther | QFile::WriteOther),
                 QFileDevice::Permissions());
        QVERIFY(QFileInfo::exists(path));
    }
};

QTEST_MAIN(TestHighlightsStandin)
#include "test_highlights_standin.moc"
