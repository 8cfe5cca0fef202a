// The kit's excerpt of a peer's text: which first lines a card lays out, the "Show all" words,
// and the sheet of the whole text, whose blocks a very long line is held in without a copy of
// it gaining line breaks.

#include "UI/Controls/TextExcerpt.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

using namespace quorvel::ui;

namespace {

QString lines(int count, const QString &line = QStringLiteral("line %1"))
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << line.arg(i);
    return out.join(u'\n');
}

} // namespace

class TestTextExcerpt : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void excerpts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("cut");
        QTest::addColumn<int>("lineCount");

        QTest::newRow("empty") << QString() << QString() << false << 0;
        QTest::newRow("one line") << QStringLiteral("npm test") << QStringLiteral("npm test") << false << 1;
        QTest::newRow("twelve lines") << lines(12) << lines(12) << false << 12;
        QTest::newRow("twelve lines and a break") << lines(12) + u'\n' << lines(12) << false << 12;
        QTest::newRow("thirteen lines") << lines(13) << lines(12) << true << 13;
        const QString wide = QString(2500, u'x');
        QTest::newRow("one long line") << wide << QString(2000, u'x') + QChar(0x2026) << true << 1;
        // The cut falls between the two halves of a pair: the pair stays out whole.
        const QString pairs = QString(1999, u'a') + QStringLiteral("\U0001F600") + QStringLiteral("tail");
        QTest::newRow("surrogate pair at the cut") << pairs << QString(1999, u'a') + QChar(0x2026) << true << 1;
        QTest::newRow("characters end at a break") << QString(2000, u'y') + QStringLiteral("\nmore") << QString(2000, u'y') << true << 2;
        // Every kind of line break ends a line, and the first lines show each as a line feed.
        const std::pair<const char *, QString> breaks[] = {
            {"CR", QStringLiteral("\r")},       {"CR LF", QStringLiteral("\r\n")}, {"VT", QStringLiteral("\v")},
            {"FF", QStringLiteral("\f")},       {"NEL", QString(QChar(0x0085))},  {"U+2028", QString(QChar(0x2028))},
            {"U+2029", QString(QChar(0x2029))},
        };
        for (const auto &[name, lineBreak] : breaks) {
            QString thirteen = lines(13);
            thirteen.replace(u'\n', lineBreak);
            QTest::newRow(qPrintable(QStringLiteral("thirteen lines, %1").arg(QLatin1String(name)))) << thirteen << lines(12) << true << 13;
            QTest::newRow(qPrintable(QStringLiteral("two lines and a break, %1").arg(QLatin1String(name))))
                << QStringLiteral("one") + lineBreak + QStringLiteral("two") + lineBreak << QStringLiteral("one\ntwo\n") << false << 2;
        }
        // A CR before an LF is one break with it; a lone one is a break of its own.
        QTest::newRow("CR, CR LF, LF") << QStringLiteral("a\rb\r\nc\nd") << QStringLiteral("a\nb\nc\nd") << false << 4;
    }

    void excerpts()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(bool, cut);
        QFETCH(int, lineCount);
        const Excerpt e = excerptOf(text, cardExcerpt);
        QCOMPARE(e.shown, shown);
        QCOMPARE(e.cut, cut);
        QCOMPARE(int(e.lines), lineCount);
    }

    void showAllWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("words");
        QTest::newRow("lines") << lines(12400) << QStringLiteral("Show all 12,400 lines");
        QTest::newRow("one line") << QString(1048576, u'x') << QStringLiteral("Show all 1,048,576 characters");
    }

    void showAllWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, words);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(quorvel::ui::showAllWords(excerptOf(text, cardExcerpt), text), words);
    }

    // A text within the limits is the label alone; a cut one gets the button, which opens the
    // sheet by a click and by Return.
    void excerptOpensTheWhole()
    {
        QWidget window;
        window.resize(600, 400);
        auto *plain = new TextExcerpt(QStringLiteral("npm test"), QStringLiteral("Command"), cardExcerpt, &window);
        QVERIFY(!plain->isCut());
        QVERIFY(!plain->showAllButton());
        QCOMPARE(plain->label()->text(), QStringLiteral("npm test"));
        QCOMPARE(plain->label()->textFormat(), Qt::PlainText);

        const QString text = lines(300, QStringLiteral("<b>line %1</b>"));
        auto *excerpt = new TextExcerpt(text, QStringLiteral("Note"), cardExcerpt, &window);
        excerpt->setGeometry(0, 40, 600, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(excerpt->isCut());
        QCOMPARE(excerpt->label()->text(), lines(12, QStringLiteral("<b>line %1</b>")));
        ShowAllButton *more = excerpt->showAllButton();
        QVERIFY(more && more->isVisible());
        QVERIFY(!more->accessibleName().isEmpty());
        QCOMPARE(more->focusPolicy(), Qt::StrongFocus);

        QTest::mouseClick(more, Qt::LeftButton, {}, more->rect().center());
        QVERIFY(QTest::qWaitFor([&] { return excerpt->sheet() && excerpt->sheet()->isVisible(); }, 5000));
        QPointer<FullTextSheet> sheet = excerpt->sheet();
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Note"));
        QCOMPARE(sheet->textView()->toPlainText(), text);
        QVERIFY(sheet->textView()->isReadOnly());
        QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !sheet; }, 5000));

        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        more->setFocus(Qt::TabFocusReason);
        QTest::keyClick(more, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return excerpt->sheet() && excerpt->sheet()->isVisible(); }, 5000));
        sheet = excerpt->sheet();
        QTest::keyClick(sheet->textView(), Qt::Key_Escape);
        QVERIFY(QTest::qWaitFor([&] { return !sheet || !sheet->isVisible(); }, 5000));
    }

    // A line longer than a block is held in several; copying across them gives the text as it
    // is, without the breaks between the blocks.
    void longLinesCopyWhole()
    {
        QWidget window;
        const QString longLine = QString(5000, u'a') + QString(5000, u'b');
        const QString text = QStringLiteral("first\n") + longLine + QStringLiteral("\nlast");
        FullTextSheet sheet(&window, QStringLiteral("Detail"), text, QApplication::font());
        QPlainTextEdit *view = sheet.textView();
        QCOMPARE(view->document()->blockCount(), 5);
        for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next())
            QVERIFY(b.text().size() <= 4096);
        QTextCursor cursor(view->document());
        // From the middle of the long line's first block to the middle of its third.
        const QTextBlock second = view->document()->findBlockByNumber(1);
        cursor.setPosition(second.position() + 4000);
        const QTextBlock fourth = view->document()->findBlockByNumber(3);
        cursor.setPosition(fourth.position() + 100, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
        view->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), text.mid(6 + 4000, 2 * 4096 + 100 - 4000));
        view->selectAll();
        view->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }
};

QTEST_MAIN(TestTextExcerpt)
#include "test_text_excerpt.moc"
