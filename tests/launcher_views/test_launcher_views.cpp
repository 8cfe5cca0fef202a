// The real launcher view against the stand-in: Up and Down stop at the ends, Tab browses into
// a folder and moves the focus on a typed row, Return twice creates one session, Escape closes
// the sheet; an agent the stand-in reports not installed blocks Create until the stand-in
// reports it installed; Show in Files is offered only for this computer's folders. Screenshots
// of the launcher and the sheet in both appearances are kept as artefacts.

#include "ViewHost.h"
#include "tests/launcher_model/LauncherPeers.h"
#include "Features/Launcher/Views/FolderLauncher.h"
#include "Features/Launcher/Views/FolderLauncherModel.h"
#include "Features/Launcher/Views/NewSessionSheet.h"
#include "TestArtifacts.h"
#include "tests/support/PictureProbe.h"
#include "TestSupport.h"
#include "UI/Appearance.h"
#include "UI/Controls/Sheet.h"
#include "UI/Typography.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace quorvel;
using namespace quorvel::test;

// Each test starts with connect(), which replaces the service, the link and the host. The
// directory, the clock and the counter are shared by the whole run.
class TestLauncherViews : public QObject {
    Q_OBJECT

    std::unique_ptr<LauncherService> m_service;
    std::unique_ptr<MacLink> m_link;
    std::unique_ptr<ViewHost> m_host;
    QTemporaryDir m_dir;
    ManualClock m_clock;
    // Numbers the hosts' settings files, so each connect() that gets as far as a host hands it a
    // fresh path: v1.conf, then v2.conf.
    int m_count = 0;

    // Returns false when the service does not start or the link does not come up, and m_host is
    // then null, so callers check the result before using it. The name hides QObject::connect in
    // this class; a signal connection here has to be written with the QObject:: prefix.
    bool connect(const QJsonObject &launcher = {}, const QStringList &folders = {})
    {
        // The host holds a raw pointer to the link, and the link talks to the service, so they are
        // taken down in that order before the service is replaced.
        m_host.reset();
        m_link.reset();
        m_service = std::make_unique<LauncherService>();
        m_service->makeFolders(folders);
        if (!m_service->start(launcher))
            return false;
        m_link = connectLink(*m_service, &m_clock);
        if (!m_link)
            return false;
        m_host = std::make_unique<ViewHost>(m_link.get(), m_dir.filePath(QStringLiteral("v%1.conf").arg(++m_count)),
                                            m_service->standin().controlPort());
        return true;
    }

private slots:
    void initTestCase() { ui::loadFonts(); }

