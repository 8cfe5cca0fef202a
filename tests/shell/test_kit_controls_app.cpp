// The kit's own controls where the person meets them, in the assembled application against the
// stand-in service, with real keys and clicks: the New Session sheet's agent picker and buttons,
// the Add Computer sheet's way switch and buttons, the settings window's tabs, the keyboard
// page's search field, filters and footer buttons, the Rename Group and Sharing name fields, the
// attach dialog's columns, the menus' face, and the one thin scroll bar in both appearances. Each
// is found as the kit's control, reached with Tab, chosen with the keys and the mouse, and the
// change seen on screen.

#include "RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"
#include "App/ToolboxController.h"
#include "TestArtifacts.h"
#include "tests/support/PictureProbe.h"
#include "tests/support/ShowCheck.h"

#include "App/SettingsWindow.h"
#include "App/ShelfSettingsView.h"
#include "Features/Shelf/Model/ShelfSettings.h"
#include "Features/Sidebar/Views/SidebarCards.h"
#include "Features/Sidebar/Views/SidebarView.h"
#include "Features/Toolbox/Views/ToolTabView.h"
#include "Features/Toolbox/Views/AddToolMenu.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/Launcher/Views/FolderLauncher.h"
#include "Features/Launcher/Views/FolderLauncherModel.h"
#include "Features/Pairing/Views/AddComputerSheet.h"
#include "Features/Pairing/Views/CodeDigitsField.h"
#include "Features/Pairing/Views/PairPhoneSheet.h"
#include "UI/Appearance.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/FieldFocusRing.h"
#include "UI/Controls/KeyboardFocusRing.h"
#include "UI/Controls/SearchField.h"
#include "UI/Controls/SegmentSwitch.h"
#include "UI/Controls/Switch.h"
#include "UI/Controls/TabStrip.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/ScrollBarStyle.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTreeView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QJsonObject>
#include <QTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// Tab pressed where the focus is, until `reached` holds (at most `limit` times).
bool tabUntil(const std::function<bool(QWidget *)> &reached, int limit = 40, Qt::KeyboardModifiers mods = {})
{
    for (int i = 0; i < limit; ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return false;
        QTest::keyClick(focus, Qt::Key_Tab, mods);
        QApplication::processEvents();
        if (QWidget *now = QApplication::focusWidget(); now && reached(now))
            return true;
    }
    return false;
}

// The stock widgets the kit's controls stand in for, shown inside `root`.
QStringList stockShown(QWidget *root)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (qobject_cast<QTabBar *>(w) || qobject_cast<QTabWidget *>(w) || qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w)
            || qobject_cast<QComboBox *>(w))
            out << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
    }
    return out;
}

// How much of the segment's picture differs from its picture before (pixels that moved).
int changedPixels(const QImage &before, const QImage &after)
{
    if (before.size() != after.size())
        return before.width() * before.height();
    int n = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            n += colourDistance(before.pixelColor(x, y), after.pixelColor(x, y)) > 30;
    return n;
}

ui::SegmentButton *segmentTitled(ui::SegmentSwitch *control, const QString &title)
{
    for (ui::SegmentButton *s : control->segments())
        if (s->option().title == title)
            return s;
    return nullptr;
}

} // namespace

