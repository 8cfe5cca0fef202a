// The gallery in the running application: how it opens and closes, the page in the main
// window, and its pictures in both appearances and with the component outline.

#include "../shell/RunningApp.h"
#include "App/Presentation.h"
#include "App/Selection.h"

#include "App/SettingsWindow.h"
#include "App/WorkspaceView.h"
#include "Features/Gallery/Views/ComponentGallery.h"
#include "Features/Gallery/Views/ComponentSample.h"
#include "LinkClients/DemoLink.h"
#include "TestArtifacts.h"
#include "TestApplication.h"
#include "UI/Appearance.h"
#include "UI/Controls/ComponentOutline.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <set>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;

namespace {

// The share of sampled pixels unlike the first one.
double variedShare(const QImage &image)
{
    // The first pixel is read before the size is looked at, so the image must hold at least one
    // pixel.
    const QRgb first = image.pixel(0, 0);
    // Every fourth column of every fourth row is looked at: a picture of 1400 by 1000 gives 350
    // times 250, or 87500 samples. The count goes up in the inner loop's step, so pixels like the
    // first one are counted too.
    qint64 differing = 0, all = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4, ++all)
            if (image.pixel(x, y) != first)
                ++differing;
    // Without a sample the share is 0, which keeps the division from a zero divisor and makes the
    // callers' "more than 0.05" fail.
    return all ? double(differing) / double(all) : 0;
}

} // namespace

