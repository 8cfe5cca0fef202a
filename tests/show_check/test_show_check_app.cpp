// The check of what shows, run over the assembled application against the stand-in in the states
// a person walks through: the window with a session, the New Session sheet, each sheet, the
// toolbox with each kind of tab, the search palette, the shortcuts sheet, the command center,
// the shelf's panel, every section of the component gallery and every tab of the settings
// window; in light and in dark, at the window's own size and at its smallest. A second run of
// the same executable does it all at twice the scale. What it finds goes to an artefact too.

#include "../shell/RunningApp.h"

#include "App/SettingsWindow.h"
#include "UI/Controls/TabStrip.h"
#include "App/ShelfCoordinator.h"
#include "Features/Gallery/Views/ComponentGallery.h"
#include "Features/Gallery/Views/ComponentSample.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "App/ToolboxController.h"
#include "Features/Toolbox/Model/BrowserStore.h"
#include "TestArtifacts.h"
#include "UI/Appearance.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "tests/support/PictureProbe.h"
#include "tests/support/ShowCheck.h"

#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// What the design draws so, with why (one line each).
struct Allowed {
    QString pattern;
    QString reason;
};

const std::vector<Allowed> &allowed()
{
    static const std::vector<Allowed> list {
        {u"wider than its viewport: quorvel::SidewaysScroller "_s, u"a code block's lines scroll sideways under the wheel, with no bar"_s},
        {u"not reached with Tab: quorvel::views::PaneMicButton "_s, u"dictation and talking have their keys in the keymap"_s},
        {u"not reached with Tab: quorvel::CommandCenterButton 'talk-circle'"_s, u"talking has its key in the keymap"_s},
        {u"not reached with Tab: quorvel::views::ComposerSendButton "_s, u"Return in the composer sends, Escape stops"_s},
        {u"not reached with Tab: quorvel::views::ComposerAttachButton "_s, u"Tab moves between the panes' composers; files also reach one by dropping"_s},
        {u"not reached with Tab: QAbstractButton 'ToolTabClose' "_s, u"the File menu's Close closes the front tab where the toolbox has the keyboard"_s},
        {u"not reached with Tab: quorvel::HeaderIconButton "_s, u"the Toolbox menu switches the page's scheme"_s},
        {u"not reached with Tab: quorvel::CodeCopyButton "_s, u"the code is selectable text; the copy key copies it"_s},
        {u"not reached with Tab: quorvel::(ShelfTile|ShelfFoldedTile) "_s, u"the shelf's head picks a computer with Ctrl+1 to 9"_s},
        {u"not reached with Tab: QToolButton '' \"\" at \\d+,\\d+ 17x17"_s, u"the shelf's notice is a window that never takes the keyboard; it names the key that brings the shelf back"_s},
    };
    return list;
}

// The palette's muted, faint and status inks are drawn under 4.5:1 on its grounds by design:
// a contrast finding is allowed where the measured ink is one of those, as drawn (small text's
// anti-aliasing lightens it a little). Any other ink, the dark appearance's on the light one's
// ground say, is a fault.
bool isPaletteTint(const QString &finding)
{
    static const QRegularExpression measured(u": contrast: .*: (#[0-9a-f]{6}) on #[0-9a-f]{6} is"_s);
    const QRegularExpressionMatch m = measured.match(finding);
    if (!m.hasMatch())
        return false;
    const QColor ink(m.captured(1));
    namespace P = ui::Palette;
    const std::vector<QColor> tints {P::inkMuted.current(), P::inkFaint.current(), P::inkDisabled.current(), P::gold.color(),
                                     P::blue.color(), P::green.color(), P::teal.color(), P::orange.color(), P::red.color()};
    return std::any_of(tints.cbegin(), tints.cend(), [&](const QColor &t) { return colourDistance(ink, t) <= 60; });
}

bool isAllowed(const QString &finding)
{
    if (isPaletteTint(finding))
        return true;
    for (const Allowed &a : allowed())
        if (QRegularExpression(a.pattern).match(finding).hasMatch())
            return true;
    return false;
}

} // namespace

class TestShowCheckApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_found;

    // Every window shown now, checked under the name of the state.
    void checkShown(const QString &state)
    {
        // What a state change sets off (a sheet laid out, a pane made) has come to rest.
        QTest::qWait(450);
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || qobject_cast<QMenu *>(w) || w->windowType() == Qt::ToolTip || w->width() <= 0 || w->height() <= 0)
                continue;
            m_found << showCheck(w, state + u" / "_s + QString::fromLatin1(w->metaObject()->className()));
        }
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        // The screens are checked at rest: sheets and panels come in without their fades.
        ui::EffectiveAppearance::instance().setReducesMotion(true);
    }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        m_dir.reset();
    }

    void everyScreen_data()
    {
        QTest::addColumn<ui::ColorScheme>("scheme");
        QTest::addColumn<bool>("smallest");
        QTest::newRow("light") << ui::ColorScheme::light << false;
        QTest::newRow("dark") << ui::ColorScheme::dark << false;
        QTest::newRow("light smallest") << ui::ColorScheme::light << true;
        QTest::newRow("dark smallest") << ui::ColorScheme::dark << true;
    }
    void everyScreen()
    {
        QFETCH(ui::ColorScheme, scheme);
        QFETCH(bool, smallest);
        m_found.clear();
        ui::EffectiveAppearance::instance().setChosenScheme(scheme);
        RunningApp running(m_dir->path());
        QJsonObject lead = standinSession(u"alpha"_s, u"working"_s, u"web-shop"_s);
        lead.insert(u"lastLine"_s, u"Refunds now go back to the card they came from."_s);
        QVERIFY(running.start(QJsonArray {lead, standinSession(u"beta"_s, u"idle"_s, u"docs"_s)}));
        AppState *state = running.state();
        state->hasDebugFeatures = true;
        MainWindow *window = running.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        if (smallest) {
            window->resize(980, 620);
            QTRY_COMPARE(window->size(), QSize(980, 620));
        }

        checkShown(u"nothing selected"_s);
        state->setCreatingSession(true);
        checkShown(u"New Session"_s);
        state->setCreatingSession(false);

        state->setSelection(u"alpha"_s);
        QTest::qWait(150);
        checkShown(u"a session"_s);

        for (const auto &[tab, pane] : std::vector<std::pair<ToolTab, QString>> {
                 {ToolTab {Tool::browser, std::nullopt}, u"browser"_s}, {ToolTab {Tool::changes, std::nullopt}, u"changes"_s},
                 {ToolTab {Tool::terminal, u"alpha"_s}, u"terminal"_s}, {ToolTab {Tool::plan, u"alpha"_s}, u"plan"_s},
                 {ToolTab {Tool::canvas, std::nullopt}, u"canvas"_s}}) {
            state->browsers()->show(tab, u"alpha"_s);
            if (!state->toolbox()->isMainToolboxOpen())
                state->toolbox()->toggleToolbox();
            QTest::qWait(300);
            checkShown(u"toolbox "_s + pane);
        }
        state->toolbox()->toggleToolbox();

        const std::vector<std::pair<QString, std::function<void(bool)>>> sheets {
            {u"Add Computer"_s, [state](bool on) { state->setAddingComputer(on); }},
            {u"Pair a Phone"_s, [state](bool on) { state->setPairingPhone(on); }},
            {u"Published Links"_s, [state](bool on) { state->setShowingPublishedLinks(on); }},
            {u"Command Center Settings"_s, [state](bool on) { state->setCommandCenterSettingsOpen(on); }},
            {u"search palette"_s, [state](bool on) { state->setSearching(on); }},
            {u"shortcuts"_s, [state](bool on) { state->setShowingShortcuts(on); }}};
        for (const auto &[name, sheet] : sheets) {
            sheet(true);
            QTest::qWait(150);
            checkShown(name);
            sheet(false);
        }

        state->setShowsCommandCenter(true);
        QTest::qWait(150);
        checkShown(u"command center"_s);
        state->setShowsCommandCenter(false);

        state->shelfApp()->showShelf();
        QTest::qWait(300);
        checkShown(u"shelf panel"_s);
        state->shelf()->closePanel();

        // Every gallery section drawn whole, each as a picture of its own.
        state->toggleGallery();
        auto *gallery = window->findChild<ComponentGallery *>();
        QVERIFY(gallery);
        QTRY_VERIFY(gallery->isVisible() && gallery->column());
        ComponentSample::setReleasesOutOfView(false);
        ComponentSample::updateVisibility(gallery->scrollArea());
        QTest::qWait(200);
        checkShown(u"gallery"_s);
        // Each section whole, also at the smallest window, where the page scrolls sideways to
        // samples wider than its room.
        for (QWidget *section : gallery->column()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (section->isVisible() && section->height() > 0)
                m_found << showCheck(section, u"gallery section "_s + section->objectName());
        // No sample is laid out narrower than it needs.
        for (ComponentSample *sample : gallery->findChildren<ComponentSample *>())
            if (sample->isVisible() && sample->width() < sample->minimumSizeHint().width())
                m_found << u"gallery sample narrower than it needs: "_s + describeWidget(sample, window);
        ComponentSample::setReleasesOutOfView(true);
        state->toggleGallery();

        SettingsWindow settings(state);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        for (int i = 0; i < settings.tabs()->count(); ++i) {
            settings.tabs()->setCurrentIndex(i);
            QTest::qWait(40);
            m_found << showCheck(&settings, u"settings "_s + settings.tabs()->tabText(i));
        }

        m_found.removeDuplicates();
        QStringList faults;
        for (const QString &f : std::as_const(m_found))
            if (!isAllowed(f))
                faults << f;
        const QString run = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-')
                            + (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? u"-scale"_s + qEnvironmentVariable("QT_SCALE_FACTOR") : QString());
        QFile file(artifactsDir() + u"/show-check-"_s + run + u".txt"_s);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(m_found.join(u'\n').toUtf8() + '\n');
        QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) + u" findings:\n"_s + faults.join(u'\n')));
    }
};

QTEST_MAIN(TestShowCheckApp)
#include "test_show_check_app.moc"
