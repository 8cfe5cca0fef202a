// Views built in one appearance read in the other after a switch: the command center's dock
// during a talk, its settings sheet, the typed composer with its key hint and the browser's
// address field (typed text and placeholder), each in the assembled application built light,
// switched to dark by the desktop's own setting (its settings portal on a private session bus,
// the person's appearance being System) or by View > Appearance, and back. Every text of each
// reads at 4.5:1 on what is drawn behind it each time, in the colour its view names for it (the
// key hint's words in muted ink though they sit inside a button).

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "Features/Browser/Views/BrowserPane.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterSettingsSheet.h"
#include "Features/CommandCenter/Views/CommandCenterTypedComposer.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/ShowCheck.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

// The desktop's settings portal: its colour scheme, read at start and announced on change.
class SettingsPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    uint colorScheme = 2; // prefers light

public slots:
    QDBusVariant Read(const QString &group, const QString &key)
    {
        QVariant inner;
        if (group == "org.freedesktop.appearance"_L1 && key == "color-scheme"_L1)
            inner = colorScheme;
        return QDBusVariant(QVariant::fromValue(QDBusVariant(inner)));
    }

signals:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

namespace {

// The strongest contrast words reach on the most common colour of `picture`, as the show check
// measures it (two pixels at least, so that one stray pixel does not count).
double bestContrast(const QImage &picture)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y) | 0xff000000u];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    std::vector<std::pair<double, QRgb>> ranked;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ranked.emplace_back(contrastRatio(it.key(), ground), it.key());
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    int passed = 0;
    for (const auto &[ratio, colour] : ranked)
        if ((passed += counts.value(colour)) >= 2)
            return ratio;
    return 1;
}

} // namespace

class TestSwitchedViewsApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QTemporaryDir m_busDir;
    PrivateBus m_bus;
    SettingsPortal m_portal;
    std::unique_ptr<QDBusConnection> m_portalBus;

    void announce(uint scheme)
    {
        m_portal.colorScheme = scheme;
        emit m_portal.SettingChanged(u"org.freedesktop.appearance"_s, u"color-scheme"_s, QDBusVariant(QVariant::fromValue(scheme)));
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        ui::EffectiveAppearance::instance().setReducesMotion(true);
        QVERIFY(m_busDir.isValid());
        QVERIFY(m_bus.start(m_busDir.path(), false));
        m_portalBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(m_bus.address(), u"portal"_s));
        QVERIFY(m_portalBus->isConnected());
        QVERIFY(m_portalBus->registerService(u"org.freedesktop.portal.Desktop"_s));
        QVERIFY(m_portalBus->registerObject(u"/org/freedesktop/portal/desktop"_s, &m_portal,
                                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_portal.colorScheme = 2;
    }
    void cleanup()
    {
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        m_dir.reset();
    }
    void cleanupTestCase()
    {
        m_portalBus.reset();
        QDBusConnection::disconnectFromBus(u"portal"_s);
        m_bus.stop();
    }

    void everyTextReadsAfterEachSwitch_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("byDesktop");
        for (const QString &view : {u"dock"_s, u"settings sheet"_s, u"typed composer"_s, u"address field"_s}) {
            QTest::newRow(qPrintable(view + u", by the desktop"_s)) << view << true;
            QTest::newRow(qPrintable(view + u", by View > Appearance"_s)) << view << false;
        }
    }
    void everyTextReadsAfterEachSwitch()
    {
        QFETCH(QString, view);
        QFETCH(bool, byDesktop);
        RunningApp running(m_dir->path());
        // A computer that offers voice and the typed command center.
        const QJsonObject daemon {{u"id"_s, u"standin-app"_s}, {u"name"_s, u"Desk"_s}, {u"voice"_s, 1}, {u"talk"_s, 1}};
        QVERIFY(running.start(QJsonArray {standinSession(u"alpha"_s, u"working"_s, u"web-shop"_s)}, std::nullopt, {{u"daemon"_s, daemon}}));
        running.app()->setAppearance(byDesktop ? Appearance::system : Appearance::light);
        QTRY_COMPARE(ui::EffectiveAppearance::current(), ui::ColorScheme::light);
        Application *state = running.state();
        MainWindow *window = running.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        state->selection().setSelection(u"alpha"_s);

        // The view, built light.
        QWidget *shown = nullptr;
        QLineEdit *address = nullptr;
        if (view == u"dock"_s) {
            state->commandCenter()->setPhase(VoicePhase {VoicePhaseKind::listening});
            QTRY_VERIFY((shown = window->findChild<QWidget *>(u"talk-dock"_s)) && shown->isVisible());
        } else if (view == u"settings sheet"_s) {
            state->presentation().setCommandCenterSettingsOpen(true);
            QTRY_VERIFY((shown = window->findChild<CommandCenterSettingsSheet *>()) && shown->isVisible());
        } else if (view == u"typed composer"_s) {
            state->presentation().setShowsCommandCenter(true);
            QWidget *hint = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((shown = window->findChild<CommandCenterTypedComposer *>()) && shown->isVisible()
                                         && (hint = shown->findChild<QWidget *>(u"talk-key-hint"_s)) && hint->isVisible(),
                                     10000);
        } else {
            state->toolbox()->showTool(Tool::browser);
            QTRY_VERIFY((shown = window->findChild<BrowserAddressBar *>()) && shown->isVisible());
            address = static_cast<BrowserAddressBar *>(shown)->field();
            QTest::mouseClick(address, Qt::LeftButton);
            QTest::keyClicks(address, u"localhost:3000/orders"_s);
        }
        QTest::qWait(300);

        const auto check = [&](const QString &when) {
            QTest::qWait(200);
            QStringList faults;
            for (const QString &f : showCheck(shown, view + u", "_s + when))
                if (f.contains(u": contrast: "_s) || f.contains(u": no ink: "_s) || f.contains(u": colour not as named: "_s))
                    faults << f;
            if (address) {
                // The field is clear: what shows behind it is the bar's, so the window is pictured.
                const auto picture = [address] {
                    QWidget *window = address->window();
                    return window->grab(QRect(address->mapTo(window, QPoint(0, 0)), address->size())).toImage();
                };
                const QString typed = address->text();
                const double words = bestContrast(picture());
                address->clear();
                QTest::qWait(50);
                const double placeholder = bestContrast(picture());
                address->setText(typed);
                if (words < 4.5)
                    faults << u"%1, %2: the typed address reads at %3:1"_s.arg(view, when).arg(words, 0, 'f', 2);
                if (placeholder < 4.5)
                    faults << u"%1, %2: the placeholder reads at %3:1"_s.arg(view, when).arg(placeholder, 0, 'f', 2);
            }
            saveArtifact(shown->window(), u"switched-"_s + QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(u"[^A-Za-z]+"_s), u"-"_s)
                                               + u"-"_s + when.section(u' ', -1));
            return faults;
        };
        const auto switchTo = [&](ui::ColorScheme scheme) {
            if (byDesktop)
                announce(scheme == ui::ColorScheme::dark ? 1 : 2);
            else
                running.menuItem(AppearanceSetting::menuLabel(scheme == ui::ColorScheme::dark ? Appearance::dark : Appearance::light))->trigger();
            QTRY_COMPARE(ui::EffectiveAppearance::current(), scheme);
        };

        QStringList faults = check(u"built light"_s);
        switchTo(ui::ColorScheme::dark);
        faults << check(u"switched to dark"_s);
        switchTo(ui::ColorScheme::light);
        faults << check(u"switched back to light"_s);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(TestSwitchedViewsApp)
#include "test_switched_views_app.moc"
