// A settings file as people have it, written by hand in the file's own text: each declared
// setting reads what earlier builds wrote under its key, its default where nothing or nothing
// readable is stored, and writes back the same text.

#include "App/AppSettings.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Sidebar/Model/SidebarSettings.h"
#include "Features/Terminal/Views/TerminalSettings.h"
#include "Features/Composer/Model/PromptHistory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;

namespace {

// A file that cannot be opened reads as a null string, so the checks on the text fail and print an
// empty text instead of stopping the run here.
QString written(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class TestSettingsOnDisk : public QObject {
    Q_OBJECT

private slots:
    void aFileFromAnEarlierBuildReadsTheSame()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quorvel.conf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text goes in raw, not through the store, so the test holds the on-disk form itself:
        // bare words for a Bool, a plain number, and a list of one entry with no separator.
        file.write("[General]\n"
                   "quorvel.mac.sidebar.showsTools=false\n"
                   "quorvel.mac.sidebarCollapsed=maybe\n"
                   "quorvel.mac.customSidebar.width=680.5\n"
                   "quorvel.mac.shelf.on=1\n"
                   "quorvel.mac.shelf.position=edge\n"
                   "quorvel.mac.terminalClipboardAllowed.mac-2=true\n"
                   "quorvel.mac.promptHistory=only one\n"
                   "appearance=dark\n");
        // Closing flushes the buffered text; the store opened on this path below would otherwise
        // find the file empty or partly written.
        file.close();
        {
            // The store lives in its own block so that it is gone before the file's text is read
            // back.
            SettingsStore store(path);
            QCOMPARE(settings::sidebarShowsTools.value(&store), false);
            // Not a Bool as the file writes one: the default, and nothing stored for it.
            QCOMPARE(settings::sidebarCollapsed.stored(&store), std::nullopt);
            QCOMPARE(settings::sidebarCollapsed.value(&store), false);
            QCOMPARE(settings::shelfOn.value(&store), true);
            // The file holds 1 under this key, which does not count as a Bool, so nothing is
            // stored and the true just above is the default.
            QCOMPARE(settings::shelfOn.stored(&store), std::nullopt);
            QCOMPARE(settings::customSidebarWidth.value(&store), 680.5);
            // This key is absent from the file, which gives the same pair of answers as an
            // unreadable value: nothing stored, and the default.
            QCOMPARE(settings::shelfAlong.stored(&store), std::nullopt);
            QCOMPARE(settings::shelfAlong.value(&store), 0.5);
            QCOMPARE(settings::shelfPosition.value(&store), QStringLiteral("edge"));
            // The subscript adds the id to the key, so mac-2 finds its line in the file while
            // mac-3 has none and reads false.
            QCOMPARE(settings::terminalClipboardAllowed[QStringLiteral("mac-2")].value(&store), true);
            QCOMPARE(settings::terminalClipboardAllowed[QStringLiteral("mac-3")].value(&store), false);
            QCOMPARE(settings::promptHistory.value(&store), QStringList {QStringLiteral("only one")});
            QCOMPARE(settings::appearance.value(&store), QStringLiteral("dark"));

            settings::sidebarShowsTools.set(true, &store);
            settings::customSidebarWidth.set(700, &store);
            settings::terminalClipboardAllowed[QStringLiteral("mac-3")].set(true, &store);
            settings::promptHistory.set({QStringLiteral("one"), QStringLiteral("two")}, &store);
            store.sync();
        }
        const QString text = written(path);
        // Besides the four values set above, two untouched lines are looked for: the unreadable
        // maybe must survive a write to other keys.
        for (const char *line : {"quorvel.mac.sidebar.showsTools=true", "quorvel.mac.customSidebar.width=700",
                                 "quorvel.mac.terminalClipboardAllowed.mac-3=true", "quorvel.mac.promptHistory=one, two",
                                 "quorvel.mac.sidebarCollapsed=maybe", "appearance=dark"})
            QVERIFY2(text.contains(QLatin1String(line)), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestSettingsOnDisk)
#include "test_settings_on_disk.moc"
