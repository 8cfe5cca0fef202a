// The Add Computer sheet of the running application against the stand-in service, chosen with
// the mouse: with no other computer on the network the nearby way stops spinning after a while
// and says it found none; the Anywhere way on a computer without a camera says so in the box
// where the picture would be.

#include "../shell/RunningApp.h"
#include "tests/support/PictureProbe.h"

#include "Features/Pairing/Views/AddComputerSheet.h"
#include "Features/Pairing/Views/QRCameraView.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

class TestAddComputerApp : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<RunningApp> m_running;
    QPointer<AddComputerSheet> m_sheet;

    static QAbstractButton *button(QWidget *in, const QString &text)
    {
        for (QAbstractButton *b : in->findChildren<QAbstractButton *>())
            if (b->text() == text && b->isVisible())
                return b;
        return nullptr;
    }
    static bool showsLine(QWidget *in, const QString &text)
    {
        for (QLabel *l : in->findChildren<QLabel *>())
            if (l->isVisible() && l->text() == text)
                return true;
        return false;
    }
    // The spinners beside the line with these words.
    static int spinnersBeside(QWidget *in, const QString &text)
    {
        for (QLabel *l : in->findChildren<QLabel *>())
            if (l->isVisible() && l->text() == text) {
                int n = 0;
                for (auto *s : l->parentWidget()->findChildren<ui::MiniSpinner *>(u"LookingSpinner"_s, Qt::FindDirectChildrenOnly))
                    n += s->isVisible();
                return n;
            }
        return -1;
    }

private slots:
    void initTestCase()
    {
        ui::loadFonts();
        QDir().mkpath(m_dir.filePath(u"here"_s));
        m_running = std::make_unique<RunningApp>(m_dir.filePath(u"here"_s));
        QVERIFY(m_running->start({standinSession(u"s1"_s, u"idle"_s)}));
        QAction *add = m_running->menuItem(u"Add Computer\u2026"_s);
        QVERIFY(add && add->isEnabled());
        add->trigger();
        QTRY_VERIFY((m_sheet = m_running->window()->findChild<AddComputerSheet *>()) && m_sheet->isVisible());
    }
    void cleanupTestCase() { m_running.reset(); }

    void nearbySaysWhenItFoundNothing()
    {
        QCOMPARE(m_sheet->way(), AddComputerSheet::Way::nearby);
        const QString looking = u"Looking on this Wi\u2011Fi\u2026"_s;
        QTRY_VERIFY(showsLine(m_sheet, looking));
        QCOMPARE(spinnersBeside(m_sheet, looking), 1);
        // The time it looks, shortened: then the line says it found none, and stops spinning.
        m_sheet->setLookingFor(std::chrono::milliseconds(300));
        const QString none = u"No computer found on this Wi\u2011Fi."_s;
        QTRY_VERIFY(showsLine(m_sheet, none));
        QVERIFY(!showsLine(m_sheet, looking));
        QCOMPARE(spinnersBeside(m_sheet, none), 0);
        const QString hint = u"Not here? Quorvel has to run on it: quorvel setup there. Or add it from anywhere with its QR code."_s;
        QVERIFY(showsLine(m_sheet, hint));
        // Nothing found leaves no empty sheet: under the hint, only what keeps the way's
        // content its least height (224) and the column's spacing (16), before Cancel.
        QWidget *window = m_sheet->window();
        const auto top = [window](QWidget *w) { return w->mapTo(window, QPoint(0, 0)).y(); };
        QLabel *hintLabel = nullptr;
        for (QLabel *l : m_sheet->findChildren<QLabel *>())
            if (l->isVisible() && l->text() == hint)
                hintLabel = l;
        QWidget *ways = m_sheet->findChild<QWidget *>(u"AddComputerWays"_s);
        QAbstractButton *cancel = button(m_sheet, u"Cancel"_s);
        QVERIFY(hintLabel && ways && cancel);
        const int contentTop = top(ways) + ways->height() + 16;
        const int hintBottom = top(hintLabel) + hintLabel->height();
        const int room = std::max(0, 224 - (hintBottom - contentTop)) + 16;
        QTRY_VERIFY2(top(cancel) - hintBottom <= room + 4,
                     qPrintable(u"%1 px between the hint and Cancel, %2 allowed"_s.arg(top(cancel) - hintBottom).arg(room + 4)));
        QTRY_VERIFY2(window->height() - (top(cancel) + cancel->height()) <= 48,
                     qPrintable(u"%1 px under Cancel"_s.arg(window->height() - (top(cancel) + cancel->height()))));
    }

    void anywhereSaysThereIsNoCamera()
    {
        QTest::mouseClick(button(m_sheet, u"Anywhere"_s), Qt::LeftButton);
        QCOMPARE(m_sheet->way(), AddComputerSheet::Way::anywhere);
        QRCameraView *camera = m_sheet->camera();
        QTRY_VERIFY(camera->isVisible());
        if (camera->hasCamera())
            QSKIP("this computer has a camera");
        QVERIFY(camera->saysNoCamera());
        QCOMPARE(camera->accessibleName(), QRCameraView::noCameraText());
        // The words are drawn in the black square, away from its corner marks.
        const QImage shot = picture(camera);
        const QRect middle(40, 50, camera->width() - 80, camera->height() - 100);
        QVERIFY2(inkedPixels(shot, camera, camera, Qt::white, middle) > 60,
                 qPrintable(QString::number(inkedPixels(shot, camera, camera, Qt::white, middle))));
    }

    // Chosen, each way's sheet is as tall as what that way shows: Anywhere, shorter than the
    // list of this network's computers, leaves no empty half under its last row, and back on
    // the nearby way the sheet grows to it again.
    void eachWayFitsTheSheet()
    {
        const auto emptyBelow = [this] {
            int lowest = 0;
            for (QWidget *w : m_sheet->findChildren<QWidget *>())
                if (w->isVisible() && w->width() > 0 && w->height() > 0 && !w->findChildren<QWidget *>().size()
                    && w->window() == m_sheet->window())
                    lowest = std::max(lowest, w->mapTo(m_sheet->window(), QPoint(0, w->height())).y());
            return m_sheet->window()->height() - lowest;
        };
        QTest::mouseClick(button(m_sheet, u"Anywhere"_s), Qt::LeftButton);
        QTRY_COMPARE(m_sheet->way(), AddComputerSheet::Way::anywhere);
        QTRY_VERIFY2(emptyBelow() <= 48, qPrintable(QString::number(emptyBelow())));
        QTest::mouseClick(button(m_sheet, u"On This Wi\u2011Fi"_s), Qt::LeftButton);
        QTRY_COMPARE(m_sheet->way(), AddComputerSheet::Way::nearby);
        QTRY_VERIFY2(emptyBelow() <= 48, qPrintable(QString::number(emptyBelow())));
    }
};

QTEST_MAIN(TestAddComputerApp)
#include "test_add_computer_app.moc"
