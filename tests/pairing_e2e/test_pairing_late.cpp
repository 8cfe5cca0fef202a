// A pairing that succeeds after its sheet closed, in the running application against two
// stand-ins: this computer's service, and the other computer, which holds back its answer to
// the pairing (it has issued its token already) until the person has closed the Add Computer
// sheet. The late answer still adds the computer: it is stored, shown, and its link connects.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "Standin.h"
#include "TestSupport.h"

#include "App/ComputersController.h"
#include "Features/Pairing/Views/AddComputerSheet.h"
#include "Link/MacLink.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;

class TestPairingLate : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static QAbstractButton *button(QWidget *in, const QString &text)
    {
        for (QAbstractButton *b : in->findChildren<QAbstractButton *>())
            if (b->text() == text && b->isVisible())
                return b;
        return nullptr;
    }

private slots:
    void initTestCase() { ui::loadFonts(); }

    void aSuccessAfterTheSheetClosedAddsTheComputer()
    {
        QDir().mkpath(m_dir.filePath(QStringLiteral("other")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("here")));
        Standin other(m_dir.filePath(QStringLiteral("other")));
        Standin::Setup setup;
        setup.script = jq("{'daemon':{'id':'other','name':'Other'},'sessions':[{'session':{'id':'o1','name':'o1','agent':'claude',"
                          "'cwd':'/home/ada/o1','status':'idle','statusSince':'2026-01-01T10:00:00.000Z','lastLine':'',"
                          "'createdAt':'2026-01-01T10:00:00.000Z'}}]}");
        QVERIFY2(other.start(setup), qPrintable(other.errors()));

        RunningApp running(m_dir.filePath(QStringLiteral("here")));
        QVERIFY(running.start({standinSession(QStringLiteral("s1"), QStringLiteral("idle"))}));
        Application *state = running.state();
        QVERIFY(state->links().remoteComputers().empty());

        QAction *add = running.menuItem(QStringLiteral("Add Computer\u2026"));
        QVERIFY(add && add->isEnabled());
        add->trigger();
        QPointer<AddComputerSheet> sheet;
        QTRY_VERIFY((sheet = running.window()->findChild<AddComputerSheet *>()) && sheet->isVisible());
        QTest::mouseClick(button(sheet, QStringLiteral("Anywhere")), Qt::LeftButton);
        QCOMPARE(sheet->way(), AddComputerSheet::Way::anywhere);

        // The other computer does what the pairing asks, and keeps its answer back.
        const QString link = other.control("POST", QStringLiteral("/pair-code")).body.value(QLatin1String("offer")).toString();
        QVERIFY(!link.isEmpty());
        QCOMPARE(other.control("POST", QStringLiteral("/test/hold"), {{QStringLiteral("types"), QJsonArray {QStringLiteral("pair")}}}).status, 200);
        sheet->linkField()->setFocus();
        QTest::keyClicks(sheet->linkField(), link);
        QTest::mouseClick(sheet->linkAddButton(), Qt::LeftButton);
        QVERIFY(sheet->isPairing());
        auto asked = [&] {
            for (const QJsonValue &f : other.control("GET", QStringLiteral("/test/received")).body.value(QLatin1String("frames")).toArray())
                if (f.toObject().value(QLatin1String("type")) == QLatin1String("pair"))
                    return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(asked(), 15000);

        // Cancel while it runs: the sheet goes.
        QTest::mouseClick(button(sheet, QStringLiteral("Cancel")), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QVERIFY(!state->presentation().isAddingComputer());
        QVERIFY(state->links().remoteComputers().empty());

        // The answer arrives: the computer is added all the same, shown, and connects.
        QCOMPARE(other.control("POST", QStringLiteral("/test/hold"), {{QStringLiteral("types"), QJsonArray {}}})
                     .body.value(QLatin1String("released")).toInt(),
                 1);
        QTRY_COMPARE_WITH_TIMEOUT(state->links().remoteComputers().size(), size_t(1), 15000);
        QCOMPARE(state->links().remoteComputers().front().daemon.id, QStringLiteral("other"));
        QCOMPARE(state->links().shownComputer(), std::optional<QString>(QStringLiteral("other")));
        MacLink *remote = state->computers()->remoteLink(QStringLiteral("other"));
        QVERIFY(remote);
        QTRY_VERIFY_WITH_TIMEOUT(remote->isConnected() && remote->sessions().size() == 1, 15000);
        QVERIFY(remote->isSealed());
    }
};

QTEST_MAIN(TestPairingLate)
#include "test_pairing_late.moc"
