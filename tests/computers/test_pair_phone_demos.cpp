// The pair-phone sheet's demo states and the icons of its showing step: the sample code (fixed
// link and digits, 102 seconds from opening, the relay on, never watched), the demo pause (581
// seconds, strike 2 nineteen seconds before opening) whose New Code mints for real, both
// against a loopback server that counts what reaches it; the sample as the gallery shows it;
// and the paused demo in the assembled application against the stand-in.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "TestArtifacts.h"
#include "TestSupport.h"
#include "tests/support/PictureProbe.h"

#include "Features/Gallery/Views/GalleryPairing.h"
#include "Features/Pairing/Views/PairPhoneSheet.h"
#include "Features/Pairing/Views/QRCode.h"
#include "UI/Appearance.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using namespace quorvel;
using Kind = PairPhoneStep::Kind;

namespace {

// A loopback port that notes every connection made to it and answers none.
class CountingPort : public QTcpServer {
public:
    CountingPort()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                ++connections;
                s->close();
                s->deleteLater();
            }
        });
    }
    int connections = 0;
};

QStringList labelTexts(QWidget *in)
{
    QStringList out;
    for (QLabel *l : in->findChildren<QLabel *>())
        if (l->isVisibleTo(in) && !l->text().isEmpty())
            out << l->text();
    return out;
}

ui::IconImage *iconIn(QWidget *row)
{
    return row ? row->findChild<ui::IconImage *>() : nullptr;
}

QLabel *labelIn(QWidget *row)
{
    return row ? row->findChild<QLabel *>() : nullptr;
}

} // namespace

class TestPairPhoneDemos : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;
    QTemporaryDir m_dir;