// The tests share one temporary folder, and each of them keeps its application's files in a
// subfolder of its own. The rows of hidingRules share the subfolder "rules".
class TestGalleryPage : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void initTestCase()
    {
        QApplication::setApplicationName(u"Quorvel"_s);
        ui::loadFonts();
        m_dir = std::make_unique<QTemporaryDir>();
        // The test's home outlives a run. An earlier build left the hero picture in a folder open
        // to others: the gallery closes it before it uses the picture.
        const QString hero = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/Quorvel/gallery"_s;
        // Starts from an empty folder, so what inTheApplication later finds there was put there by
        // this setup or by the gallery.
        QDir(hero).removeRecursively();
        QVERIFY(QDir().mkpath(hero));
        // These bits are mode 0755: the owner may do all, group and others may read and enter.
        // inTheApplication expects the bits of group and others to be gone once the gallery has
        // been shown, so starting with them set gives that check something to find.
        QFile::setPermissions(hero, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        QVERIFY(picture.save(hero + u"/hero-mock.png"_s, "PNG"));
    }

    // Which rules hide the gallery, from a shown one.
    void hidingRules_data()
    {
        // The word in "change" picks the step that hidingRules takes, "keeping" is the value of
        // isKeepingSelection during that step, and "shown" is whether the gallery must still be
        // open afterwards.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("keeping");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a selection") << u"select"_s << false << false;
        QTest::newRow("a selection kept") << u"select"_s << true << true;
        QTest::newRow("a preview") << u"preview"_s << false << false;
        QTest::newRow("the command center") << u"commandCenter"_s << false << false;
        // The word "debug" is not compared in hidingRules: it falls through to the last else, as a
        // misspelt word would.
        QTest::newRow("debug mode") << u"debug"_s << false << true;
    }
    void hidingRules()
    {
        QFETCH(QString, change);
        QFETCH(bool, keeping);
        QFETCH(bool, shown);
        auto state = makeApplication(m_dir->path() + u"/rules"_s);
        // Must be set before the toggle, which does nothing without it.
        state->presentation().hasDebugFeatures = true;
        state->presentation().toggleGallery();
        // Proves the gallery is open before the change; otherwise the rows that expect it hidden
        // would pass without testing a rule.
        QVERIFY(state->presentation().showsGallery());
        state->selection().isKeepingSelection = keeping;
        if (change == u"select")
            state->selection().setSelection(u"s1"_s);
        else if (change == u"preview")
            state->selection().setPreviewing(u"c1"_s);
        else if (change == u"commandCenter")
            state->presentation().setShowsCommandCenter(true);
        else
            state->presentation().setDebugMode(true);
        // The flag is lowered before the comparison, so the row "a selection kept" also shows that
        // the end of keeping does not hide the gallery late.
        state->selection().isKeepingSelection = false;
        QCOMPARE(state->presentation().showsGallery(), shown);
    }

    void toggle()
    {
        auto state = makeApplication(m_dir->path() + u"/toggle"_s);
        state->presentation().hasDebugFeatures = true;
        state->presentation().setShowsCommandCenter(true);
        state->presentation().toggleGallery();
        QVERIFY(state->presentation().showsGallery());
        QVERIFY(!state->presentation().showsCommandCenter());
        state->presentation().toggleGallery();
        QVERIFY(!state->presentation().showsGallery());

        // Without a build stamp the toggle does nothing.
        state->presentation().hasDebugFeatures = false;
        // The command center serves as a witness here: a refused toggle has to stop before it
        // closes the command center, not merely before it opens the gallery.
        state->presentation().setShowsCommandCenter(true);
        state->presentation().toggleGallery();
        QVERIFY(!state->presentation().showsGallery());
        QVERIFY(state->presentation().showsCommandCenter());
    }

    // The menu items, the Close command and the page in the running application.
    void inTheApplication()
    {
        QDir().mkpath(m_dir->path() + u"/app"_s);
        RunningApp running(m_dir->path() + u"/app"_s);
        QVERIFY(running.start(QJsonArray {standinSession(u"alpha"_s, u"working"_s), standinSession(u"beta"_s, u"idle"_s)}));
        Application *state = running.state();
        // Set after the start, and the items are looked for at once: the menu has to follow the
        // flag while the application runs, not only when it is built.
        state->presentation().hasDebugFeatures = true;
        QVERIFY(running.menuItem(u"Component Gallery"_s));
        QVERIFY(running.menuItem(u"Component Gallery"_s)->isEnabled());
        QVERIFY(running.menuItem(u"Debug Mode"_s));

        running.menuItem(u"Component Gallery"_s)->trigger();
        QVERIFY(state->presentation().showsGallery());
        QCOMPARE(WorkspaceView::chooseArea(*state).title, u"Components"_s);
        QCOMPARE(WorkspaceView::chooseArea(*state).subtitle, std::optional(u"Every conversation and card, on sample data"_s));
        auto *gallery = running.window()->findChild<ComponentGallery *>();
        QVERIFY(gallery);
        // Being shown, the sample data and the link may each need a turn of the event loop, so
        // they are waited for together before any of them is used.
        QTRY_VERIFY(gallery->isVisible() && gallery->samples() && gallery->link());
        const QDateTime firstNow = gallery->samples()->now;
        // The QPointer becomes null when the link is destroyed, which is how the wait after
        // closing can tell that the link is gone. A plain pointer would dangle there.
        QPointer<MacLink> firstLink = gallery->link();
        QVERIFY(isDemoLink(gallery->link()));

        QAction *close = running.menuItem(u"Close Component Gallery"_s);
        QVERIFY(close);
        close->trigger();
        QVERIFY(!state->presentation().showsGallery());
        QTRY_VERIFY(!firstLink);

        // Shown again: new sample data, of the clock's new moment, and a new demo link.
        const QDateTime later = firstNow.addSecs(60);
        // The clock is replaced before the gallery is shown again, because the samples take their
        // moment on showing. Sample data left over from the first time would still carry firstNow,
        // 60 seconds earlier.
        gallery->setClock([later] { return later; });
        state->presentation().toggleGallery();
        QTRY_VERIFY(gallery->samples() && gallery->link());
        QCOMPARE(gallery->samples()->now, later);

        // The hero picture is in the user's own cache, in a folder closed to others, not in the
        // shared temporary folder (where the test's own folders may lie too).
        const auto hero = ComponentGallery::heroMockPath();
        QVERIFY(hero);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/Quorvel/gallery"_s;
        QCOMPARE(*hero, folder + u"/hero-mock.png"_s);
        QVERIFY(QFile::exists(*hero));
        // Owner and user bits are masked out, so what remains is the rights of group and others,
        // and it must be nothing. The 0755 folder made in initTestCase would leave four bits here.
        QCOMPARE(QFileInfo(folder).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                       | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::Permissions());

        // Without a build stamp the menu has no debug items.
        state->presentation().hasDebugFeatures = false;
        QVERIFY(!running.menuItem(u"Component Gallery"_s));
        QVERIFY(!running.menuItem(u"Debug Mode"_s));
        state->presentation().hasDebugFeatures = true;
    }

    // Each section, drawn whole in the light and the dark appearance and with the outline on.
    void pictures()
    {
        QDir().mkpath(m_dir->path() + u"/pictures"_s);
        RunningApp running(m_dir->path() + u"/pictures"_s);
        QVERIFY(running.start(QJsonArray {standinSession(u"alpha"_s, u"working"_s)}));
        Application *state = running.state();
        state->presentation().hasDebugFeatures = true;
        // A fixed window size gives the sections the same room in every run.
        running.window()->resize(1400, 1000);
        state->presentation().toggleGallery();
        auto *gallery = running.window()->findChild<ComponentGallery *>();
        QTRY_VERIFY(gallery->isVisible() && gallery->column());
        QTest::qWait(50);

        // Samples can drop their content while out of view, which would leave holes in a section
        // drawn whole. The setting is static and so outlasts this gallery; it is put back after
        // the pictures. The call that follows applies it to the samples already there.
        ComponentSample::setReleasesOutOfView(false);
        ComponentSample::updateVisibility(gallery->scrollArea());
        const QList<ComponentSection *> sections = gallery->column()->findChildren<ComponentSection *>();
        QVERIFY(!sections.isEmpty());
        // The sections of this build, in the page's order; each is drawn below.
        QStringList shown;
        for (const ComponentSection *section : sections)
            shown << section->objectName();
        // A section that is added, removed or moved has to be entered here too, or the test stops
        // before it draws a picture.
        QCOMPARE(shown, (QStringList {u"conversations"_s, u"cards"_s, u"prompts"_s, u"rows"_s, u"chrome"_s, u"usage"_s, u"changes"_s,
                                      u"talk"_s, u"publish"_s, u"comments"_s, u"updates"_s, u"controls"_s, u"pairing"_s, u"dock"_s}));
        for (const auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            for (ComponentSection *section : sections) {
                // A height other than the one the width asks for would cut the section off or
                // leave an empty strip in its picture.
                QCOMPARE(section->height(), section->heightForWidth(section->width()));
                // Over the page's own background, which the page draws behind its sections.
                const qreal ratio = section->devicePixelRatioF();
                // The image is measured in device pixels and then told its ratio, so painting goes
                // on in widget units: a section of 1000 by 400 at ratio 2 gets 2000 by 800 pixels.
                QImage picture(section->size() * ratio, QImage::Format_ARGB32_Premultiplied);
                picture.setDevicePixelRatio(ratio);
                picture.fill(ui::Palette::background.current());
                // DrawChildren alone leaves out the section's window background, so the colour
                // filled in above stays wherever no child paints.
                section->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
                QCOMPARE(picture.size(), section->size() * picture.devicePixelRatio());
                // Catches a section that came out blank: of 10000 samples at least 501 must differ
                // from the top left pixel.
                QVERIFY2(variedShare(picture) > 0.05, qPrintable(section->objectName()));
                picture.save(artifactsDir() + u"/gallery-"_s + section->objectName()
                             + (scheme == ui::ColorScheme::light ? u"-light.png"_s : u"-dark.png"_s));
            }
        }
        // An empty choice ends the forced scheme, which belongs to the whole process.
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
        ComponentSample::setReleasesOutOfView(true);

        state->presentation().setDebugMode(true);
        QTRY_VERIFY(ui::ComponentOutline::find(running.window()));
        auto *outline = ui::ComponentOutline::find(running.window());
        QTRY_VERIFY(outline->isVisible());
        QTest::qWait(50);
        const QImage shot = running.window()->grab().toImage();
        shot.save(artifactsDir() + u"/gallery-outline.png"_s);
        QVERIFY(variedShare(shot) > 0.05);
        int checked = 0, exact = 0;
        // Read right after the picture with no wait between, so that the frames belong to the
        // layout seen in the shot.
        const auto tags = outline->tags();
        // Whether another tag's frame line or label may be drawn over this point.
        const auto coveredByOther = [&tags](const ui::ComponentOutline::Tag &self, QPoint p) {
            for (const auto &other : tags) {
                // A tag is told from the others by its address, so the caller has to pass a
                // reference into this same list. A copy would count as another tag and cover its
                // own corner.
                if (&other == &self)
                    continue;
                const QRect f = other.frame;
                // QRect's right and bottom are the last pixels inside: a frame at x 10 that is 100
                // wide ends at 109, where its line is drawn.
                const bool onLine = ((p.x() == f.left() || p.x() == f.right()) && p.y() >= f.top() && p.y() <= f.bottom())
                                    || ((p.y() == f.top() || p.y() == f.bottom()) && p.x() >= f.left() && p.x() <= f.right());
                // The half pixel asks about the middle of the pixel, so (10, 20) is tested as
                // (10.5, 20.5) and a label's edge does not decide by rounding.
                if (onLine || other.label.contains(QPointF(p) + QPointF(0.5, 0.5)))
                    return true;
            }
            return false;
        };
        for (const auto &tag : tags) {
            if (!tag.view || !gallery->isAncestorOf(tag.view) || !tag.clip.contains(tag.frame.topLeft()))
                continue;
            // Frames are in window units and the shot in device pixels: at ratio 2 the corner (10,
            // 20) is read at (20, 40).
            const QRgb at = shot.pixel(tag.frame.topLeft() * shot.devicePixelRatio());
            // Another tag may paint over this corner, so first any of the three depth colours will
            // do.
            QVERIFY2(at == ui::componentColor(0).rgb() || at == ui::componentColor(1).rgb() || at == ui::componentColor(2).rgb(),
                     qPrintable(tag.name));
            ++checked;
            // Where nothing else is drawn over it, the corner has the colour of the tag's own depth.
            if (!coveredByOther(tag, tag.frame.topLeft())) {
                QVERIFY2(at == ui::componentColor(tag.depth).rgb(), qPrintable(tag.name));
                ++exact;
            }
        }
        // The loop skips tags without a view, outside the gallery or with a clipped corner. The
        // two counts keep the test from passing with nothing compared.
        QVERIFY(checked > 0);
        QVERIFY(exact > 0);
        state->presentation().setDebugMode(false);
        // The outline is hidden, not destroyed, so the pointer found earlier can still be asked.
        QTRY_VERIFY(!outline->isVisible());
    }
};

QTEST_MAIN(TestGalleryPage)
#include "test_page.moc"
