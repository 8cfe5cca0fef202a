// One settings store: no QSettings is made anywhere in the application's code but inside
// SettingsStore, so that every choice lands in the one file the whole application reads (and
// that Reset Settings clears). Every setting is declared once (`Setting<T>`, `KeyedSetting<T>`)
// and read and written through its declaration: no key is spelled twice and no code calls the
// store's key-by-key methods itself. Planted files show that the scans find what they look for.

#include "tests/support/SourceText.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using quorvel::test::codeOnly;

const QStringList kFolders {QStringLiteral("App"), QStringLiteral("Features"), QStringLiteral("Link"), QStringLiteral("Connection"),
                            QStringLiteral("UI"), QStringLiteral("Protocol")};
const QStringList kStore {QStringLiteral("Features/System/Model/SettingsStore.h"), QStringLiteral("Features/System/Model/SettingsStore.cpp")};


// "path:line" of every QSettings named in code under `root` outside the store.
QStringList settingsOutsideTheStore(const QString &root)
{
    static const QRegularExpression word(QStringLiteral("\\bQSettings\\b"));
    QStringList found;
    for (const QString &folder : kFolders) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size() + 1);
            if (kStore.contains(relative))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString code = codeOnly(QString::fromUtf8(file.readAll()));
            for (auto match = word.globalMatch(code); match.hasNext();) {
                const qsizetype at = match.next().capturedStart();
                found << relative + u':' + QString::number(code.left(at).count(u'\n') + 1);
            }
        }
    }
    found.sort();
    return found;
}

