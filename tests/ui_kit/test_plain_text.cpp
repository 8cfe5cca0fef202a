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

    void aMessageBoxKeepsItsTextsPlain()
    {
        const QString text = u"<img src=\"/dev/zero\"> <a href=\"file:///etc/passwd\">x</a>"_s;
        std::unique_ptr<QMessageBox> box(plainMessageBox(QMessageBox::Warning, u"Title"_s, text));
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
