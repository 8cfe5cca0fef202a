// Text the application did not write is shown as typed: a scan of the application's sources
// finds every label made without a text format where it is that label, every message box or
// dialog not made through the plain helpers, every guessed, rich or markdown format, HTML or
// markdown handed to a widget, document or page, every text edit that guesses or takes pasted
// rich text, and every tip of text not written in place and not escaped by ui::plainTip (or its wrapping form). An
// allowance excuses one line. Planted files show what the scan finds and what it lets by.

#include "PlainTextScan.h"

#include <QtTest>

// Qt Test pairs each test slot with the slot of the same name ending in _data and runs it once per
// row. The rows check the scanner on small planted sources held in strings, and the last test then
// turns the same scanner on the real source tree. The planted code is only read as text and never
// compiled, so undeclared names in it do no harm.
class TestPlainTextSources : public QObject {
    Q_OBJECT

private slots:
    void theScanFindsAPlantedCase_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        const QString f = QStringLiteral("Features/Planted/Views/Planted.cpp");
        auto at = [&](int line, const char *what) { return f + u':' + QString::number(line) + QStringLiteral(": ") + QLatin1String(what); };

        QTest::newRow("label given no format") << f << QStringLiteral("void f(const Session &s)\n{\n    auto *l = new QLabel(s.title, this);\n}\n")
                                               << QStringList {at(3, "QLabel l is given no text format")};
        QTest::newRow("member label given no format")
            << f << QStringLiteral("void V::build()\n{\n    m_title = new QLabel(this);\n    m_title->setText(m_session.lastLine);\n}\n")
            << QStringList {at(3, "QLabel m_title is given no text format")};
        QTest::newRow("label with no name") << f << QStringLiteral("void f(QLayout *row, const QString &name)\n{\n    row->addWidget(new QLabel(name));\n}\n")
                                            << QStringList {at(3, "a QLabel made with no name its text format can be given by")};
        QTest::newRow("label on the stack") << f << QStringLiteral("void f(const QString &t)\n{\n    QLabel shown(t);\n    shown.show();\n}\n")
                                            << QStringList {at(3, "QLabel shown is given no text format")};
        QTest::newRow("a label kind of its own")
            << f << QStringLiteral("class Cap : public QLabel {\npublic:\n    Cap(const QString &t) : QLabel(t) {}\n};\n")
            << QStringList {at(3, "a QLabel of its own kind that sets no text format")};
        QTest::newRow("a second label kind of its own")
            << f
            << QStringLiteral("class Cap : public QLabel {\n    Cap() : QLabel() { setTextFormat(Qt::PlainText); }\n};\n"
                              "class Mark : public QLabel {\n    Mark(QWidget *p) : QLabel(p) {}\n};\n")
            << QStringList {at(5, "a QLabel of its own kind that sets no text format")};
        // Covers the three accepted ways: a format set through a pointer, on a stack object, and
        // inside a subclass's own constructor.
        QTest::newRow("labels given their format")
            << f
            << QStringLiteral("void f(const QString &t)\n{\n    auto *l = new QLabel(t, this);\n    l->setTextFormat(Qt::PlainText);\n"
                              "    QLabel s;\n    s.setTextFormat(Qt::PlainText);\n}\n"
                              "class Cap : public QLabel {\n    Cap() : QLabel() { setTextFormat(Qt::PlainText); }\n};\n")
            << QStringList {};
        QTest::newRow("rich format") << f << QStringLiteral("void f(QLabel *l)\n{\n    l->setTextFormat(Qt::RichText);\n    l->setTextFormat(Qt::AutoText);\n}\n")
                                     << QStringList {at(3, "Qt::RichText where only the application's own markup may go"),
                                                     at(4, "Qt::AutoText where only the application's own markup may go")};
        QTest::newRow("links that open") << f << QStringLiteral("void f(QLabel *l)\n{\n    l->setOpenExternalLinks(true);\n    l->setOpenExternalLinks(false);\n}\n")
                                         << QStringList {at(3, "links that open on a click")};
        QTest::newRow("message boxes")
            << f
            << QStringLiteral("void f(const QString &m)\n{\n    auto *b = new QMessageBox(QMessageBox::NoIcon, m, m);\n    QMessageBox box(this);\n"
                              "    QMessageBox::warning(this, m, m);\n    b->setInformativeText(m);\n    b->setDetailedText(m);\n"
                              "    QInputDialog::getText(this, m, m);\n    QMessageBox *kept = ui::plainMessageBox(QMessageBox::Warning, m, m);\n"
                              "    ui::setPlainInformativeText(kept, m);\n}\n")
            << QStringList {at(3, "new QMessageBox outside ui::plainMessageBox"), at(4, "QMessageBox box( outside ui::plainMessageBox"),
                            at(5, "QMessageBox::warning( outside ui::plainMessageBox"), at(6, "setInformativeText( outside ui::plainMessageBox"),
                            at(7, "setDetailedText( outside ui::plainMessageBox"), at(8, "QInputDialog outside ui::plainMessageBox")};
        QTest::newRow("tips of outside text")
            << f
            << QStringLiteral("void f(QWidget *w, const Session &s)\n{\n    w->setToolTip(s.cwd);\n    w->setToolTip(QStringLiteral(\"In \") + s.cwd);\n"
                              "    w->setToolTip(on ? QStringLiteral(\"Hide\") : s.title);\n    QToolTip::showText(QCursor::pos(), s.title, w);\n"
                              "    tabs->setTabToolTip(0, s.title);\n    w->setWhatsThis(QStringLiteral(\"%1\").arg(s.title));\n}\n")
            << QStringList {at(3, "setToolTip of text not written here and not through ui::plainTip"),
                            at(4, "setToolTip of text not written here and not through ui::plainTip"),
                            at(5, "setToolTip of text not written here and not through ui::plainTip"),
                            at(6, "QToolTip::showText of text not written here and not through ui::plainTip"),
                            at(7, "setTabToolTip of text not written here and not through ui::plainTip"),
                            at(8, "setWhatsThis of text not written here and not through ui::plainTip")};
        // The counterpart of the row above. A conditional passes when both branches are literals,
        // and a sum passes when each part is a literal or escaped as a whole. The first tip holds
        // escaped quotes, which must not end the string early, and the last line declares
        // setToolTip, which must not be taken for a call.
        QTest::newRow("tips written here or escaped")
            << f
            << QStringLiteral("void f(QWidget *w, const Session &s)\n{\n    w->setToolTip(QStringLiteral(\"Close (\\\"x\\\")\"));\n"
                              "    w->setToolTip(on ? QStringLiteral(\"Hide\") : u\"Show\"_s);\n    w->setToolTip(tr(\"Send\") + QStringLiteral(\" now\"));\n"
                              "    w->setToolTip({});\n    w->setToolTip(QString());\n    w->setToolTip(ui::plainTip(s.cwd));\n"
                              "    QToolTip::showText(QCursor::pos(), plainTip(QStringLiteral(\"In \") + s.title), w);\n"
                              "    QToolTip::showText(QCursor::pos(), ui::wrappedPlainTip(s.title), w);\n"
                              "    w->setToolTip(\"a\" \"b\");\n}\nvoid setToolTip(const QString &tip);\n")
            << QStringList {};
        // Tests the reading of C++ tokens. The raw string contains a bare quote and ends only at
        // its own delimiter, '"' must not open a string, and the separator in 1'000 must not open
        // a character literal. A slip in any of these would turn text into code, or code into
        // text, from there on.
        QTest::newRow("comments and strings are not code")
            << f
            << QStringLiteral("// new QLabel(name) and QMessageBox::warning(this, a, b)\n/* setToolTip(s.cwd)\n Qt::RichText */\n"
                              "const char *a = \"new QLabel(x); setToolTip(y); Qt::AutoText\";\nconst char *r = R\"x(QMessageBox box; \" setToolTip(z))x\";\n"
                              "const char q = '\"'; const int n = 1'000;\n")
            << QStringList {};
        // An allowance excuses one line of code, not the file: a new sink beside it is found.
        const QString cards = QStringLiteral("Features/Feed/Views/FeedCards.cpp");
        QTest::newRow("a second sink in an allowed file")
            << cards
            << QStringLiteral("void f(QLabel *body, QLabel *other)\n{\n    body->setTextFormat(Qt::RichText);\n    other->setTextFormat(Qt::RichText);\n"
                              "    body->setTextFormat(Qt::RichText);\n}\n")
            << QStringList {cards + QStringLiteral(":4: Qt::RichText where only the application's own markup may go"),
                            cards + QStringLiteral(":5: Qt::RichText where only the application's own markup may go")};
        QTest::newRow("a label given its format under the same name elsewhere")
            << f
            << QStringLiteral("void a(const QString &t)\n{\n    auto *l = new QLabel(t, this);\n    l->setTextFormat(Qt::PlainText);\n}\n"
                              "void b(const Session &s)\n{\n    auto *l = new QLabel(s.title, this);\n    l->show();\n}\n")
            << QStringList {at(8, "QLabel l is given no text format")};
        QTest::newRow("a label named again in the same block")
            << f
            << QStringLiteral("void a(const Session &s)\n{\n    QLabel *l = new QLabel(this);\n    l->setTextFormat(Qt::PlainText);\n"
                              "    l = new QLabel(s.title, this);\n}\n")
            << QStringList {at(5, "QLabel l is given no text format")};
        QTest::newRow("markdown format") << f << QStringLiteral("void f(QLabel *l)\n{\n    l->setTextFormat(Qt::MarkdownText);\n}\n")
                                         << QStringList {at(3, "Qt::MarkdownText where only the application's own markup may go")};
        QTest::newRow("markup handed over")
            << f
            << QStringLiteral("void f(const Session &s)\n{\n    edit->setMarkdown(s.lastLine);\n    doc->setHtml(s.title);\n"
                              "    cursor.insertHtml(s.title);\n    log->appendHtml(s.title);\n    view->setHtml(QStringLiteral(\"<p>Hi</p>\"));\n}\n"
                              "void View::setMarkdown(const QString &markdown)\n{\n}\n")
            << QStringList {at(3, "setMarkdown of text not written here"), at(4, "setHtml of text not written here"),
                            at(5, "insertHtml of text not written here"), at(6, "appendHtml of text not written here")};
        QTest::newRow("text edits")
            << f
            << QStringLiteral("void f(const Session &s)\n{\n    auto *e = new QTextEdit(s.title, this);\n    auto *b = new QTextBrowser(this);\n"
                              "    b->setText(s.title);\n    b->append(QStringLiteral(\"done\"));\n    auto *p = new QTextEdit(this);\n"
                              "    p->setAcceptRichText(false);\n    p->setPlainText(s.title);\n    p->append(s.lastLine);\n}\n"
                              "Notes::Notes(QWidget *p) : QTextEdit(p)\n{\n}\n"
                              "Kept::Kept(QWidget *p) : QTextEdit(p), m_marks{1}\n{\n    setAcceptRichText(false);\n}\n")
            << QStringList {at(3, "a QTextEdit made with text, which it reads as markup"), at(3, "QTextEdit e takes pasted rich text"),
                            at(5, "QTextBrowser b guesses the format of the text given to setText"),
                            at(10, "QTextEdit p guesses the format of the text given to append"),
                            at(12, "a QTextEdit of its own kind that takes pasted rich text")};
        // The same kinds of calls that the message box row reports are accepted under this path,
        // because the helpers have to make the real box somewhere.
        QTest::newRow("the helpers themselves") << QStringLiteral("UI/PlainText.cpp")
                                                << QStringLiteral("QMessageBox *m()\n{\n    auto *box = new QMessageBox();\n    box->setInformativeText(QStringLiteral(\" \"));\n    return box;\n}\n")
                                                << QStringList {};
    }

    // The lists are compared whole and in order, so an extra finding, a missing one or a changed
    // order fails the row.
    void theScanFindsAPlantedCase()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        const QStringList actual = plaintext::scanFile(file, text);
        // QCOMPARE on two lists tells only of the first difference or of unequal sizes, so the
        // full result is printed beforehand. Passing it through "%s" keeps a percent sign in a
        // finding from being read as a format.
        if (actual != found)
            qWarning("%s", qPrintable(actual.join(u'\n')));
        QCOMPARE(actual, found);
    }

    void everyWidgetOfOutsideTextIsPlain()
    {
        // QUORVEL_SOURCE_DIR has to be defined by the build as a plain string literal, because
        // QStringLiteral takes nothing else.
        const QStringList found = plaintext::scanTree(QStringLiteral(QUORVEL_SOURCE_DIR));
        for (const QString &f : found)
            qWarning("%s", qPrintable(f));
        // The findings are logged before this check, since a failed QVERIFY2 leaves the function
        // at once and its message points back to them.
        QVERIFY2(found.isEmpty(), "text not written here reaches a widget that guesses its format (listed above)");
    }
};

// No widget is ever made here, so a main without a GUI application is enough and the test needs no
// display. The moc file is included below because the Q_OBJECT class is declared in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestPlainTextSources)
#include "test_plain_text_sources.moc"