    void keys()
    {
        QVERIFY(connect({}, {"a/inner", "b", "c"}));
        // Recorded oldest first, so the newest, ~/a, becomes the top row and ~/c the bottom one.
        for (const char *p : {"~/c", "~/b", "~/a"})
            m_host->folders()->record(QString::fromLatin1(p), m_link->id());
        FolderLauncherModel model(m_link.get(), m_host->folders(), std::nullopt, std::nullopt);
        FolderLauncher launcher(&model, m_host.get(), false);
        launcher.resize(600, 520);
        launcher.show();
        QVERIFY(QTest::qWaitForWindowExposed(&launcher));
        QLineEdit *field = launcher.searchField();
        // Focus arrives through window activation events, so it is waited for rather than checked
        // once.
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(launcher.rows().size(), 3);

        QTest::keyClick(field, Qt::Key_Up);
        QCOMPARE(model.highlighted()->path, QStringLiteral("~/a"));
        // Two presses are enough to go from ~/a to ~/c; the other three must leave the highlight
        // on the last row instead of wrapping round.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(model.highlighted()->path, QStringLiteral("~/c"));
        QTest::keyClick(field, Qt::Key_Up);
        QTest::keyClick(field, Qt::Key_Up);
        QCOMPARE(model.highlighted()->path, QStringLiteral("~/a"));

        // Tab browses into the highlighted folder and keeps the focus in the field.
        QTest::keyClick(field, Qt::Key_Tab);
        // The model's query has to change during the key press itself, while the field's text is
        // given time to follow.
        QCOMPARE(model.query(), QStringLiteral("~/a/"));
        QTRY_COMPARE(field->text(), QStringLiteral("~/a/"));
        QVERIFY(field->hasFocus());
        QTRY_COMPARE(launcher.rows().size(), 2); // this folder, inner
        // On a typed path's row Tab moves the focus on.
        field->clear();
        // No folder of this name was made, so the row offered is the typed path itself and Tab has
        // nothing to browse into.
        QTest::keyClicks(field, QStringLiteral("~/zz"));
        QTRY_COMPARE(model.highlighted()->kind, FolderChoice::Kind::typed);
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(!field->hasFocus());

        // Return twice quickly: one session.
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, QStringLiteral("~/b"));
        // Return acts on the highlighted row, so the highlight must have reached ~/b before the
        // keys are sent.
        QTRY_COMPARE(model.highlighted()->path, QStringLiteral("~/b"));
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Return);
        // The new session shows up in the link under an id made from the folder's name: ~/b gives
        // qv-b.
        QTRY_COMPARE(m_link->session(QStringLiteral("qv-b")).has_value(), true);
        // A second create request could still be on its way when the session appears; the wait
        // lets it arrive so that the count below would show 2.
        settle(200);
        QCOMPARE(m_service->received(QStringLiteral("session.create")).size(), 1);
    }

    void escapeClosesTheSheet()
    {
        QVERIFY(connect({}, {"a"}));
        QWidget window;
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ui::Sheet sheet(&window);
        auto *layout = new QVBoxLayout(&sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *content = new NewSessionSheet(m_host.get(), &sheet);
        layout->addWidget(content);
        sheet.present();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTRY_VERIFY(content->launcher()->searchField()->hasFocus());
        // The key goes to the search field, where the user's focus is, so the check covers its way
        // from there up to the sheet. The sheet must be hidden by the time the key press returns,
        // as the next line does not wait.
        QTest::keyClick(content->launcher()->searchField(), Qt::Key_Escape);
        QVERIFY(!sheet.isVisible());
    }

    void setupBlocksCreateUntilInstalled()
    {
        // The service starts out reporting its one agent as not installed, so the launcher opens
        // already blocked.
        QVERIFY(connect({{"agents", QJsonArray {agentSetup("claude", "Claude Code", false, std::nullopt)}}}, {"app"}));
        m_host->folders()->record(QStringLiteral("~/app"), m_link->id());
        FolderLauncherModel model(m_link.get(), m_host->folders(), std::nullopt, m_host->daemonFor(m_link.get()));
        FolderLauncher launcher(&model, m_host.get(), false);
        launcher.resize(600, 520);
        launcher.show();
        // The blocked state is waited for first; the button and the message are then checked once
        // each, as they must agree with the model by then.
        QTRY_VERIFY(model.pendingSetup().has_value());
        QVERIFY(!launcher.createButton()->isEnabled());
        // The label is found by its object name, and the expected text has a typographic
        // apostrophe (U+2019), so a straight one would not match.
        QCOMPARE(launcher.findChild<QLabel *>(QStringLiteral("LauncherProblem"))->text(),
                 QStringLiteral("Claude Code isn\u2019t installed on this computer."));
        // The change is made on the running service while the same model and launcher stay open,
        // so Create has to become enabled without a new launcher or any user input.
        m_service->changeLauncher({{"agents", QJsonArray {agentSetup("claude", "Claude Code", true, true)}}});
        QTRY_VERIFY(launcher.createButton()->isEnabled());
        QVERIFY(!model.pendingSetup());
    }

    void showInFilesOnlyForThisComputer()
    {
        QVERIFY(connect({}, {"a"}));
        FolderLauncherModel model(m_link.get(), m_host->folders(), std::nullopt, std::nullopt);
        FolderLauncher launcher(&model, m_host.get(), false);
        // Lists the texts of a row's menu in order, leaving out separators. A row without a menu
        // gives an empty list, which is what the typed row is expected to have.
        auto titles = [&](const FolderChoice &c) {
            QStringList out;
            if (auto menu = launcher.rowMenu(c))
                for (QAction *a : menu->actions())
                    if (!a->isSeparator())
                        out << a->text();
            return out;
        };
        // These choices are built by hand and need no matching rows on screen. The last value
        // marks a pinned folder: true turns Pin into Unpin, and the pinned row offers no Remove
        // from Recents.
        const FolderChoice recent {FolderChoice::Kind::known, "~/a", "a", std::nullopt, "~", false};
        const FolderChoice pinned {FolderChoice::Kind::known, "~/p", "p", std::nullopt, "~", true};
        const FolderChoice inside {FolderChoice::Kind::inside, "~/a/x", "x", std::nullopt, "~/a", false};
        const FolderChoice typed {FolderChoice::Kind::typed, "~/new", "new", std::nullopt, "~", false};
        QCOMPARE(titles(recent), (QStringList {"Pin", "Show in Files", "Remove from Recents"}));
        QCOMPARE(titles(pinned), (QStringList {"Unpin", "Show in Files"}));
        QCOMPARE(titles(inside), (QStringList {"Pin", "Show in Files"}));
        QCOMPARE(titles(typed), QStringList {});
        // titles() asks for a new menu on each call, so the same launcher shows the effect at
        // once: Show in Files goes and the other two entries stay.
        m_host->setLocal(false); // a paired computer's launcher
        QCOMPARE(titles(recent), (QStringList {"Pin", "Remove from Recents"}));
    }

    void screenshots()
    {
        QVERIFY(connect({}, {"code/app", "code/web", "notes", "Documents"}));
        // One pinned folder and two recent ones fill the sheet when the query is empty; Documents
        // is neither, so it can only turn up through a search.
        m_host->folders()->setPinned(true, QStringLiteral("~/code/app"), m_link->id());
        m_host->folders()->record(QStringLiteral("~/notes"), m_link->id());
        m_host->folders()->record(QStringLiteral("~/code/web"), m_link->id());
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            // Has to come before the palette below is built, because background.current() is read
            // only once per pass and copied into the window and the sheet.
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            const QString suffix = scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
            QWidget window;
            window.resize(1000, 760);
            window.setAutoFillBackground(true);
            QPalette p = window.palette();
            p.setColor(QPalette::Window, ui::Palette::background.current());
            window.setPalette(p);
            window.show();
            ui::Sheet sheet(&window);
            sheet.setPalette(p);
            auto *layout = new QVBoxLayout(&sheet);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *content = new NewSessionSheet(m_host.get(), &sheet);
            layout->addWidget(content);
            sheet.present();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            FolderLauncherModel *model = content->model();
            model->setQuery(QStringLiteral("o"));
            // The empty check comes first because begin() must not be dereferenced on an empty
            // container. The wait ends when the first nearby entry holds a real result.
            QTRY_VERIFY(!model->nearby().empty() && !model->nearby().begin()->second.isMissing());
            // The expected value is a size_t because QCOMPARE needs both sides to have the same
            // type.
            QTRY_COMPARE(model->sections().size(), size_t(3));
            QTest::qWait(50);
            // Saved before the ink check, so a failed check still leaves a picture to look at.
            saveArtifact(&sheet, QStringLiteral("launcher-sections-") + suffix);
            // Each section's rows read: a nearby folder's name in the scheme's ink.
            QVERIFY2(textInk(picture(&sheet), &sheet, QStringLiteral("Documents")) >= 40, qPrintable(textInkSeen(picture(&sheet), &sheet, QStringLiteral("Documents"))));
            // Back to the empty query, so the second picture shows the sheet as it first opens,
            // with pinned and recent folders.
            model->setQuery(QString());
            QTest::qWait(50);
            saveArtifact(&sheet, QStringLiteral("new-session-sheet-") + suffix);
            // The pinned folder and the recent ones read, by name.
            const QImage shot = picture(&sheet);
            QVERIFY(textInk(shot, &sheet, QStringLiteral("app")) >= 30);
            QVERIFY2(textInk(shot, &sheet, QStringLiteral("notes")) >= 40, qPrintable(shownWords(&sheet)));
        }
        // The appearance is one instance for the whole process, so the choice is taken back for
        // whatever runs next.
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }
};

QTEST_MAIN(TestLauncherViews)
#include "test_launcher_views.moc"
