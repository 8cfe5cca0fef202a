// The store of paired computers and the tile vocabulary: how computers.json is read and
// written, the private modes of files that hold tokens, inks, marks, status words, letters.

#include "TestSupport.h"
#include "Unprivileged.h"

#include "Features/Pairing/Model/ComputerStore.h"
#include "Features/Pairing/Model/ComputerTile.h"
#include "Features/Pairing/Model/PairingStore.h"
#include "Features/Storage/Model/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace quorvel;
using ComputerTile::Ink;
using ComputerTile::Mark;

namespace {

// Name and id are the same string and the token is built from it, so two calls with the same
// arguments give matching computers. Tests use this to rebuild an expected entry on the spot
// instead of keeping the one they saved.
RemoteComputer computer(const QString &id, Ink ink, std::optional<QString> nickname = std::nullopt)
{
    RemoteComputer c;
    c.daemon.id = id;
    c.daemon.name = id;
    c.daemon.host = QStringLiteral("10.0.0.9");
    c.daemon.port = 7788;
    c.daemon.token = QStringLiteral("token-") + id;
    c.ink = ink;
    c.nickname = std::move(nickname);
    return c;
}

// Returns the raw bytes. A file that can't be opened gives an empty array, so a comparison with
// expected content fails in the calling test.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Replaces whatever the file held, because WriteOnly truncates. It doesn't create folders, so
// callers run mkpath first. A failed open marks the test as failed but returns from this helper
// alone. The data is on disk once the function returns, as the QFile closes itself there.
void write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Saves and waits until the file is written: tokens try the keychain first, which answers
// later (here: never, there is no session bus).
void save(const ComputerStore &store, const std::vector<RemoteComputer> &computers)
{
    store.save(computers);
    // QTRY_VERIFY keeps the event loop running while it polls, which a late answer needs. Reading
    // the file straight after store.save() could find the old content or no file.
    QTRY_VERIFY(store.secrets->isSettled());
}

// Keeps the nine permission bits and drops the file type: a regular file with st_mode 0100600
// gives 0600.
mode_t modeOf(const QString &path)
{
    // Zeroed first, so a failed stat yields mode 0, which matches none of the modes the tests
    // expect.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

// The id is the same for every session made here, because the mark tests depend on status and
// waiting reason alone.
Session session(SessionStatus status, std::optional<WaitingFor> waitingFor = std::nullopt)
{
    Session s;
    s.id = QStringLiteral("s");
    s.status = status;
    s.waitingFor = waitingFor;
    return s;
}

} // namespace

// QTest::addColumn and QFETCH carry values through QVariant, which needs these types declared. The
// macro has to stand outside any namespace, hence the fully qualified names.
Q_DECLARE_METATYPE(std::vector<quorvel::ComputerTile::Ink>)
Q_DECLARE_METATYPE(quorvel::ComputerTile::Ink)
Q_DECLARE_METATYPE(std::vector<quorvel::Session>)
Q_DECLARE_METATYPE(quorvel::ComputerTile::Mark)

class TestComputersModel : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The Quorvel folder does not exist in a fresh temporary directory. Saving therefore has to
    // create it, and tests that place a file by hand make the folder themselves.
    QString path() const { return m_dir->path() + QStringLiteral("/Quorvel/computers.json"); }

private slots:
    // Runs before each test function and again before each data row. Assigning the new directory
    // deletes the previous one, so no row sees a file left by another.
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }

    void savesAndReadsTheList()
    {
        ComputerStore store {path()};
        save(store, {computer(QStringLiteral("a"), Ink::clay), computer(QStringLiteral("b"), Ink::sand, QStringLiteral("Box"))});
        // Checks the JSON itself first, because a round trip through the same class would also
        // pass if key names changed in both directions, and existing files would then no longer
        // load.
        const QJsonArray array = QJsonDocument::fromJson(readAll(path())).array();
        QCOMPARE(array.size(), 2);
        QVERIFY(array[0].toObject().contains(QLatin1String("daemon")));
        QCOMPARE(array[0].toObject().value(QLatin1String("ink")).toString(), QStringLiteral("clay"));
        // A computer without a nickname has no such key at all, rather than an empty or null
        // value.
        QVERIFY(!array[0].toObject().contains(QLatin1String("nickname")));
        QCOMPARE(array[1].toObject().value(QLatin1String("nickname")).toString(), QStringLiteral("Box"));
        // A second store on the same path shows that the list comes from disk and not from
        // something the first store remembered.
        ComputerStore again {path()};
        const auto loaded = again.load();
        QCOMPARE(loaded.size(), size_t(2));
        QCOMPARE(loaded[1], computer(QStringLiteral("b"), Ink::sand, QStringLiteral("Box")));
    }

    void emptyListRemovesTheFile()
    {
        ComputerStore store {path()};
        // The first save has no file to remove and must pass quietly. The next one creates the
        // file, so the last save has something to delete.
        save(store, {});
        save(store, {computer(QStringLiteral("a"), Ink::clay)});
        QVERIFY(QFile::exists(path()));
        save(store, {});
        QVERIFY(!QFile::exists(path()));
    }

    void badEntryIsKeptAndWrittenBack()
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        // One valid entry in the store's own encoding, still wrapped in array brackets that have
        // to come off before it can be joined with the bad ones.
        const QByteArray good = QJsonDocument(QJsonArray {ComputerStore::encodeEntry(computer(QStringLiteral("a"), Ink::clay))}).toJson();
        // The second entry's ink is no ink; the third has no daemon.
        write(path(), test::jq("[") + good.mid(1, good.lastIndexOf(']') - 1)
                          + test::jq(",{'daemon':{'id':'b','name':'b','host':'h','port':1,'token':'t'},'ink':'Teal'},{'ink':'clay','x':1}]"));
        // The same store loads and later saves, since the entries it could not read are held in
        // its kept member.
        ComputerStore store {path()};
        const auto loaded = store.load();
        QCOMPARE(loaded.size(), size_t(1));
        QCOMPARE(loaded[0].daemon.id, QStringLiteral("a"));
        // Two of the three entries failed to decode. They are set apart from the returned list, so
        // callers work with the good computer alone.
        QCOMPARE(store.kept.size(), size_t(2));
        // A save after a change keeps both bad entries as they were, after the good ones.
        save(store, {computer(QStringLiteral("a"), Ink::rose), computer(QStringLiteral("c"), Ink::clay)});
        const QJsonArray array = QJsonDocument::fromJson(readAll(path())).array();
        // Two good computers plus two kept entries make four. The kept ones follow at indexes 2
        // and 3, in the order they had in the file.
        QCOMPARE(array.size(), 4);
        QCOMPARE(array[2].toObject().value(QLatin1String("ink")).toString(), QStringLiteral("Teal"));
        QCOMPARE(array[3].toObject().value(QLatin1String("x")).toInt(), 1);
        // Removing every good computer still keeps the file for the bad ones.
        save(store, {});
        // The list passed in is empty, yet two kept entries remain, so the file is rewritten with
        // them instead of being deleted as in emptyListRemovesTheFile.
        QCOMPARE(QJsonDocument::fromJson(readAll(path())).array().size(), 2);
    }

    // The first row is broken text, while the other two are well-formed JSON whose top level is
    // not an array. None of them offers entries to keep one by one, so the file is set aside as a
    // whole.
    void unreadableFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("[{ not json");
        QTest::newRow("an object") << test::jq("{'daemon':{}}");
        QTest::newRow("a number") << QByteArray("7");
    }
    void unreadableFileIsMovedAside()
    {
        QFETCH(QByteArray, content);
        QDir().mkpath(QFileInfo(path()).absolutePath());
        write(path(), content);
        ComputerStore store {path()};
        QVERIFY(store.load().empty());
        QVERIFY(!QFile::exists(path()));
        // The end of the new name is not fixed, so a pattern finds it. Exactly one match means the
        // file was moved once and not copied repeatedly.
        const QStringList aside = QDir(QFileInfo(path()).absolutePath()).entryList({QStringLiteral("computers.json.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(readAll(QFileInfo(path()).absolutePath() + u'/' + aside[0]), content);
        save(store, {computer(QStringLiteral("a"), Ink::clay)});
        // The save creates a new computers.json next to the moved file, and the moved bytes must
        // stay as they were so that they can still be recovered.
        QCOMPARE(readAll(QFileInfo(path()).absolutePath() + u'/' + aside[0]), content);
    }

    void fileThatCannotBeOpenedIsNeverOverwritten()
    {
        const QString folder = QFileInfo(path()).absolutePath();
        QDir().mkpath(folder);
        write(path(), "[]");
        // With the write bit alone, reading fails but overwriting would succeed. That is the
        // dangerous case: a store that took the failed read for an empty list could replace the
        // file on its next save.
        QVERIFY(QFile::setPermissions(path(), QFileDevice::WriteOwner));
        ComputerStore store {path()};
        {
            // Permission bits do not stop root from reading, so load() has to run while this
            // object is in force. The braces end it before the later checks, and holds() is
            // verified first so that a run without the restriction fails with its reason.
            test::Unprivileged asUser;
            QVERIFY2(asUser.holds(), asUser.problem());
            QVERIFY(store.load().empty());
        }
        // Renaming needs rights on the folder rather than on the file, so even a file that can't
        // be read can be moved out of the way.
        QVERIFY(!QFile::exists(path()));
        save(store, {computer(QStringLiteral("a"), Ink::clay)});
        const QStringList aside = QDir(folder).entryList({QStringLiteral("computers.json.unreadable-*")});
        QCOMPARE(aside.size(), 1);
        // A rename keeps the mode, so the moved file is still unreadable for its owner. Read
        // access is given back before its content is compared.
        QVERIFY(QFile::setPermissions(folder + u'/' + aside[0], QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(readAll(folder + u'/' + aside[0]), QByteArray("[]"));
    }

    void privateModes_data()
    {
        QTest::addColumn<bool>("folderExisted");
        QTest::newRow("new folder") << false;
        // Here the modes start too open, which shows that existing items are tightened and not
        // just created with the right mode.
        QTest::newRow("existing open folder and file") << true;
    }
    void privateModes()
    {
        QFETCH(bool, folderExisted);
        const QString folder = QFileInfo(path()).absolutePath();
        if (folderExisted) {
            // The modes are set with chmod after creation because those given by mkpath and QFile
            // depend on the umask of the process.
            QDir().mkpath(folder);
            ::chmod(QFile::encodeName(folder).constData(), 0755);
            write(path(), "[]");
            ::chmod(QFile::encodeName(path()).constData(), 0644);
        }
        // In the "new folder" row neither the folder nor the file exists, so this one call has to
        // create both.
        QVERIFY(writePrivateFile(path(), "secret"));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(path()), mode_t(0600));
        QCOMPARE(readAll(path()), QByteArray("secret"));
    }

    // The inks are handed out in the order teal, clay, violet, sand, rose, slate. While one is
    // unused the first gap wins: with teal, clay and sand taken, violet is next.
    void inkChoice_data()
    {
        QTest::addColumn<std::vector<Ink>>("used");
        QTest::addColumn<Ink>("next");
        QTest::newRow("empty") << std::vector<Ink> {} << Ink::teal;
        QTest::newRow("teal") << std::vector<Ink> {Ink::teal} << Ink::clay;
        QTest::newRow("teal, clay, sand") << std::vector<Ink> {Ink::teal, Ink::clay, Ink::sand} << Ink::violet;
        QTest::newRow("all six") << std::vector<Ink> {Ink::teal, Ink::clay, Ink::violet, Ink::sand, Ink::rose, Ink::slate} << Ink::teal;
        // Past six the rows fit the count of used inks modulo six: six give 0, teal, and seven
        // give 1, clay. Picking the least used ink would give teal here, so this row tells the two
        // rules apart.
        QTest::newRow("all six and clay")
            << std::vector<Ink> {Ink::teal, Ink::clay, Ink::violet, Ink::sand, Ink::rose, Ink::slate, Ink::clay} << Ink::clay;
    }
    void inkChoice()
    {
        QFETCH(std::vector<Ink>, used);
        QFETCH(Ink, next);
        QCOMPARE(ComputerTile::next(used), next);
    }

    void inkNames()
    {
        QCOMPARE(ComputerTile::inkNamed(QStringLiteral("teal")), std::optional(Ink::teal));
        // Names are matched with case. This is why the entry with ink "Teal" counts as bad in
        // badEntryIsKeptAndWrittenBack; the capitalised form comes from title() and is for
        // display.
        QVERIFY(!ComputerTile::inkNamed(QStringLiteral("Teal")));
        QCOMPARE(ComputerTile::title(Ink::violet), QStringLiteral("Violet"));
    }

    // The rows fix the precedence: offline first, then sessions that need the person, then
    // finished ones, then working ones, and otherwise no mark.
    void marks_data()
    {
        QTest::addColumn<std::vector<Session>>("sessions");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<Mark>("mark");
        QTest::addColumn<QString>("word");
        using S = SessionStatus;
        using W = WaitingFor;
        QTest::newRow("no sessions") << std::vector<Session> {} << true << Mark::none() << QStringLiteral("Connected");
        // Being disconnected wins even over a session waiting for an answer, because the list may
        // be out of date.
        QTest::newRow("reconnecting") << std::vector<Session> {session(S::waiting, W::answer)} << false << Mark::offline()
                                      << QStringLiteral("Can\u2019t be reached");
        // Answer and stopped count towards the number and done does not, so three waiting sessions
        // give 2.
        QTest::newRow("answer, stopped, done")
            << std::vector<Session> {session(S::waiting, W::answer), session(S::waiting, W::stopped), session(S::waiting, W::done)}
            << true << Mark::needsYou(2) << QStringLiteral("2 need you");
        QTest::newRow("one") << std::vector<Session> {session(S::waiting, W::answer)} << true << Mark::needsYou(1)
                             << QStringLiteral("1 needs you");
        QTest::newRow("done and working") << std::vector<Session> {session(S::waiting, W::done), session(S::working)} << true
                                          << Mark::finished() << QStringLiteral("Done, waiting for you to look");
        // A waiting session without a reason is treated like one that is done, so it doesn't raise
        // the "need you" count.
        QTest::newRow("waiting, no reason") << std::vector<Session> {session(S::waiting)} << true << Mark::finished()
                                            << QStringLiteral("Done, waiting for you to look");
        QTest::newRow("working") << std::vector<Session> {session(S::working), session(S::idle)} << true << Mark::working()
                                 << QStringLiteral("Working");
        // The waiting reason counts only together with the waiting status. A session that is gone
        // may still carry one, and it is ignored.
        QTest::newRow("gone but waiting") << std::vector<Session> {session(S::gone, W::answer)} << true << Mark::none()
                                          << QStringLiteral("Connected");
    }
    void marks()
    {
        QFETCH(std::vector<Session>, sessions);
        QFETCH(bool, connected);
        QFETCH(Mark, mark);
        QFETCH(QString, word);
        QCOMPARE(ComputerTile::mark(sessions, connected), mark);
        QCOMPARE(ComputerTile::statusWord(mark, false), word);
    }

    void words()
    {
        // The second argument is true for a connection through the relay; with no mark to report,
        // the route replaces "Connected".
        QCOMPARE(ComputerTile::statusWord(Mark::none(), true), QStringLiteral("via relay"));
        QCOMPARE(ComputerTile::statusWord(Mark::needsYou(12), false), QStringLiteral("12 need you"));
        // A daemon that has reported no system gets the general word. In these checks macos alone
        // has its own word, and linux falls back to the general one.
        PairedDaemon d;
        QCOMPARE(ComputerWord::of(d).word(), QStringLiteral("computer"));
        d.os = QStringLiteral("macos");
        QCOMPARE(ComputerWord::of(d).capitalized(), QStringLiteral("Mac"));
        d.os = QStringLiteral("linux");
        QCOMPARE(ComputerWord::of(d).capitalized(), QStringLiteral("Computer"));
    }

    void letters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letters");
        QTest::newRow("Studio Mac") << QStringLiteral("Studio Mac") << QStringLiteral("SM");
        // The owner's word is left out, so the letters come from MacBook and Pro. The next row
        // expects the same for the curly apostrophe.
        QTest::newRow("possessive") << QStringLiteral("Ana's MacBook Pro") << QStringLiteral("MP");
        QTest::newRow("typographic possessive") << QStringLiteral("Ana\u2019s MacBook Pro") << QStringLiteral("MP");
        QTest::newRow("build-box") << QStringLiteral("build-box") << QStringLiteral("BB");
        // A single word gives its first two characters, and a single character stands alone, as
        // the row below shows.
        QTest::newRow("mini") << QStringLiteral("mini") << QStringLiteral("MI");
        QTest::newRow("x") << QStringLiteral("x") << QStringLiteral("X");
        QTest::newRow("empty") << QString() << QStringLiteral("?");
        QTest::newRow("spaces") << QStringLiteral("   ") << QStringLiteral("?");
        QTest::newRow("dev_box.local") << QStringLiteral("dev_box.local") << QStringLiteral("DB");
        QTest::newRow("only 's") << QStringLiteral("'s") << QStringLiteral("'S");
        // When the possessive is the only word there is nothing else to use, so it stays and gives
        // its first two characters.
        QTest::newRow("Bob's") << QStringLiteral("Bob's") << QStringLiteral("BO");
        QTest::newRow("sharp s") << QStringLiteral("\u00dfx") << QStringLiteral("SSX");
        QTest::newRow("line break is no separator") << QStringLiteral("ab\ncd") << QStringLiteral("AB");
        QTest::newRow("tab separates") << QStringLiteral("ab\tcd") << QStringLiteral("AC");
        // The flag is one visible character made of two code points, or four QChars. Taking the
        // first QChar would leave half a surrogate pair.
        QTest::newRow("flag as one character") << QStringLiteral("\U0001F1E9\U0001F1EA box") << QStringLiteral("\U0001F1E9\U0001F1EAB");
    }
    void letters()
    {
        QFETCH(QString, name);
        QFETCH(QString, letters);
        QCOMPARE(ComputerTile::letters(name), letters);
    }

    // An id may be tried once in 60 seconds, counted separately per id. The time is passed in, so
    // the test needs no waiting.
    void relayThrottle()
    {
        RelayUpgrades upgrades;
        const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
        QVERIFY(upgrades.shouldTry(QStringLiteral("a"), t0));
        QVERIFY(!upgrades.shouldTry(QStringLiteral("a"), t0.addSecs(59)));
        QVERIFY(upgrades.shouldTry(QStringLiteral("b"), t0.addSecs(59)));
        // Exactly 60 seconds is enough. It also shows that the refusal at 59 did not restart the
        // period.
        QVERIFY(upgrades.shouldTry(QStringLiteral("a"), t0.addSecs(60)));
        QVERIFY(!upgrades.shouldTry(QStringLiteral("a"), t0.addSecs(100)));
        // Counted from the try at 60, not from t0 or from the refusal at 100: 100 is 40 seconds
        // later and refused, 120 is 60 seconds later and allowed.
        QVERIFY(upgrades.shouldTry(QStringLiteral("a"), t0.addSecs(120)));
    }
};

QTEST_GUILESS_MAIN(TestComputersModel)
#include "test_computers_model.moc"
