// One settings store: no QSettings is made anywhere in the application's code but inside
// SettingsStore, so that every choice lands in the one file the whole application reads (and
// that Reset Settings clears). A planted file shows that the scan finds what it looks for.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QStringList kFolders {QStringLiteral("App"), QStringLiteral("Features"), QStringLiteral("Link"), QStringLiteral("Connection"),
                            QStringLiteral("UI"), QStringLiteral("Protocol")};
const QStringList kStore {QStringLiteral("Features/System/Model/SettingsStore.h"), QStringLiteral("Features/System/Model/SettingsStore.cpp")};

// The text with comments and string and character literals blanked, lines kept where they were.
QString codeOnly(const QString &text)
{
    QString out = text;
    enum { code, line, block, string, character } state = code;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar next = i + 1 < out.size() ? out[i + 1] : QChar();
        switch (state) {
        case code:
            if (c == u'/' && next == u'/')
                state = line;
            else if (c == u'/' && next == u'*')
                state = block;
            else if (c == u'"' && i > 0 && out[i - 1] == u'R') {
                // A raw string: blank everything up to its closing delimiter.
                const qsizetype open = out.indexOf(u'(', i);
                if (open < 0)
                    continue;
                const QString close = u')' + out.mid(i + 1, open - i - 1) + u'"';
                const qsizetype end = out.indexOf(close, open);
                const qsizetype last = end < 0 ? out.size() : end + close.size();
                for (; i < last; ++i)
                    if (out[i] != u'\n')
                        out[i] = u' ';
                --i;
                continue;
            } else if (c == u'"')
                state = string;
            else if (c == u'\'' && !(i > 0 && out[i - 1].isDigit()))
                state = character; // a quote after a digit separates digits (1'000)
            else
                continue;
            break;
        case line:
            if (c == u'\n') {
                state = code;
                continue;
            }
            break;
        case block:
            if (c == u'*' && next == u'/') {
                out[i] = out[i + 1] = u' ';
                ++i;
                state = code;
                continue;
            }
            break;
        case string:
        case character:
            if (c == u'\\') {
                out[i] = u' ';
                if (i + 1 < out.size() && out[i + 1] != u'\n')
                    out[++i] = u' ';
                continue;
            }
            if (c == (state == string ? u'"' : u'\'')) {
                state = code;
                continue;
            }
            break;
        }
        if (c != u'\n')
            out[i] = u' ';
    }
    return out;
}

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