private slots:
    void initTestCase() { ui::loadFonts(); }
    void cleanup() { ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt); }

    void theSampleShowsAFixedCodeAndSendsNothing()
    {
        CountingPort port;
        const QDateTime opened = QDateTime::currentDateTimeUtc();
        PairPhoneSheet sheet(u"Workstation"_s, LocalDaemon(&m_network, port.serverPort(), port.serverPort()), PairPhoneSheetDemo::sample);
        const PairPhoneStep &step = sheet.flow()->step();
        QCOMPARE(step.kind, Kind::showing);
        QVERIFY(step.relayOnline);
        QCOMPARE(step.code.typed, PairPhoneFlow::sampleDigits());
        QCOMPARE(step.code.typed.size(), 10);
        QVERIFY(std::all_of(step.code.typed.begin(), step.code.typed.end(), [](QChar c) { return c.isDigit(); }));
        // Link version 1, a sample id, the name "Demo", and no key, secret, port or host.
        const QUrl offer(step.code.offer);
        QCOMPARE(offer.scheme(), u"quorvel"_s);
        QCOMPARE(offer.host(), u"pair"_s);
        const QUrlQuery query(offer);
        QCOMPARE(query.queryItemValue(u"v"_s), u"1"_s);
        QVERIFY(!query.queryItemValue(u"id"_s).isEmpty());
        QCOMPARE(query.queryItemValue(u"n"_s), u"Demo"_s);
        for (const QString &absent : {u"k"_s, u"s"_s, u"p"_s, u"h"_s})
            QVERIFY2(!query.hasQueryItem(absent), qPrintable(absent));
        const qint64 lifetime = qint64(step.code.expiresAt) - opened.toMSecsSinceEpoch();
        QVERIFY(lifetime >= 102000 - 1000 && lifetime <= 102000 + 1000);

        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(sheet.qrImage() && sheet.qrImage()->image());
        QVERIFY(sheet.stepTexts().contains(u"482 739 1056"_s));
        QVERIFY(sheet.stepTexts().contains(u"Works from any network: the relay is on."_s));
        // The clock before the countdown and the smartphone before the waiting line.
        QCOMPARE(iconIn(sheet.runsOutLabel())->icon(), ui::Iconoir::clock);
        QVERIFY(labelIn(sheet.runsOutLabel())->text().startsWith(u"Runs out in 1:4"_s));
        QCOMPARE(iconIn(sheet.waitingLabel())->icon(), ui::Iconoir::smartphone);
        QCOMPARE(labelIn(sheet.waitingLabel())->text(), u"Waiting for a phone or computer\u2026"_s);
        QVERIFY(iconIn(sheet.runsOutLabel())->geometry().right() < labelIn(sheet.runsOutLabel())->geometry().left());
        QVERIFY(iconIn(sheet.waitingLabel())->geometry().right() < labelIn(sheet.waitingLabel())->geometry().left());
        // The countdown runs down to 0:00 and the code stays on screen: nothing watches it.
        sheet.now = [opened] { return opened.addSecs(200); };
        sheet.tick();
        QCOMPARE(labelIn(sheet.runsOutLabel())->text(), u"Runs out in 0:00"_s);
        QTest::qWait(2500);
        QCOMPARE(sheet.flow()->step().kind, Kind::showing);
        QCOMPARE(port.connections, 0);
    }

    // One sheet through both appearances: it follows the switch, its texts and icons in the
    // palette's colours of each.
    void theSampleInBothAppearances()
    {
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        PairPhoneSheet sheet(u"Workstation"_s, LocalDaemon(), PairPhoneSheetDemo::sample);
        sheet.setAutoFillBackground(true);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            QPalette ground = sheet.palette();
            ground.setColor(QPalette::Window, ui::Palette::background.current());
            sheet.setPalette(ground);
            QTest::qWait(50);
            const QImage shot = test::picture(&sheet);
            QLabel *digits = sheet.findChild<QLabel *>(u"PairingDigits"_s);
            QVERIFY(digits && digits->isVisible());
            QVERIFY(test::inkedPixels(shot, &sheet, digits, ui::Palette::ink.current()) > 60);
            QVERIFY(test::inkedPixels(shot, &sheet, iconIn(sheet.runsOutLabel()), ui::Palette::inkMuted.current()) > 6);
            QVERIFY(test::inkedPixels(shot, &sheet, iconIn(sheet.waitingLabel()), ui::Palette::inkSecondary.current()) > 6);
            QVERIFY(test::inkedPixels(shot, &sheet, labelIn(sheet.waitingLabel()), ui::Palette::inkSecondary.current()) > 30);
            // The QR code is whole at the sheet's own size: inside the sheet, with dark
            // modules in its lowest third as in its first.
            auto *qr = sheet.findChild<QRCodeImage *>();
            QVERIFY(qr && qr->isVisible());
            const QRect qrAt(qr->mapTo(&sheet, QPoint(0, 0)), qr->size());
            QVERIFY2(sheet.rect().contains(qrAt), qPrintable(u"code at %1..%2 in a sheet %3 high"_s.arg(qrAt.top()).arg(qrAt.bottom()).arg(sheet.height())));
            const QRect lowest(0, qr->height() * 2 / 3, qr->width(), qr->height() / 3);
            QVERIFY(test::inkedPixels(shot, &sheet, qr, Qt::black, lowest) > 200);
            // The words beside Copy Link keep to one line.
            auto *linkWords = sheet.findChild<QLabel *>(u"PairingLinkWords"_s);
            QVERIFY(linkWords && linkWords->isVisible());
            QVERIFY2(linkWords->height() < 2 * linkWords->fontMetrics().lineSpacing(), qPrintable(QString::number(linkWords->height())));
            QVERIFY(linkWords->width() >= linkWords->fontMetrics().horizontalAdvance(linkWords->text()));
            QVERIFY(test::inkedPixels(shot, &sheet, linkWords, ui::Palette::inkMuted.current()) > 20);
            // The countdown is never cut: its label has the whole width its text needs.
            QVERIFY(labelIn(sheet.runsOutLabel())->width() >= labelIn(sheet.runsOutLabel())->sizeHint().width());
            test::saveArtifact(&sheet, scheme == ui::ColorScheme::light ? u"pair-phone-sample-light"_s : u"pair-phone-sample-dark"_s);
        }
    }

    // The demo pause: nothing is sent until New Code, which shows once the pause is over and
    // then mints for real.
    void thePauseMintsOnlyAfterNewCode()
    {
        CountingPort port;
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            const QDateTime opened = QDateTime::currentDateTimeUtc();
            PairPhoneSheet sheet(u"Workstation"_s, LocalDaemon(&m_network, port.serverPort(), port.serverPort()), PairPhoneSheetDemo::paused);
            const PairPhoneStep step = sheet.flow()->step();
            QCOMPARE(step.kind, Kind::paused);
            QVERIFY(qAbs(opened.secsTo(step.until) - 581) <= 1);
            QVERIFY(step.strike);
            QCOMPARE(step.strike->strike, qint64(2));
            QVERIFY(qAbs(qint64(step.strike->at) - opened.addSecs(-19).toMSecsSinceEpoch()) <= 1000);
            QCOMPARE(qint64(step.strike->pausedUntil), step.until.toMSecsSinceEpoch());
            QCOMPARE(step.strike->route, u"relay"_s);
            QCOMPARE(step.strike->tries, qint64(5));
            sheet.now = [step] { return step.until.addSecs(-581); };
            sheet.tick();
            QPalette ground = sheet.palette();
            ground.setColor(QPalette::Window, ui::Palette::background.current());
            sheet.setPalette(ground);
            sheet.setAutoFillBackground(true);
            sheet.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            QTest::qWait(50);
            // Every line of the texts shows: none is cut to its first line or its one-line width.
            for (QLabel *l : sheet.findChildren<QLabel *>())
                if (l->isVisible() && l->wordWrap() && !l->text().isEmpty())
                    QVERIFY2(l->height() >= l->heightForWidth(l->width()) && l->width() <= sheet.width(), qPrintable(l->text()));
            const QStringList texts = sheet.stepTexts();
            QVERIFY2(texts.contains(u"Pairing is paused for 9:41"_s), qPrintable(texts.join(u" | "_s)));
            QVERIFY(texts.contains(PausedPairing::strikeText(step.strike, QTimeZone::systemTimeZone(), QLocale())));
            QVERIFY(texts.contains(u"Nothing can end a pause early."_s));
            QVERIFY(sheet.stepButton()->isHidden());
            test::saveArtifact(&sheet, scheme == ui::ColorScheme::light ? u"pair-phone-paused-demo-light"_s : u"pair-phone-paused-demo-dark"_s);
            QTest::qWait(1200);
            QCOMPARE(port.connections, 0);
            if (scheme == ui::ColorScheme::dark) {
                // Over: New Code in the redraw that reads 0:00, and a press mints.
                sheet.now = [step] { return step.until; };
                sheet.tick();
                QVERIFY(sheet.stepTexts().contains(u"Pairing is paused for 0:00"_s));
                QVERIFY(!sheet.stepButton()->isHidden());
                QTest::mouseClick(sheet.stepButton(), Qt::LeftButton);
                QCOMPARE(sheet.flow()->step().kind, Kind::minting);
                QTRY_VERIFY(port.connections > 0);
            }
        }
    }

    // The gallery's pairing section holds the sheet on its sample code.
    void theGalleryShowsTheSample()
    {
        std::unique_ptr<ComponentSection> section(makeGalleryPairing(u"Demo Mac"_s, nullptr));
        QCOMPARE(section->objectName(), u"pairing"_s);
        section->resize(1200, section->heightForWidth(1200));
        section->show();
        QVERIFY(QTest::qWaitForWindowExposed(section.get()));
        QPointer<PairPhoneSheet> sheet;
        QTRY_VERIFY((sheet = section->findChild<PairPhoneSheet *>()));
        QVERIFY(sheet->flow()->isDemo());
        QCOMPARE(sheet->flow()->step().kind, Kind::showing);
        QCOMPARE(sheet->flow()->step().code.typed, PairPhoneFlow::sampleDigits());
        QVERIFY(labelTexts(sheet).contains(u"Pair a phone or computer with Demo Mac"_s));
    }

    // In the assembled application the sheet opens at its own size with its code whole:
    // the QR code lies inside the sheet's window and its lowest third is drawn.
    void theSheetInTheApplicationShowsItsWholeCode()
    {
        QDir().mkpath(m_dir.filePath(u"app"_s));
        test::RunningApp running(m_dir.filePath(u"app"_s));
        QVERIFY(running.start({test::standinSession(u"a"_s, u"idle"_s)}));
        running.state()->presentation().setDemoPairing(PairPhoneSheetDemo::sample);
        QAction *pair = running.menuItem(u"Pair a Phone or Computer\u2026"_s);
        QVERIFY(pair && pair->isEnabled());
        pair->trigger();
        QPointer<PairPhoneSheet> sheet;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = running.window()->findChild<PairPhoneSheet *>()) && sheet->isVisible(), 10000);
        QCOMPARE(sheet->flow()->step().kind, Kind::showing);
        QWidget *dialog = sheet->window();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::qWait(50);
        auto *qr = sheet->findChild<QRCodeImage *>();
        QVERIFY(qr && qr->isVisible());
        const QImage shot = test::picture(dialog);
        test::saveArtifact(shot, u"pair-phone-sheet-app"_s);
        const QRect qrAt(qr->mapTo(dialog, QPoint(0, 0)), qr->size());
        QVERIFY2(dialog->rect().contains(qrAt), qPrintable(u"code at %1..%2 in a sheet %3 high"_s.arg(qrAt.top()).arg(qrAt.bottom()).arg(dialog->height())));
        const QRect lowest(0, qr->height() * 2 / 3, qr->width(), qr->height() / 3);
        QVERIFY(test::inkedPixels(shot, dialog, qr, Qt::black, lowest) > 200);
        running.state()->presentation().setPairingPhone(false);
    }

    // In the assembled application: with the paused demo chosen, "Pair a Phone or Computer…"
    // opens on the pause, and the stand-in is asked for no code.
    void thePausedDemoInTheApplication()
    {
        QDir().mkpath(m_dir.filePath(u"app"_s));
        test::RunningApp running(m_dir.filePath(u"app"_s));
        QVERIFY(running.start({test::standinSession(u"a"_s, u"idle"_s)}));
        // What the service's code is before: the start-up's own pairing used one.
        const QJsonObject before = running.service()->standin().control("GET", u"/pair-code"_s).body;
        running.state()->presentation().setDemoPairing(PairPhoneSheetDemo::paused);
        QAction *pair = running.menuItem(u"Pair a Phone or Computer\u2026"_s);
        QVERIFY(pair && pair->isEnabled());
        pair->trigger();
        QPointer<PairPhoneSheet> sheet;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = running.window()->findChild<PairPhoneSheet *>()) && sheet->isVisible(), 10000);
        QCOMPARE(sheet->flow()->step().kind, Kind::paused);
        QVERIFY(sheet->stepTexts().contains(u"Nothing can end a pause early."_s));
        QTest::qWait(1200);
        // No new code was asked for: the service's code is as it was.
        QCOMPARE(running.service()->standin().control("GET", u"/pair-code"_s).body, before);
        QVERIFY(before.value(QLatin1String("state")).toString() != u"waiting"_s);
        test::saveArtifact(running.window(), u"pair-phone-paused-demo-app"_s);
        QTest::mouseClick(sheet->footerButton(), Qt::LeftButton);
        QTRY_VERIFY(!running.state()->presentation().isPairingPhone());
    }
};

QTEST_MAIN(TestPairPhoneDemos)
#include "test_pair_phone_demos.moc"

