// The view kit's plain forms: a tip of text that looks like markup comes up showing it as typed
// and as wide as a plain tip of the same words; other tips are left as they are; a message box
// made by the kit keeps its text and informative text plain and opens no link.

#include "UI/PlainText.h"

#include "UI/Appearance.h"
#include "UI/Palette.h"

#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <cmath>
#include <memory>

using namespace quorvel::ui;
using namespace Qt::StringLiterals;

namespace {

QLabel *tipLabel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return qobject_cast<QLabel *>(w);
    return nullptr;
}

} // namespace

class TestPlainText : public QObject {
    Q_OBJECT

private slots:
    void aTipShowsTheTextAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a picture") << u"<img src=\"/dev/zero\">"_s;
        QTest::newRow("a link") << u"<a href=\"file:///etc/passwd\">x</a>"_s;
        QTest::newRow("an escape") << u"&lt;b&gt; and &amp;"_s;
        QTest::newRow("markup after words, two lines") << u"/home/ada/<b>bold</b>\n  second  line"_s;
    }
    void aTipShowsTheTextAsTyped()
    {
        QFETCH(QString, text);
        QWidget host;
        host.resize(200, 100);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QString tip = plainTip(text);
        QVERIFY(Qt::mightBeRichText(tip));
        QTextDocument doc;
        doc.setHtml(tip);
        QCOMPARE(doc.toPlainText(), text);
        QToolTip::showText(host.mapToGlobal(QPoint(10, 10)), tip, &host);
        QTRY_VERIFY(tipLabel());
        QVERIFY(!tipLabel()->grab().isNull());
        QToolTip::hideText();
    }

    void aTipOfPlainWordsIsLeftAsItIs()
    {
        for (const QString &text : {QString(), u"Rename Shop"_s, u"a < b, 3 > 2"_s, u"/home/ada/shop & co"_s})
            QCOMPARE(plainTip(text), text);
    }

    void anEscapedTipIsAsWideAsAPlainOne()
    {
        QWidget host;
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QString words = u"/home/ada/projects/a-rather-long-folder-name/with/sub"_s;
        QToolTip::showText(host.mapToGlobal(QPoint(10, 10)), words, &host);
        QTRY_VERIFY(tipLabel());
        const QSize plain = tipLabel()->size();
        QToolTip::hideText();
        QTRY_VERIFY(!tipLabel());
        // The same words made to be taken for markup, escaped: one line, as wide.
        QToolTip::showText(host.mapToGlobal(QPoint(10, 10)), u"<p style=\"white-space:pre\">"_s + words + u"</p>"_s, &host);
        QTRY_VERIFY(tipLabel());
        QCOMPARE(tipLabel()->size(), plain);
        QToolTip::hideText();
    }

    // A title that names the subject leads the box as its heading, over the text: the window
    // manager may cut the title or draw none. Given informative words follow the text.
    void aMessageBoxShowsItsSubjectAsItsHeading()
    {
        std::unique_ptr<QMessageBox> box(plainMessageBox(QMessageBox::Warning, u"Couldn\u2019t move it"_s, u"A plan stays with its session."_s));
        QCOMPARE(box->windowTitle(), u"Couldn\u2019t move it"_s);
        QCOMPARE(box->text(), u"Couldn\u2019t move it"_s);
        QCOMPARE(box->informativeText(), u"A plan stays with its session."_s);
        setPlainInformativeText(box.get(), u"<b>more</b>"_s);
        QCOMPARE(box->informativeText(), u"A plan stays with its session.\n\n<b>more</b>"_s);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QLabel *heading = box->findChild<QLabel *>(u"qt_msgbox_label"_s);
        QVERIFY(heading && heading->isVisible());
        QCOMPARE(heading->text(), u"Couldn\u2019t move it"_s);
        QVERIFY(heading->font().weight() > box->font().weight() || heading->font().family() != box->font().family());
        for (QLabel *l : box->findChildren<QLabel *>())
            QCOMPARE(l->textFormat(), Qt::PlainText);
        // A title that only names the application, or says what the text says, is no heading.
        std::unique_ptr<QMessageBox> named(plainMessageBox(QMessageBox::NoIcon, u"Quorvel"_s, u"Quorvel is up to date."_s));
        QCOMPARE(named->text(), u"Quorvel is up to date."_s);
        QCOMPARE(named->informativeText(), QString());
        std::unique_ptr<QMessageBox> same(plainMessageBox(QMessageBox::NoIcon, u"Restart now?"_s, u"Restart now?"_s));
        QCOMPARE(same->text(), u"Restart now?"_s);
        QCOMPARE(same->informativeText(), QString());
    }

    void aMessageBoxKeepsItsTextsPlain()
    {
        const QString text = u"<img src=\"/dev/zero\"> <a href=\"file:///etc/passwd\">x</a>"_s;
        std::unique_ptr<QMessageBox> box(plainMessageBox(QMessageBox::Warning, u"Quorvel"_s, text));
        setPlainInformativeText(box.get(), u"<b>informative</b>"_s);
        QCOMPARE(box->text(), text);
        QCOMPARE(box->informativeText(), u"<b>informative</b>"_s);
        int labels = 0;
        for (QLabel *l : box->findChildren<QLabel *>()) {
            QCOMPARE(l->textFormat(), Qt::PlainText);
            QVERIFY(!l->openExternalLinks());
            labels += l->text() == text || l->text() == u"<b>informative</b>"_s;
        }
        QCOMPARE(labels, 2);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QVERIFY(!box->grab().isNull());
        // Taken away and given again: still one plain informative label.
        setPlainInformativeText(box.get(), QString());
        setPlainInformativeText(box.get(), u"<i>again</i>"_s);
        QCOMPARE(box->informativeText(), u"<i>again</i>"_s);
        for (QLabel *l : box->findChildren<QLabel *>())
            QVERIFY(l->textFormat() == Qt::PlainText || l->text().isEmpty());
    }

    // The kit's alert: no warning picture, no pictures on its buttons (the desktop's red cross on
    // Cancel), its buttons drawn as capsules with a destructive one's words in red's text tone,
    // and all of it taken again in the other appearance.
    void aMessageBoxIsTheKits()
    {
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::light);
        std::unique_ptr<QMessageBox> box(plainMessageBox(QMessageBox::Warning, u"Unpublish web-shop?"_s, u"The link stops working."_s,
                                                         QMessageBox::Cancel));
        QPushButton *go = box->addButton(u"Unpublish"_s, QMessageBox::DestructiveRole);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QVERIFY(box->iconPixmap().isNull());
        for (QAbstractButton *b : box->buttons())
            QVERIFY2(b->icon().isNull(), qPrintable(b->text()));
        QVERIFY(go->property("destructive").toBool());
        QVERIFY(!box->button(QMessageBox::Cancel)->property("destructive").toBool());
        QVERIFY(box->styleSheet().contains(u"border-radius"_s));
        QVERIFY(box->styleSheet().contains(Palette::redText.resolve(ColorScheme::light).name()));
        EffectiveAppearance::instance().setChosenScheme(ColorScheme::dark);
        QVERIFY(box->styleSheet().contains(Palette::raised.resolve(ColorScheme::dark).name()));
        EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    // A destructive button that is also the default ("Unpublish" where Return confirms) reads
    // at 4.5:1 on its fill in both appearances: red words on the default's gold would not.
    void aDestructiveDefaultReads()
    {
        const auto luminance = [](QRgb c) {
            const auto channel = [](int v) { const qreal s = v / 255.0; return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
        };
        const auto ratio = [&](QRgb a, QRgb b) {
            const qreal x = luminance(a), y = luminance(b);
            return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
        };
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            EffectiveAppearance::instance().setChosenScheme(scheme);
            std::unique_ptr<QMessageBox> box(plainMessageBox(QMessageBox::Warning, u"Unpublish web-shop?"_s, u"The link stops working."_s,
                                                             QMessageBox::Cancel));
            QPushButton *go = box->addButton(u"Unpublish"_s, QMessageBox::DestructiveRole);
            box->setDefaultButton(go);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            const QImage picture = go->grab().toImage();
            QHash<QRgb, int> counts;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (qAlpha(picture.pixel(x, y)) == 255)
                        ++counts[picture.pixel(x, y)];
            QRgb fill = 0;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() > counts.value(fill))
                    fill = it.key();
            qreal best = 1;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                if (it.value() >= 2)
                    best = std::max(best, ratio(it.key(), fill));
            QVERIFY2(best >= 4.5, qPrintable(u"%1 on %2: %3:1"_s.arg(scheme == ColorScheme::dark ? u"dark"_s : u"light"_s, QColor(fill).name())
                                                 .arg(best, 0, 'f', 2)));
        }
        EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }
};

QTEST_MAIN(TestPlainText)
#include "test_plain_text.moc"