// The product's sources under `root`: relative path and text.
QList<std::pair<QString, QString>> productSources(const QString &root)
{
    QList<std::pair<QString, QString>> out;
    for (const QString &folder : kFolders) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                out.append({path.mid(root.size() + 1), QString::fromUtf8(file.readAll())});
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

int lineAt(const QString &text, qsizetype at) { return int(text.left(at).count(u'\n')) + 1; }

// Where settings may be read key by key: the store, the declarations' template, and the reset,
// which removes whatever keys the file lists.
const QStringList kKeyByKey {QStringLiteral("Features/System/Model/SettingsStore.h"), QStringLiteral("Features/System/Model/SettingsStore.cpp"),
                             QStringLiteral("Features/System/Model/Setting.h"), QStringLiteral("Features/System/Model/SettingsReset.cpp")};

struct SettingsScan {
    // Every declared key (a keyed family's prefix), with "path:line" of its (first) declaration.
    QMap<QString, QString> declared;
    // "path:line: what" of every key spelled outside its one declaration and of every
    // key-by-key call on a store.
    QStringList found;
};

SettingsScan scanSettings(const QString &root)
{
    // Read in code alone (comments blanked); the key is read from the source at its place.
    static const QRegularExpression declaration(QStringLiteral("\\b(Keyed)?Setting<[^;{}]*>\\s+\\w+\\s*\\{\\s*\"([^\"]*)\""));
    static const QRegularExpression storeName(QStringLiteral("\\bSettingsStore\\s*(?:\\*|&)?\\s*(?:const\\s+)?(\\w+)\\s*[=;,)({]"));
    static const QRegularExpression literal(QStringLiteral("\"([^\"\\n]*)\""));
    const auto sources = productSources(root);
    QMap<QString, QString> codeOf;
    for (const auto &[relative, text] : sources)
        codeOf.insert(relative, codeOnly(text));
    SettingsScan scan;
    QMap<QString, QStringList> declaredAt;
    QMap<QString, bool> keyed;
    QSet<QString> declarationLines;
    // The names a file's stores go by: its own, and its header's (a class's members).
    QMap<QString, QSet<QString>> storesOf;
    for (const auto &[relative, text] : sources) {
        const QString &code = codeOf[relative];
        for (auto m = declaration.globalMatch(code); m.hasNext();) {
            const auto match = m.next();
            const QString where = relative + u':' + QString::number(lineAt(code, match.capturedStart()));
            const QString key = text.mid(match.capturedStart(2), match.capturedLength(2));
            declarationLines.insert(where);
            declaredAt[key] << where;
            keyed.insert(key, !match.captured(1).isEmpty());
        }
        for (auto m = storeName.globalMatch(code); m.hasNext();) {
            const QString name = m.next().captured(1);
            if (name != QLatin1String("const") && name != QLatin1String("standard"))
                storesOf[relative].insert(name);
        }
    }
    for (auto d = declaredAt.cbegin(); d != declaredAt.cend(); ++d) {
        scan.declared.insert(d.key(), d.value().first());
        if (d.value().size() > 1)
            for (const QString &where : d.value())
                scan.found << where + QStringLiteral(": declared more than once: ") + d.key();
    }
    for (const auto &[relative, text] : sources) {
        const QString &code = codeOf[relative];
        if (!kKeyByKey.contains(relative)) {
            QSet<QString> names = storesOf.value(relative);
            if (relative.endsWith(QLatin1String(".cpp")))
                names.unite(storesOf.value(relative.chopped(4) + QStringLiteral(".h")));
            QStringList receivers {QStringLiteral("SettingsStore::standard\\(\\)")};
            for (const QString &name : names)
                receivers << QStringLiteral("\\b") + name;
            const QRegularExpression keyByKey(QStringLiteral("(?:") + receivers.join(u'|')
                                              + QStringLiteral(")\\s*(?:->|\\.)\\s*(value|setValue|boolValue|setBool|numberValue|stringList|contains|remove)\\s*\\("));
            for (auto m = keyByKey.globalMatch(code); m.hasNext();) {
                const auto match = m.next();
                scan.found << relative + u':' + QString::number(lineAt(code, match.capturedStart())) + QStringLiteral(": key by key: ") + match.captured(1);
            }
        }
        // A literal is where the blanked text keeps its quotes; its words are in the source.
        for (auto m = literal.globalMatch(code); m.hasNext();) {
            const auto match = m.next();
            const QString words = text.mid(match.capturedStart(1), match.capturedLength(1));
            const QString where = relative + u':' + QString::number(lineAt(code, match.capturedStart()));
            if (words.isEmpty() || declarationLines.contains(where))
                continue;
            for (auto d = scan.declared.cbegin(); d != scan.declared.cend(); ++d)
                if (words == d.key() || (keyed.value(d.key()) && words.startsWith(d.key()))) {
                    scan.found << where + QStringLiteral(": spelled again: ") + words;
                    break;
                }
        }
    }
    scan.found.sort();
    return scan;
}

void plant(const QString &root, const QString &relative, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(root + u'/' + relative).absolutePath());
    QFile file(root + u'/' + relative);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestOneSettingsStore : public QObject {
    Q_OBJECT

private slots:
    void theScanFindsAPlantedSettingsFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        plant(root, QStringLiteral("Features/System/Model/SettingsStore.cpp"), "QSettings m_settings(path, QSettings::IniFormat);\n");
        plant(root, QStringLiteral("Features/Voice/Model/Words.cpp"),
              "// QSettings is named in a comment only\nconst char *t = \"QSettings\";\n/* QSettings\n QSettings */\nint QSettingsLike = 0;\n"
              "const int n = 1'000; const char q = '\"';\nconst char *r = R\"x(QSettings \" QSettings)x\";\n");
        plant(root, QStringLiteral("App/Planted.cpp"), "#include <QSettings>\n\nvoid f()\n{\n    QSettings().value(\"x\");\n}\n");
        plant(root, QStringLiteral("Link/Deep/Planted.h"), "class QSettings;\n");
        QCOMPARE(settingsOutsideTheStore(root), (QStringList {QStringLiteral("App/Planted.cpp:1"), QStringLiteral("App/Planted.cpp:5"),
                                                              QStringLiteral("Link/Deep/Planted.h:1")}));
    }

    void theScanFindsPlantedKeyReads()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        plant(root, QStringLiteral("Features/Sidebar/Model/PlantedSettings.h"),
              "inline const Setting<bool> planted {\"quorvel.planted.shows\", true};\n"
              "inline const KeyedSetting<bool> plantedFor {\"quorvel.planted.allowed.\", false};\n"
              "inline const Setting<double> plantedWidth {\"quorvel.planted.width\", 600};\n");
        plant(root, QStringLiteral("Features/Sidebar/Views/Reads.cpp"),
              "bool a() { return SettingsStore::standard()->boolValue(u\"quorvel.planted.shows\"_s, true); }\n"
              "QString k(const QString &id) { return QStringLiteral(\"quorvel.planted.allowed.\") + id; }\n"
              "void w(SettingsStore *defaults) { defaults->setValue(QStringLiteral(\"appearance\"), 1); }\n"
              "double r(const SettingsStore &store) { return store.numberValue(key).value_or(0); }\n"
              "bool R::c() const { return m_store->contains(key); }\n");
        plant(root, QStringLiteral("Features/Sidebar/Views/Reads.h"), "class R {\n    SettingsStore *m_store = nullptr;\n};\n");
        plant(root, QStringLiteral("App/Again.h"), "inline const Setting<double> width {\"quorvel.planted.width\", 500};\n");
        // Reads through the declarations, other classes' methods of the same names (another
        // file's store member is not this file's), words in comments and a widget's property
        // are none of the scan's business.
        plant(root, QStringLiteral("App/Fine.cpp"),
              "bool f(QJsonObject o, VoiceJSON j, QWidget *w)\n{\n    // \"quorvel.planted.shows\" is read below\n"
              "    w->setProperty(\"quorvel.component\", 1);\n    settings::planted.set(o.value(\"x\").toBool());\n"
              "    return settings::plantedFor[u\"id\"_s].value() && j.boolValue() && o.contains(\"quorvel.planted\");\n}\n"
              "void g(RecentFolderStore *m_store) { m_store->remove(u\"~/x\"_s, u\"c\"_s); }\n");
        const SettingsScan scan = scanSettings(root);
        QCOMPARE(scan.found, (QStringList {QStringLiteral("App/Again.h:1: declared more than once: quorvel.planted.width"),
                                           QStringLiteral("Features/Sidebar/Model/PlantedSettings.h:3: declared more than once: quorvel.planted.width"),
                                           QStringLiteral("Features/Sidebar/Views/Reads.cpp:1: key by key: boolValue"),
                                           QStringLiteral("Features/Sidebar/Views/Reads.cpp:1: spelled again: quorvel.planted.shows"),
                                           QStringLiteral("Features/Sidebar/Views/Reads.cpp:2: spelled again: quorvel.planted.allowed."),
                                           QStringLiteral("Features/Sidebar/Views/Reads.cpp:3: key by key: setValue"),
                                           QStringLiteral("Features/Sidebar/Views/Reads.cpp:4: key by key: numberValue"),
                                           QStringLiteral("Features/Sidebar/Views/Reads.cpp:5: key by key: contains")}));
        QCOMPARE(scan.declared.keys(), (QStringList {QStringLiteral("quorvel.planted.allowed."), QStringLiteral("quorvel.planted.shows"),
                                                     QStringLiteral("quorvel.planted.width")}));
    }

    void everySettingIsReadThroughItsOneDeclaration()
    {
        const SettingsScan scan = scanSettings(QStringLiteral(QUORVEL_SOURCE_ROOT));
        QVERIFY2(scan.found.isEmpty(), qPrintable(scan.found.join(u'\n')));
        // The scan did look: the sidebar's switch is declared, once.
        QCOMPARE(scan.declared.value(QStringLiteral("quorvel.mac.sidebar.showsTools")), QStringLiteral("Features/Sidebar/Model/SidebarSettings.h:10"));
        QVERIFY(scan.declared.contains(QStringLiteral("quorvel.mac.terminalClipboardAllowed.")));
    }

    void noSettingsFileOutsideTheStore()
    {
        const QStringList found = settingsOutsideTheStore(QStringLiteral(QUORVEL_SOURCE_ROOT));
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("QSettings outside SettingsStore: ") + found.join(QStringLiteral(", "))));
        // The scan did look: the store itself names it.
        QFile store(QStringLiteral(QUORVEL_SOURCE_ROOT "/") + kStore.last());
        QVERIFY(store.open(QIODevice::ReadOnly));
        QVERIFY(store.readAll().contains("QSettings"));
    }
};

QTEST_GUILESS_MAIN(TestOneSettingsStore)
#include "test_one_settings_store.moc"
