// Colours follow the appearance by one mechanism: a view names a palette colour and the kit
// (UI/ThemedPalette.h) gives it to the widget's palette or style sheet, again at every switch. A
// scan of the application's sources finds every colour's value resolved here and copied into a
// palette, a style sheet or something kept, which a switch would leave behind. An allowance
// excuses one line and is reported when it excuses nothing. Planted files show what it finds.

#include "ColourCopyScan.h"

#include <QtTest>

// Each planted row gives a path, a source text and the exact findings expected from
// colourcopy::scanFile, and the last test runs the scan over the real tree. The rows differ mostly
// in where a colour's value ends up, because the same .current() call is fine in one place and a
// stale copy in another.
class TestThemedColourSources : public QObject {
    Q_OBJECT

private slots:
    void theScanFindsAPlantedCopy_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        const QString f = QStringLiteral("Features/Planted/Views/Planted.cpp");
        auto at = [&](int line, const char *what) { return f + u':' + QString::number(line) + QStringLiteral(": ") + QLatin1String(what); };
        const char *palette = "a colour put into a palette by role outside the kit";
        const char *sheet = "a themed colour's value copied into a style sheet";

        QTest::newRow("a palette given a colour's value")
            << f
            << QStringLiteral("void f(QLabel *l)\n{\n    QPalette p = l->palette();\n    p.setColor(QPalette::WindowText, Palette::ink.current());\n"
                              "    l->setPalette(p);\n}\n")
            << QStringList {at(4, palette)};
        QTest::newRow("a palette given a colour by a local or a parameter")
            << f
            << QStringLiteral("void f(QLabel *l, const QColor &c)\n{\n    const QColor ink = ui::ThemedColor(P::inkMuted).current();\n"
                              "    QPalette p = l->palette();\n    p.setColor(QPalette::ButtonText, ink);\n    p.setColor(QPalette::WindowText, c);\n"
                              "    for (auto role : roles)\n        p.setColor(role, c);\n    l->setPalette(p);\n}\n")
            << QStringList {at(5, palette), at(6, palette), at(8, palette)};
        // There is no .current() to look for here: the conversion to QColor happens silently in
        // the call, so the name of the palette colour has to be enough.
        QTest::newRow("a palette given a colour by the implicit conversion")
            << f << QStringLiteral("void f(QWidget *w)\n{\n    QPalette p;\n    p.setColor(QPalette::Window, Palette::background);\n    w->setPalette(p);\n}\n")
            << QStringList {at(4, palette)};
        QTest::newRow("a style sheet given a colour's value")
            << f
            << QStringLiteral("void f(QLineEdit *e, QFrame *r, const QColor &c)\n{\n"
                              "    e->setStyleSheet(QStringLiteral(\"QLineEdit { color: %1; }\").arg(ui::Palette::ink.current().name()));\n"
                              "    r->setStyleSheet(u\"background: %1\"_s.arg(P::gold.color().name()));\n"
                              "    const QString css = QStringLiteral(\"color: %1\").arg(Palette::inkMuted.current().name());\n"
                              "    r->setStyleSheet(css);\n    r->setStyleSheet(\"color:\"_L1 + c.name());\n}\n")
            << QStringList {at(3, sheet), at(4, sheet), at(6, sheet), at(7, sheet)};
        QTest::newRow("a member or a setter keeping a colour's value")
            << f
            << QStringLiteral("V::V(QWidget *p) : QWidget(p), m_ink(Palette::ink.current())\n{\n    m_fill = Palette::surface.current();\n"
                              "    m_icon->setColor(QColor(Palette::inkMuted.current()));\n    m_icon->setIconColor(Palette::line.opacity(0.5));\n}\n")
            << QStringList {at(1, "a themed colour's value kept in m_ink"), at(3, "a themed colour's value kept in m_fill"),
                            at(4, "a themed colour's value kept by setColor"), at(5, "a themed colour's value kept by setIconColor")};
        QTest::newRow("the kit given a value")
            << f
            << QStringLiteral("void f(QWidget *w)\n{\n    ui::setThemedColor(w, QPalette::Window, Palette::line.opacity(0.08));\n"
                              "    ui::setThemedStyleSheet(w, QStringLiteral(\"color: %1\"), {P::ink.current()});\n"
                              "    ui::setThemedColor(w, QPalette::Window, ui::ThemedColor(Palette::line).opacity(0.08));\n}\n")
            << QStringList {at(3, "a themed colour's value given to setThemedColor, which cannot follow it"),
                            at(4, "a themed colour's value given to setThemedStyleSheet, which cannot follow it")};
        // Values used at once by a painter pass, as do constants put into a palette, a lambda that
        // resolves its colour when called, and a member that keeps the themed colour itself.
        // Palette::gold.color() passes in a setter, though the style sheet row reports the same
        // call inside a sheet.
        QTest::newRow("the kit's way, colours resolved when painted, constants")
            << f
            << QStringLiteral("void f(QLabel *l, QLineEdit *e, QPainter &p)\n{\n    ui::setThemedColor(l, QPalette::WindowText, Palette::inkMuted);\n"
                              "    ui::setThemedColors(e, {{QPalette::Text, Palette::ink}, {QPalette::Base, Qt::transparent}});\n"
                              "    ui::setThemedStyleSheet(e, QStringLiteral(\"QLineEdit { color: %1; }\"), {Palette::ink});\n"
                              "    p.setPen(Palette::ink.current());\n    p.fillRect(r, Palette::surface.current());\n"
                              "    QPalette clear = e->palette();\n    clear.setColor(QPalette::Base, Qt::transparent);\n"
                              "    clear.setColor(QPalette::Window, QColor(0, 0, 0, 0));\n    e->setPalette(clear);\n"
                              "    m_mark->setColor(Palette::gold.color());\n    m_icon->setColor(Palette::inkMuted);\n"
                              "    m_undo = button([] { return Palette::inkSecondary.current(); });\n    m_tone = Palette::inkMuted;\n"
                              "    e->setStyleSheet(QStringLiteral(\"QLineEdit { border: none; }\"));\n}\n")
            << QStringList {};
        QTest::newRow("comments and strings are not code")
            << f
            << QStringLiteral("// p.setColor(QPalette::Text, Palette::ink.current());\n/* m_ink = Palette::ink.current(); */\n"
                              "const char *a = \"w->setStyleSheet(Palette::ink.current().name())\";\n")
            << QStringList {};
        // An allowance excuses one line of code, not the file: a new copy beside it is found.
        const QString pane = QStringLiteral("App/CanvasPane.cpp");
        QTest::newRow("a second copy in an allowed file")
            << pane
            << QStringLiteral("void f()\n{\n    m_page->setBackgroundColor(ui::Palette::background.current());\n"
                              "    m_other->setBackgroundColor(ui::Palette::background.current());\n}\n")
            << QStringList {pane + QStringLiteral(":4: a themed colour's value kept by setBackgroundColor")};
    }

    void theScanFindsAPlantedCopy()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        const QStringList actual = colourcopy::scanFile(file, text);
        // Printed only on a mismatch, so that a failing row shows all the scanner found and not
        // just the first difference.
        if (actual != found)
            qWarning("%s", qPrintable(actual.join(u'\n')));
        QCOMPARE(actual, found);
    }

    // Runs after the planted rows, as Qt Test calls slots in the order they are declared, so a
    // broken scanner shows up there first.
    void noViewCopiesAColour()
    {
        const QStringList found = colourcopy::scanTree(QStringLiteral(QUORVEL_SOURCE_DIR));
        for (const QString &f : found)
            qWarning("%s", qPrintable(f));
        // Logged on every run, also when the count is 0. The cast is needed because the type of
        // size() differs between platforms, while %lld expects a long long.
        qInfo("copied colours: %lld", qlonglong(found.size()));
        QVERIFY2(found.isEmpty(), "a colour's value is copied where an appearance switch leaves it behind (listed above)");
    }
};

// The scan reads source text and paints nothing, so no GUI application is started.
QTEST_GUILESS_MAIN(TestThemedColourSources)
#include "test_themed_colour_sources.moc"