class TestKitControlsApp : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RunningApp> m_running;

    void start()
    {
        m_running = std::make_unique<RunningApp>(m_dir->path());
        // The session's folder is on this disk, as a session of this computer's is.
        QJsonObject s1 = standinSession(u"s1"_s, u"idle"_s, u"g"_s);
        QVERIFY(QDir().mkpath(m_dir->filePath(u"project"_s)));
        s1.insert(u"cwd"_s, m_dir->filePath(u"project"_s));
        QVERIFY(m_running->start({s1}));
        m_running->window()->resize(1280, 800);
        m_running->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_running->window()));
    }

    FolderLauncher *openNewSession()
    {
        QAction *newSession = m_running->menuItem(u"New Session\u2026"_s);
        if (!newSession || !newSession->isEnabled())
            return nullptr;
        newSession->trigger();
        FolderLauncher *launcher = nullptr;
        const bool shown = QTest::qWaitFor([&] {
            launcher = nullptr;
            for (FolderLauncher *l : m_running->window()->findChildren<FolderLauncher *>())
                if (l->isVisible() && l->agentSwitch() && l->searchField()->hasFocus())
                    launcher = l;
            return launcher != nullptr;
        }, 10000);
        return shown ? launcher : nullptr;
    }

    // The settings window, shown and active (its first tab is the keyboard page); none if it
    // did not come up.
    SettingsWindow *activeSettings()
    {
        m_running->app()->showSettings();
        SettingsWindow *window = m_running->app()->settingsWindow();
        if (!window)
            return nullptr;
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window) ? window : nullptr;
    }

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        ui::EffectiveAppearance::instance().setReducesMotion(true);
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        start();
    }
    void cleanup()
    {
        m_running.reset();
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    // The agent picker is the kit's segmented switch: Tab reaches it from the field when the field
    // has no folder to open, the arrows move between the agents, and a click picks one; the buttons
    // beside it are the kit's capsule buttons.
    void newSessionAgentsAreReachedAndChosen()
    {
        FolderLauncher *launcher = openNewSession();
        QVERIFY(launcher);
        QTRY_VERIFY2(launcher->agentSwitch()->isVisible() && launcher->agentSwitch()->segments().size() >= 2,
                     "the stand-in runs more than one agent");
        QTest::qWait(300);
        ui::SegmentSwitch *agents = launcher->agentSwitch();
        QVERIFY(agents->isVisible());
        for (QWidget *w : launcher->findChildren<QWidget *>())
            if (w->objectName().startsWith(u"LauncherAgent_"_s))
                QVERIFY2(qobject_cast<ui::SegmentButton *>(w), qPrintable(w->objectName()));
        for (const QString name : {u"LauncherCreate"_s, u"LauncherCancel"_s, u"LauncherChoose"_s}) {
            auto *b = launcher->findChild<QAbstractButton *>(name);
            QVERIFY2(b && b->isVisible(), qPrintable(name));
            QVERIFY2(qobject_cast<ui::CapsuleButton *>(b), qPrintable(name));
        }
        QVERIFY(stockShown(launcher).isEmpty());
        FolderLauncherModel *model = nullptr;
        for (auto *m : m_running->window()->findChildren<FolderLauncherModel *>())
            model = m;
        const QString first = agents->segments().first()->option().value.toString();
        const QString second = agents->segments().at(1)->option().value.toString();

        // A highlighted folder: Tab in the field opens it, and the focus stays in the field.
        QLineEdit *field = launcher->searchField();
        QVERIFY(QDir(m_dir->path()).mkpath(u"kit-project"_s));
        const QString typed = QDir(m_dir->path()).canonicalPath() + u'/';
        QTest::keyClicks(field, typed);
        QTRY_VERIFY(launcher->rows().size() >= 2);
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Tab);
        // Into the highlighted subfolder, whichever the service lists first.
        QTRY_VERIFY2(field->text().startsWith(typed) && field->text().size() > typed.size() + 1 && field->text().endsWith(u'/'),
                     qPrintable(field->text()));
        QVERIFY(field->hasFocus());

        // A path that names no folder: Tab moves on and reaches the chosen agent's segment.
        field->selectAll();
        QTest::keyClicks(field, u"~/no-such-folder-here"_s);
        QTest::qWait(200);
        QVERIFY2(tabUntil([](QWidget *w) { return qobject_cast<ui::SegmentButton *>(w) != nullptr; }),
                 "Tab never reached the agent picker");
        auto *focused = qobject_cast<ui::SegmentButton *>(QApplication::focusWidget());
        QVERIFY(agents->segments().contains(focused));
        QCOMPARE(ui::KeyboardFocusRing::instance()->target(), focused);
        QVERIFY(ui::KeyboardFocusRing::instance()->isShowing());

        // From the first agent, Right picks the second: the model and the picture follow.
        QTest::mouseClick(agents->segments().first(), Qt::LeftButton);
        QTRY_COMPARE(launcher->findChild<ui::SegmentSwitch *>(u"LauncherAgents"_s)->selection().toString(), first);
        agents = launcher->agentSwitch();
        agents->segments().first()->setFocus(Qt::TabFocusReason);
        const QImage at = picture(agents);
        QTest::keyClick(agents->segments().first(), Qt::Key_Right);
        QTRY_COMPARE(launcher->agentSwitch()->selection().toString(), second);
        if (model)
            QCOMPARE(model->agent().rawValue, second);
        agents = launcher->agentSwitch();
        QTRY_VERIFY(agents->segments().at(1)->hasFocus());
        QVERIFY(agents->segments().at(1)->isSelected() && !agents->segments().first()->isSelected());
        QTRY_VERIFY2(changedPixels(at, picture(agents)) > 40, "the picker looks the same after Right");
        saveArtifact(launcher->window(), u"new-session-agent-picker"_s);

        // Left at the first agent stays there; a click picks the first again.
        QTest::keyClick(agents->segments().at(1), Qt::Key_Left);
        QTRY_COMPARE(launcher->agentSwitch()->selection().toString(), first);
        QTest::keyClick(launcher->agentSwitch()->segments().first(), Qt::Key_Left);
        QCOMPARE(launcher->agentSwitch()->selection().toString(), first);
        QTest::mouseClick(launcher->agentSwitch()->segments().at(1), Qt::LeftButton);
        QTRY_COMPARE(launcher->agentSwitch()->selection().toString(), second);

        // On from the picker: Cancel, then Create, both drawn as the kit's buttons.
        auto *cancel = launcher->findChild<QAbstractButton *>(u"LauncherCancel"_s);
        launcher->agentSwitch()->segments().last()->setFocus(Qt::TabFocusReason);
        QVERIFY(tabUntil([cancel](QWidget *w) { return w == cancel; }, 1));
    }

    // The New Session folder field is the kit's rounded field in either appearance: its own fill
    // on the sheet's ground (no stock white box in dark), reached with Tab, typed into, and
    // ringed in gold while it has the keyboard.
    void newSessionFieldIsTheKits_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void newSessionFieldIsTheKits()
    {
        QFETCH(bool, dark);
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        FolderLauncher *launcher = openNewSession();
        QVERIFY(launcher);
        QLineEdit *edit = launcher->searchField();
        auto *field = qobject_cast<ui::SearchField *>(edit->parentWidget());
        QVERIFY2(field && field->isVisible(), "the folder field is not the kit's field");
        QVERIFY(launcher->rect().contains(QRect(field->mapTo(launcher, QPoint()), field->size())));

        // The fill at the field's right end, where no words are: the kit's surface, not white.
        const QImage shown = picture(launcher->window());
        const QColor ground = colourAt(shown, launcher->window(), field, QPointF(field->width() - 6, field->height() / 2.0));
        QVERIFY2(colourDistance(ground, ui::Palette::surface.current()) < 40, qPrintable(ground.name()));
        if (dark)
            QVERIFY2(colourDistance(ground, Qt::white) > 200, qPrintable(ground.name()));

        // Away with Tab and back to it: the gold ring over its edge.
        auto *cancel = launcher->findChild<QAbstractButton *>(u"LauncherCancel"_s);
        QVERIFY(cancel);
        cancel->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!field->ring()->isShowingRing());
        const QPointF top(field->width() / 2.0, 0);
        const QColor bare = colourAt(picture(launcher->window()), launcher->window(), field, top);
        QVERIFY2(tabUntil([edit](QWidget *w) { return w == edit; }), "Tab never reached the folder field");
        QTRY_VERIFY(field->ring()->isShowingRing());
        const QImage ringed = picture(launcher->window());
        const QColor edge = colourAt(ringed, launcher->window(), field, top);
        const QColor gold = ui::Palette::gold.color();
        QVERIFY2(colourDistance(edge, gold) + 40 < colourDistance(bare, gold), qPrintable(bare.name() + u" then "_s + edge.name()));

        // Typed words show in the field's ink on its fill.
        QTest::keyClicks(edit, u"kitfield"_s);
        QTRY_VERIFY(edit->text().contains(u"kitfield"_s));
        QTRY_VERIFY2(readableInk(picture(launcher->window()), launcher->window(), edit) >= 20, qPrintable(edit->text()));
        // A click in the fill keeps the caret in the field.
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() - 4, field->height() / 2));
        QVERIFY(edit->hasFocus());
    }

    // The Add Computer sheet's way switch is the kit's segmented switch, reached with Tab and
    // chosen with the arrows and the mouse; the way's page follows.
    void addComputerWayIsReachedAndChosen()
    {
        QAction *add = m_running->menuItem(u"Add Computer\u2026"_s);
        QVERIFY(add && add->isEnabled());
        add->trigger();
        // Watched: the sheet goes when it closes, and a button of a page may go with its page.
        QPointer<AddComputerSheet> sheet;
        QTRY_VERIFY((sheet = m_running->window()->findChild<AddComputerSheet *>()) && sheet->isVisible());
        auto *ways = sheet->findChild<ui::SegmentSwitch *>(u"AddComputerWays"_s);
        QVERIFY(ways && ways->isVisible());
        QVERIFY(stockShown(sheet).isEmpty());
        for (QAbstractButton *b : sheet->findChildren<QAbstractButton *>())
            if (b->isVisible() && (b->text() == u"Anywhere"_s || b->text().startsWith(u"On This"_s)))
                QVERIFY2(qobject_cast<ui::SegmentButton *>(b), qPrintable(b->text()));
        QCOMPARE(sheet->way(), AddComputerSheet::Way::nearby);

        sheet->setFocus(Qt::OtherFocusReason);
        QVERIFY2(tabUntil([ways](QWidget *w) { return ways->isAncestorOf(w); }), "Tab never reached the way switch");
        QWidget *focused = QApplication::focusWidget();
        QCOMPARE(ui::KeyboardFocusRing::instance()->target(), focused);
        const QImage at = picture(ways);
        QTest::keyClick(focused, Qt::Key_Right);
        QTRY_COMPARE(sheet->way(), AddComputerSheet::Way::anywhere);
        QTRY_VERIFY(sheet->linkField()->isVisible());
        QTRY_VERIFY2(changedPixels(at, picture(ways)) > 40, "the switch looks the same after Right");
        QTest::mouseClick(ways->segments().first(), Qt::LeftButton);
        QTRY_COMPARE(sheet->way(), AddComputerSheet::Way::nearby);
        QTRY_VERIFY(!sheet->linkField()->isVisible());
        QTRY_COMPARE(changedPixels(at, picture(ways)), 0);
    }

    // The Add Computer sheet's buttons are the kit's capsules, the default action the primary one:
    // Tab reaches them, Space and a click use them, and the sheet follows on screen.
    void addComputerButtonsAreTheKits()
    {
        QAction *add = m_running->menuItem(u"Add Computer\u2026"_s);
        QVERIFY(add && add->isEnabled());
        add->trigger();
        AddComputerSheet *sheet = nullptr;
        QTRY_VERIFY((sheet = m_running->window()->findChild<AddComputerSheet *>()) && sheet->isVisible());
        using Kind = ui::CapsuleButtonStyle::Kind;
        const auto capsule = [sheet](const QString &text) -> ui::CapsuleButton * {
            for (QAbstractButton *b : sheet->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->text() == text)
                    return qobject_cast<ui::CapsuleButton *>(b);
            return nullptr;
        };
        ui::CapsuleButton *cancel = capsule(u"Cancel"_s);
        QVERIFY2(cancel, "Cancel is not the kit's button");
        QVERIFY(cancel->buttonStyle().kind == Kind::secondary);
        sheet->setWay(AddComputerSheet::Way::anywhere);
        QTRY_VERIFY(sheet->linkField()->isVisible());
        QVERIFY2(qobject_cast<ui::CapsuleButton *>(sheet->linkAddButton()), "the link's Add is not the kit's button");
        QVERIFY(qobject_cast<ui::CapsuleButton *>(sheet->linkAddButton())->buttonStyle().kind == Kind::primary);

        // A computer found nearby, its code step: Back and Add.
        DiscoveredDaemon found;
        found.id = u"box"_s;
        found.name = u"Box"_s;
        found.endpoint = Endpoint {u"127.0.0.1"_s, 9};
        found.key = QString::fromLatin1(QByteArray(32, 'b').toBase64());
        found.e2e = true;
        sheet->connectTo(found);
        QCOMPARE(sheet->step().kind, AddComputerSheet::Step::Kind::code);
        ui::CapsuleButton *back = nullptr;
        QTRY_VERIFY((back = capsule(u"Back"_s)) != nullptr);
        QVERIFY(back->buttonStyle().kind == Kind::secondary);
        QPointer<ui::CapsuleButton> codeAdd = qobject_cast<ui::CapsuleButton *>(sheet->codeAddButton());
        QVERIFY2(codeAdd && codeAdd->isVisible(), "the code's Add is not the kit's button");
        QVERIFY(codeAdd->buttonStyle().kind == Kind::primary);
        QVERIFY(QRect(QPoint(), sheet->size()).contains(QRect(back->mapTo(sheet, QPoint()), back->size())));
        sheet->codeField()->input()->setFocus(Qt::OtherFocusReason);
        QVERIFY2(tabUntil([back](QWidget *w) { return w == back; }), "Tab never reached Back");
        QCOMPARE(ui::KeyboardFocusRing::instance()->target(), back);
        QTest::keyClick(back, Qt::Key_Space);
        QTRY_COMPARE(sheet->step().kind, AddComputerSheet::Step::Kind::choose);
        QTRY_VERIFY(!codeAdd || !codeAdd->isVisible());

        // Back on the first page, Tab reaches Cancel, and a click on it closes the sheet.
        cancel = capsule(u"Cancel"_s);
        QVERIFY(cancel);
        sheet->setFocus(Qt::OtherFocusReason);
        QVERIFY2(tabUntil([cancel](QWidget *w) { return w == cancel; }), "Tab never reached Cancel");
        QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
        QTRY_VERIFY(!sheet || !sheet->isVisible());
    }

    // The composer's attach button, clicked, opens the file dialog in the session's own folder,
    // not in the folder the application started in, with room for its columns.
    void theAttachDialogOpensInTheSessionsFolder()
    {
        m_running->state()->selection().setSelection(u"s1"_s);
        QWidget *attach = nullptr;
        QTRY_VERIFY(([&] {
            for (auto *b : m_running->window()->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->accessibleName() == u"Attach files"_s)
                    attach = b;
            return attach != nullptr;
        }()));
        // A file whose size and kind the detail view's columns show whole.
        QFile data(m_dir->filePath(u"project/settings.json"_s));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write(QByteArray(114, ' '));
        data.close();
        QString shown;
        QSize size;
        QStringList cut;
        QString face;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            shown = dialog->directory().absolutePath();
            size = dialog->size();
            face = dialog->font().family();
            dialog->setViewMode(QFileDialog::Detail);
            auto *view = dialog->findChild<QTreeView *>(u"treeView"_s);
            QTRY_VERIFY(view && view->isVisible() && view->model()->rowCount(view->rootIndex()) > 0);
            QTest::qWait(100);
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                for (int column = 1; column < view->header()->count(); ++column) {
                    const QModelIndex at = view->model()->index(row, column, view->rootIndex());
                    const QString text = at.data().toString();
                    if (view->visualRect(at).width() < view->fontMetrics().horizontalAdvance(text))
                        cut << text;
                }
            dialog->reject();
        });
        QTest::mouseClick(attach, Qt::LeftButton, {}, attach->rect().center());
        QTRY_VERIFY(!shown.isEmpty());
        QCOMPARE(shown, QDir(m_dir->filePath(u"project"_s)).absolutePath());
        QVERIFY2(size.width() >= 760, qPrintable(QString::number(size.width())));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", "_s)));
        QCOMPARE(face, ui::Typography::body.font().family());
    }

    // Buttons that were the desktop's among the designed ones are the kit's capsules: Pair a
    // Phone's Copy Link and Cancel, the Session Shelf page's Reset to Right Edge; and Rename
    // Group's dialog is the kit's alert, its buttons with no desktop pictures on them.
    void stockButtonsAmongTheDesignedAreTheKits()
    {
        const auto capsuleIn = [](QWidget *in, const QString &text) -> ui::CapsuleButton * {
            for (QAbstractButton *b : in->findChildren<QAbstractButton *>())
                if (b->isVisible() && b->text() == text)
                    return qobject_cast<ui::CapsuleButton *>(b);
            return nullptr;
        };
        m_running->state()->presentation().setPairingPhone(true);
        QWidget *pair = nullptr;
        QTRY_VERIFY((pair = m_running->window()->findChild<PairPhoneSheet *>()) && pair->isVisible());
        QTRY_VERIFY2_WITH_TIMEOUT(capsuleIn(pair, u"Copy Link"_s), "Copy Link is not the kit's button", 15000);
        QVERIFY2(capsuleIn(pair, u"Cancel"_s), "Cancel is not the kit's button");
        m_running->state()->presentation().setPairingPhone(false);

        SettingsWindow *window = activeSettings();
        QVERIFY(window);
        for (int i = 0; i < window->tabs()->count(); ++i)
            if (window->tabs()->tabText(i) == u"Session Shelf"_s)
                window->tabs()->setCurrentIndex(i);
        QTRY_VERIFY2(capsuleIn(window, u"Reset to Right Edge"_s), "Reset to Right Edge is not the kit's button");
        window->close();

        auto *more = m_running->window()->findChild<QToolButton *>(u"groupMore"_s);
        QVERIFY(more && more->menu());
        QAction *rename = nullptr;
        for (QAction *a : more->menu()->actions())
            if (a->text().startsWith(u"Rename Group"_s))
                rename = a;
        QVERIFY(rename);
        rename->trigger();
        QDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = m_running->window()->findChild<QDialog *>(u"GroupRenameAlert"_s)) && dialog->isVisible());
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            QVERIFY2(b->icon().isNull(), qPrintable(b->text()));
        QVERIFY(dialog->styleSheet().contains(u"border-radius"_s));
        // Its name field is the kit's rounded field, with the keyboard and the group's name.
        auto *nameField = dialog->findChild<ui::TextField *>(u"GroupNameField"_s);
        QVERIFY2(nameField && nameField->isVisible(), "the group's name field is not the kit's");
        for (QLineEdit *e : dialog->findChildren<QLineEdit *>())
            QVERIFY2(e->parentWidget() == nameField, "a stock field in Rename Group");
        QTRY_VERIFY(nameField->edit()->hasFocus());
        QCOMPARE(nameField->edit()->font().family(), ui::Typography::body.font().family());
        QTRY_VERIFY(nameField->ring() && nameField->ring()->isShowingRing());
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!dialog || !dialog->isVisible());
    }

    // The toolbox's menus read in the face of the application's other menus: the strip's
    // context menu and the "+" menu, as the sidebar's and the pane's menus.
    void theToolboxMenusAreInTheKitsFace()
    {
        m_running->state()->selection().setSelection(u"s1"_s);
        m_running->state()->toolbox()->toggleToolbox();
        AddToolMenu *add = nullptr;
        QTRY_VERIFY((add = m_running->window()->findChild<AddToolMenu *>()) && add->isVisible());
        ToolTabView *tab = nullptr;
        QTRY_VERIFY((tab = m_running->window()->findChild<ToolTabView *>()) && tab->isVisible());
        SidebarRowButton *row = nullptr;
        for (SidebarRowButton *r : m_running->window()->findChildren<SidebarRowButton *>())
            if (r->isVisible())
                row = r;
        QVERIFY(row);
        std::unique_ptr<QMenu> plus(add->makeMenu(add));
        std::unique_ptr<QMenu> strip(tab->makeContextMenu(tab));
        std::unique_ptr<QMenu> sidebar(m_running->window()->findChild<SidebarView *>()->sessionCardMenu(row, row));
        // A menu is a window of its own: what it draws with is the face its items are laid out in.
        for (QMenu *m : {plus.get(), strip.get(), sidebar.get()}) {
            m->popup(m_running->window()->mapToGlobal(QPoint(100, 100)));
            QTRY_VERIFY(m->isVisible());
            QCOMPARE(QFontInfo(m->font()).family(), QFontInfo(ui::Typography::body.font()).family());
            QCOMPARE(m->font().pixelSize(), ui::Typography::body.font().pixelSize());
            m->hide();
        }
    }

    // The Sharing page is one section of rows, as the Session Shelf page is: its frame starts
    // where theirs does and is as wide, not a form of its own centred in the window.
    void theSharingPageLinesUpWithTheOtherPages()
    {
        SettingsWindow *window = activeSettings();
        QVERIFY(window);
        window->resize(800, 560);
        const auto firstSection = [&](const QString &tab) -> QRect {
            for (int i = 0; i < window->tabs()->count(); ++i)
                if (window->tabs()->tabText(i) == tab)
                    window->tabs()->setCurrentIndex(i);
            QTest::qWait(100);
            QWidget *page = window->tabs()->currentWidget();
            for (QFrame *f : page ? page->findChildren<QFrame *>() : QList<QFrame *> {})
                if (f->isVisible() && f->frameShape() == QFrame::StyledPanel)
                    return QRect(f->mapTo(window, QPoint(0, 0)), f->size());
            return {};
        };
        const QRect shelf = firstSection(u"Session Shelf"_s);
        const QRect sharing = firstSection(u"Sharing"_s);
        QVERIFY(!shelf.isEmpty());
        QVERIFY2(!sharing.isEmpty(), "the Sharing page has no section");
        QCOMPARE(sharing.left(), shelf.left());
        QCOMPARE(sharing.width(), shelf.width());
        QCOMPARE(sharing.top(), shelf.top());
        auto *field = window->findChild<QLineEdit *>(u"ownerName"_s);
        QVERIFY(field && field->isVisible());
        // The name field is the kit's rounded field.
        QVERIFY2(qobject_cast<ui::TextField *>(field->parentWidget()), "the Sharing name field is not the kit's");
        QCOMPARE(field->font().family(), ui::Typography::body.font().family());
        QVERIFY(QRect(sharing).contains(QRect(field->mapTo(window, QPoint(0, 0)), field->size())));
        window->close();
    }

    // The keyboard page's footer buttons are the kit's secondary capsules: Tab reaches Restore
    // All Defaults, and Space and a click put a changed shortcut back.
    void keyboardFooterButtonsAreTheKits()
    {
        SettingsWindow *window = activeSettings();
        QVERIFY(window);
        QWidget *page = window->tabs()->widget(0);
        for (const QString text : {u"Import\u2026"_s, u"Export\u2026"_s, u"Restore All Defaults"_s}) {
            ui::CapsuleButton *found = nullptr;
            for (QAbstractButton *b : page->findChildren<QAbstractButton *>())
                if (b->text() == text)
                    found = qobject_cast<ui::CapsuleButton *>(b);
            QVERIFY2(found && found->isVisible(), qPrintable(text));
            QVERIFY(found->buttonStyle().kind == ui::CapsuleButtonStyle::Kind::secondary);
            QVERIFY(window->rect().contains(QRect(found->mapTo(window, QPoint()), found->size())));
        }
        auto *restore = qobject_cast<ui::CapsuleButton *>(page->findChild<QAbstractButton *>(u"restoreAll"_s));
        QVERIFY(restore);
        KeymapSettings *keys = m_running->app()->app()->keymap();
        const QString id = u"session.new"_s;
        const std::optional<KeyCombo> shortcut = keys->combo(id);
        QVERIFY(shortcut);
        keys->set(std::nullopt, id);
        QTRY_VERIFY(widgetShowing(page, u"1 changed from the defaults"_s));
        QTRY_VERIFY(restore->isEnabled());
        const QImage changed = picture(restore);
        window->tabs()->tabButton(0)->setFocus(Qt::TabFocusReason);
        QVERIFY2(tabUntil([restore](QWidget *w) { return w == restore; }, 400), "Tab never reached Restore All Defaults");
        QCOMPARE(ui::KeyboardFocusRing::instance()->target(), restore);
        QTest::keyClick(restore, Qt::Key_Space);
        QTRY_VERIFY(widgetShowing(page, u"All defaults"_s));
        QVERIFY(keys->combo(id) == shortcut);
        // Nothing left to restore: the button draws as disabled.
        QTRY_VERIFY(!restore->isEnabled());
        QTRY_VERIFY2(picture(restore) != changed, "Restore All Defaults looks the same once nothing is changed");

        keys->set(std::nullopt, id);
        QTRY_VERIFY(restore->isEnabled());
        QTest::mouseClick(restore, Qt::LeftButton, {}, restore->rect().center());
        QTRY_VERIFY(widgetShowing(page, u"All defaults"_s));
        QVERIFY(keys->combo(id) == shortcut);
        window->close();
    }

    // The settings window's tabs are the kit's tab strip: no stock tab bar, each tab reached with
    // Tab, the arrows and a click choose one, and its page shows.
    void settingsTabsAreReachedAndChosen()
    {
        m_running->app()->showSettings();
        SettingsWindow *window = m_running->app()->settingsWindow();
        QVERIFY(window);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QVERIFY(stockShown(window).isEmpty());
        ui::TabView *tabs = window->tabs();
        QCOMPARE(tabs->count(), 4);
        QCOMPARE(tabs->currentIndex(), 0);
        for (int i = 0; i < tabs->count(); ++i) {
            QVERIFY(tabs->tabButton(i)->isVisible());
            QCOMPARE(tabs->tabButton(i)->accessibleName(), tabs->tabText(i));
            // Inside the window, whole.
            QVERIFY(window->rect().contains(QRect(tabs->tabButton(i)->mapTo(window, QPoint()), tabs->tabButton(i)->size())));
        }

        // The page opens with its search field focused; the tabs are a Shift+Tab away.
        QTRY_VERIFY(QApplication::focusWidget() && window->isAncestorOf(QApplication::focusWidget()));
        QVERIFY2(tabUntil([](QWidget *w) { return qobject_cast<ui::TabStripButton *>(w) != nullptr; }, 10, Qt::ShiftModifier),
                 "Shift+Tab never reached the tabs");
        QCOMPARE(QApplication::focusWidget(), tabs->tabButton(tabs->count() - 1));
        QCOMPARE(ui::KeyboardFocusRing::instance()->target(), tabs->tabButton(tabs->count() - 1));
        // On back through the tabs in order to the first.
        QVERIFY(tabUntil([tabs](QWidget *w) { return w == tabs->tabButton(0); }, tabs->count() - 1, Qt::ShiftModifier));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(ui::KeyboardFocusRing::instance()->target(), tabs->tabButton(0));
        const QImage at = picture(tabs->strip());
        QTest::keyClick(tabs->tabButton(0), Qt::Key_Right);
        QTRY_COMPARE(tabs->currentIndex(), 1);
        QVERIFY(tabs->tabButton(1)->hasFocus());
        QTRY_VERIFY(tabs->widget(1)->isVisible());
        QVERIFY(!tabs->widget(0)->isVisible());
        QVERIFY2(changedPixels(at, picture(tabs->strip())) > 40, "the strip looks the same after Right");
        QTest::keyClick(tabs->tabButton(1), Qt::Key_Space);
        QCOMPARE(tabs->currentIndex(), 1);

        QTest::mouseClick(tabs->tabButton(3), Qt::LeftButton);
        QTRY_COMPARE(tabs->currentIndex(), 3);
        QTRY_VERIFY(tabs->widget(3)->isVisible());
        QVERIFY(window->showsToolsToggle()->isVisible());
        // A click on the chosen tab leaves it chosen.
        QTest::mouseClick(tabs->tabButton(3), Qt::LeftButton);
        QCOMPARE(tabs->currentIndex(), 3);
        QVERIFY(tabs->tabButton(3)->isChecked());
        QTest::mouseClick(tabs->tabButton(0), Qt::LeftButton);
        QTRY_COMPARE(tabs->currentIndex(), 0);
        QTRY_COMPARE(changedPixels(at, picture(tabs->strip())), 0);
        window->close();
    }

    // The keyboard page's search field is the kit's rounded field with its gold focus ring, and
    // its filters the kit's segmented switch, reached with Tab and chosen with the arrows.
    // Settings ▸ Session Shelf on a desktop without a tray (the offscreen one has none) offers no
    // tray, as the strip's menu does not, and says the dots stand on the edge, even when the tray
    // was chosen before.
    void theShelfPageOffersATrayOnlyWithOne()
    {
        ShelfSettings *shelf = m_running->state()->shelfSettings();
        shelf->setOn(true);
        shelf->setInMenuBar(false);
        m_running->app()->showSettings();
        SettingsWindow *window = m_running->app()->settingsWindow();
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        ui::TabView *tabs = window->tabs();
        int shelfTab = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == u"Session Shelf"_s)
                shelfTab = i;
        QVERIFY(shelfTab >= 0);
        QTest::mouseClick(tabs->tabButton(shelfTab), Qt::LeftButton);
        ShelfSettingsView *page = nullptr;
        QTRY_VERIFY((page = window->findChild<ShelfSettingsView *>()) && page->isVisible());
        ui::SegmentButton *tray = nullptr;
        for (ui::SegmentButton *b : page->showIn()->segments())
            if (b->option().value.toBool())
                tray = b;
        QVERIFY(tray && tray->isVisible());
        QVERIFY(!tray->isEnabled());
        QTest::mouseClick(tray, Qt::LeftButton);
        QTest::qWait(50);
        QVERIFY(!shelf->inMenuBar());
        QVERIFY(!widgetShowing(page, u"The dots sit in the tray, always there while the shelf is on; the shelf opens beside them."_s));
        // Chosen elsewhere (a desktop that had a tray): the page tells where the dots are now.
        shelf->setInMenuBar(true);
        QTRY_VERIFY(widgetShowing(page, page->placementNote()));
        QVERIFY(page->placementNote().startsWith(u"The strip floats over every app"_s));
        QVERIFY(!tray->isSelected());
        QVERIFY(page->positionRow()->isVisible());
        shelf->setInMenuBar(false);
        window->close();
    }

    void keyboardSearchAndFiltersAreTheKits()
    {
        SettingsWindow *window = activeSettings();
        QVERIFY(window);
        QWidget *page = window->tabs()->widget(0);
        auto *search = page->findChild<ui::SearchField *>();
        QVERIFY(search && search->isVisible());
        QCOMPARE(search->edit()->objectName(), u"search"_s);
        auto *filters = page->findChild<ui::SegmentSwitch *>(u"filters"_s);
        QVERIFY(filters && filters->isVisible());
        for (QPushButton *b : page->findChildren<QPushButton *>())
            QVERIFY2(!b->objectName().startsWith(u"filter."_s), qPrintable(b->objectName()));

        // The field from the tabs with Tab: its ring is drawn in gold over its edge.
        window->tabs()->tabButton(0)->setFocus(Qt::TabFocusReason);
        QVERIFY2(tabUntil([search](QWidget *w) { return w == search->edit(); }), "Tab never reached the search field");
        QTRY_VERIFY(search->ring() && search->ring()->isShowingRing());
        const QImage shown = picture(window);
        const QColor edge = colourAt(shown, window, search, QPointF(search->width() / 2.0, 0));
        QVERIFY2(colourDistance(edge, ui::Palette::gold.color()) < 120, qPrintable(edge.name()));
        QTest::keyClicks(search->edit(), u"zzzz-nothing"_s);
        QTRY_VERIFY(widgetShowing(page, u"Nothing matches."_s));
        search->edit()->clear();

        // On to the filters; Right chooses Changed and the listing says so.
        QVERIFY2(tabUntil([filters](QWidget *w) { return filters->isAncestorOf(w); }), "Tab never reached the filters");
        QVERIFY(!search->ring()->isShowingRing());
        QCOMPARE(QApplication::focusWidget(), filters->segments().first());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QTRY_COMPARE(filters->selection().toInt(), filters->segments().at(1)->option().value.toInt());
        QCOMPARE(filters->segments().at(1)->option().title, u"Changed"_s);
        QTRY_VERIFY(widgetShowing(page, u"Every shortcut is as Quorvel sets it."_s));
        QTest::mouseClick(filters->segments().first(), Qt::LeftButton);
        QTRY_VERIFY(!widgetShowing(page, u"Every shortcut is as Quorvel sets it."_s));
        window->close();
    }

    void scrollBarsAreThinWithoutArrows_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Every scroll bar of the application is the thin one: its width, no room for arrows at its
    // ends, and a handle whose ink stands out from its track in either appearance.
    void scrollBarsAreThinWithoutArrows()
    {
        QFETCH(bool, dark);
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        QVERIFY(qobject_cast<ui::ScrollBarStyle *>(QApplication::style()));
        m_running->app()->showSettings();
        SettingsWindow *window = m_running->app()->settingsWindow();
        window->resize(720, 420);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *listing = window->findChild<QScrollArea *>(u"listing"_s);
        QVERIFY(listing);
        QScrollBar *bar = listing->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible() && bar->maximum() > 0);
        QCOMPARE(bar->width(), ui::ScrollBarStyle::extent);
        bar->setValue(0);

        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        for (const auto sub : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, sub, bar).isEmpty());
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        QCOMPARE(handle.top(), 0);
        QVERIFY(handle.height() < bar->height() / 2);

        // The bar as drawn in its window: the handle's ink, the track's ground below it, and no
        // arrow at the bottom end (the last square is the track's ground alone).
        const QImage shown = picture(window);
        const QColor ink = colourAt(shown, window, bar, QPointF(bar->width() / 2.0, handle.center().y()));
        QVERIFY2(colourDistance(ink, ui::ScrollBarStyle::handleColor(false)) < 24, qPrintable(ink.name()));
        const QColor track = colourAt(shown, window, bar, QPointF(bar->width() / 2.0, bar->height() - bar->width() * 3));
        QVERIFY2(contrastRatio(ink.rgb(), track.rgb()) >= 3.0,
                 qPrintable(u"handle %1 on track %2"_s.arg(ink.name(), track.name())));
        const QRect end(0, bar->height() - bar->width(), bar->width(), bar->width());
        QCOMPARE(pixelsBeyond(shown, window, bar, track, end), 0);
        // Across the bar outside the handle's thickness, the ground too: the handle is thin.
        QVERIFY(colourDistance(colourAt(shown, window, bar, QPointF(0.5, handle.center().y())), track) < 24);
        saveArtifact(window, dark ? u"scroll-bar-dark"_s : u"scroll-bar-light"_s);

        // The main window's lists wear the same bar.
        for (QWidget *top : {static_cast<QWidget *>(m_running->window()), static_cast<QWidget *>(window)})
            for (QScrollBar *b : top->findChildren<QScrollBar *>())
                QCOMPARE(b->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, b), ui::ScrollBarStyle::extent);
        window->close();
    }
};

QTEST_MAIN(TestKitControlsApp)
#include "test_kit_controls_app.moc"
