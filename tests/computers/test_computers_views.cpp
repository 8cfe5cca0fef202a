// The computer views on the real application state: the code field's filter and boxes, the
// rail's tiles, badges, menus and removal, the style form, the Add Computer sheet's state
// machine (with a stand-in as the other computer) and the QR path from image files, with
// screenshots of the rail, the sheets' steps and the style form in both appearances.

#include "ClosedPort.h"
#include "Standin.h"
#include "TestApplication.h"
#include "TestArtifacts.h"
#include "UI/Palette.h"
#include "tests/support/PictureProbe.h"
#include "TestSupport.h"

#include "App/AppComputersContext.h"
#include "App/Application.h"
#include "App/Presentation.h"
#include "App/ComputersController.h"
#include "Features/Pairing/Views/AddComputerSheet.h"
#include "Features/Pairing/Views/CodeDigitsField.h"
#include "Features/Pairing/Views/ComputerRail.h"
#include "Features/Pairing/Views/ComputerStyleForm.h"
#include "Features/Pairing/Views/PairPhoneSheet.h"
#include "Features/Pairing/Views/QRCameraView.h"
#include "Features/Pairing/Model/PairPhoneFlow.h"
#include "Features/Pairing/Views/QRCode.h"
#include "Features/Keyboard/Model/KeymapSettings.h"
#include "Features/System/Model/SettingsStore.h"
#include "LinkClients/FeatureClients.h"
#include "Link/MacLink.h"
#include "UI/Appearance.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace quorvel;
using namespace std::chrono_literals;
using ComputerTile::Ink;

namespace {

// Builds a pairing record on the loopback address whose texts come from id: record("studio", p) is
// named "studio reported" and holds token "t-studio". The suffix lets the tests tell the name a
// service reports from a nickname given in the app.
PairedDaemon record(const QString &id, quint16 port)
{
    PairedDaemon d;
    d.id = id;
    d.name = id + QStringLiteral(" reported");
    d.host = QStringLiteral("127.0.0.1");
    d.port = port;
    d.token = QStringLiteral("t-") + id;
    // Base64 of 32 equal bytes, 44 characters of text. Each record made here carries the same key.
    d.key = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    d.e2e = true;
    return d;
}

// A photo-like picture: noise, with the code turned and small somewhere in it.
QImage noisyPhotoWith(const QImage &code, qreal angle, int side, QPoint at)
{
    // Paints noise first and the code over it, so a reader has to find the code at an unknown
    // place, size and turn.
    QImage photo(1280, 720, QImage::Format_RGB32);
    // The fixed seed gives the same noise on every run, so a picture that can or can't be read
    // stays that way.
    QRandomGenerator noise(7);
    for (int y = 0; y < photo.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            // bounded(80) gives 0 to 79, so v runs from 90 to 169 and the shifted channels from 80
            // to 179. Nothing leaves 0 to 255, and the ground stays between the code's black and
            // white.
            const int v = 90 + int(noise.bounded(80));
            line[x] = qRgb(v, v - 10, v + 10);
        }
    }
    QPainter p(&photo);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The order matters: the origin moves to the wanted point first, then the axes turn about it.
    // With the rectangle centred on the origin (side 260 runs from -130 to 130), the code's centre
    // lands on that point at any angle. Turning first would swing the point around the picture's
    // corner.
    p.translate(at);
    p.rotate(angle);
    p.drawImage(QRect(-side / 2, -side / 2, side, side), code);
    return photo;
}

} // namespace

// Each test function starts from its own application state in its own directory, made by init()
// and ended by cleanup(), so computers added in one test are gone in the next. Views reach that
// state through m_context, while the tests check it through state().
class TestComputersViews : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir: members are destroyed in reverse order, so the state goes before the
    // directory it was given.
    std::unique_ptr<Application> m_state;
    AppComputersContext *m_context = nullptr;
    // Held for the whole run: a paired computer nobody answers.
    const test::ClosedPort m_closedPort;
    // Initialised from m_closedPort, which must stay declared above it because members are
    // initialised in order of declaration.
    const quint16 m_closed = m_closedPort.port();

    Application &state() { return *m_state; }

private slots:
    // Runs once ahead of all tests, since screenshots and ink counts depend on the fonts in use.
    void initTestCase() { ui::loadFonts(); }
    // Qt Test calls this before each test function and before each data row. The order is fixed by
    // need: the directory's path goes into the state, and the context is made from the state once
    // the local link is set. The scheme is put back to light because a test that fails inside its
    // light and dark loop returns early and leaves dark chosen.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_state = test::makeApplication(m_dir->path());
        PairedDaemon here = record(QStringLiteral("here"), 1);
        // Replaces "here reported", so this computer has a name of its own that styleForm can look
        // for.
        here.name = QStringLiteral("Workstation");
        m_state->links().setLocalLink(makeLink(here));
        m_context = new AppComputersContext(m_state.get(), m_state.get());
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
    }
    void cleanup()
    {
        // The state must end while its directory still exists. QVERIFY returns on failure, so the
        // directory is then not removed at this point.
        QVERIFY(test::endApplication(m_state));
        m_dir.reset();
    }

    // ---- the code field ---------------------------------------------------------------------------

    void codeFilter_data()
    {
        // Names and types must match the QFETCH calls in codeFilter(), which Qt Test pairs with
        // this function by the _data suffix.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("kept");
        QTest::newRow("letters between") << QStringLiteral("a1b2") << QStringLiteral("12");
        QTest::newRow("grouped paste") << QStringLiteral("123 456 7890") << QStringLiteral("1234567890");
        // Digits past the tenth are cut from the end: 12 go in, the first 10 stay.
        QTest::newRow("twelve digits") << QStringLiteral("123456789012") << QStringLiteral("1234567890");
        QTest::newRow("dashes and breaks") << QStringLiteral("12-34\n56") << QStringLiteral("123456");
        // Unicode counts these characters as decimal digits too, so a filter built on
        // QChar::isDigit would let them through. Each escape takes exactly four hex digits, so the
        // last character in both rows is a plain ASCII digit, and it is kept.
        QTest::newRow("full-width") << QStringLiteral("1\uFF122") << QStringLiteral("12");
        QTest::newRow("Arabic-Indic") << QStringLiteral("\u0663\u06644") << QStringLiteral("4");
    }
    void codeFilter()
    {
        QFETCH(QString, input);
        QFETCH(QString, kept);
        QCOMPARE(CodeDigitsField::digits(input), kept);
    }

    // Types through the inner line edit as a person would, so the filter, the submit signal and
    // the active box are checked together, where codeFilter() checks the filter alone.
    void codeFieldTyping()
    {
        QWidget host;
        auto *field = new CodeDigitsField(&host);
        int submits = 0;
        connect(field, &CodeDigitsField::submitted, [&] { ++submits; });
        host.show();
        // The active box depends on keyboard focus, so the window has to be on screen before focus
        // is set and keys are sent.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        field->input()->setFocus();
        QTest::keyClicks(field->input(), QStringLiteral("a1b2"));
        QCOMPARE(field->code(), QStringLiteral("12"));
        // Return submits with only two digits in place. The field sets no minimum length; the
        // sheet that uses it answers a short code, as addSheetChoices shows.
        QTest::keyClick(field->input(), Qt::Key_Return);
        QCOMPARE(submits, 1);
        QTest::keyClicks(field->input(), QStringLiteral("34"));
        // Boxes count from zero: "1234" fills 0 to 3, and the active box is the next one to fill,
        // 4.
        QVERIFY(field->isActive(4));
        QVERIFY(!field->isActive(3));
        QTest::keyClicks(field->input(), QStringLiteral("567890"));
        QCOMPARE(field->code(), QStringLiteral("1234567890"));
        // An eleventh digit is dropped and does not push out an earlier one. With the code full
        // there is no next box, so the last one, 9, stays active.
        QTest::keyClicks(field->input(), QStringLiteral("1"));
        QCOMPARE(field->code(), QStringLiteral("1234567890"));
        QVERIFY(field->isActive(9));
        field->input()->clearFocus();
        for (int i = 0; i < 10; ++i)
            QVERIFY(!field->isActive(i));
        QCOMPARE(field->input()->accessibleName(), QStringLiteral("Pairing code, 10 digits"));
        // QRect::right() is left + width - 1, so the extra 1 is taken off to get the pixels
        // between two boxes: a box ending at 29 and one starting at 36 leave 6. The gap after the
        // third box is twice that within a group, which sets the first three digits apart.
        QCOMPARE(field->boxRect(3).left() - field->boxRect(2).right() - 1, 12);
        QCOMPARE(field->boxRect(1).left() - field->boxRect(0).right() - 1, 6);
    }

    // ---- the rail ---------------------------------------------------------------------------------

    void railTiles()
    {
        // Both computers use the closed port, so their tiles show the unreachable state. The order
        // of adding sets the order in the rail: tile 0 is this computer, 1 is studio and 2 is
        // build-box.
        state().computers()->addComputer(record(QStringLiteral("studio"), m_closed));
        state().computers()->addComputer(record(QStringLiteral("build-box"), m_closed));
        state().computers()->restyleComputer(QStringLiteral("build-box"), QStringLiteral("Build Box"), Ink::violet);
        // This computer's link connects to a stand-in with twelve sessions waiting for answers.
        QTemporaryDir serviceDir;
        test::Standin service(serviceDir.path());
        // The script is put together as JSON text. Its token "t" is the one given to this
        // computer's record below, and the sessions are w0 to w11, with a comma before each but
        // the first.
        QByteArray script = "{\"tokens\":[\"t\"],\"sessions\":[";
        for (int i = 0; i < 12; ++i)
            script += (i ? "," : "") + test::jq("{'session':{'id':'w") + QByteArray::number(i)
                + test::jq("','name':'w','agent':'claude','cwd':'/home/dev/w','status':'waiting','waitingFor':'answer','statusSince':'now','lastLine':'','createdAt':'now'}}");
        script += "]}";
        QVERIFY2(service.start({script}), qPrintable(service.errors()));
        PairedDaemon here = state().links().localLink()->daemon();
        here.host = QStringLiteral("127.0.0.1");
        here.port = service.wsPort();
        here.token = QStringLiteral("t");
        here.key.reset();
        here.e2e.reset();
        MacLink *local = makeLink(here);
        // Takes the place of the link from init() before connecting, so the application already
        // holds this link when its sessions arrive.
        state().links().setLocalLink(local);
        local->connect();
        QTRY_VERIFY_WITH_TIMEOUT(local->isConnected(), 10000);
        // The result is left unused on purpose: on a timeout the check below fails with the
        // service's errors, the count reached and the link's last error, which say more than a
        // bare timeout.
        QTest::qWaitFor([local] { return local->sessions().size() == 12; }, 5000);
        QVERIFY2(local->sessions().size() == 12, qPrintable(service.errors() + QString::number(local->sessions().size()) + local->lastError().value_or(QString())));
        ComputerRail rail(m_context);
        rail.resize(64, 400);
        rail.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rail));
        QTRY_COMPARE(rail.tiles().size(), size_t(3));
        const auto tiles = rail.tiles();
        QCOMPARE(tiles[0]->name(), state().links().localLink()->daemon().name);
        // Counts above nine are shortened on the badge, so 12 reads "9+". The full number is kept
        // for the help text and the accessible name, checked below.
        QCOMPARE(tiles[0]->badgeText(), QStringLiteral("9+"));
        QCOMPARE(tiles[2]->name(), QStringLiteral("Build Box"));
        QVERIFY(tiles[2]->isShown());
        QCOMPARE(tiles[2]->barHeight() > 0, true);
        QVERIFY(tiles[1]->helpText().endsWith(QStringLiteral("Can\u2019t be reached")));
        QCOMPARE(tiles[1]->mark(), ComputerTile::Mark::offline());
        QVERIFY(tiles[0]->helpText().contains(QStringLiteral("This computer \u00b7 12 need you")));
        QCOMPARE(tiles[0]->accessibleName(), tiles[0]->name() + QStringLiteral(", 12 need you"));
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            rail.update();
            test::saveArtifact(&rail, scheme == ui::ColorScheme::light ? QStringLiteral("computer-rail-light") : QStringLiteral("computer-rail-dark"));
            // Each tile shows its letters, and the gold count where sessions need the person.
            const QImage shot = test::picture(&rail);
            // The ink checks are lower bounds, not exact counts, because the pixels a glyph covers
            // vary with how the text is drawn.
            QVERIFY(test::inkedPixels(shot, &rail, tiles[0], ui::Palette::nearBlack.color()) >= 20);
            QVERIFY(test::inkedPixels(shot, &rail, tiles[0], ui::Palette::gold.color()) >= 40);
            QVERIFY(test::inkedPixels(shot, &rail, tiles[1], ui::Palette::inkFaint.current()) >= 20);
        }
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);

        // A click shows the computer.
        QTest::mouseClick(tiles[1], Qt::LeftButton, {}, QPoint(32, 24));
        QCOMPARE(state().links().shownComputer(), std::optional<QString>(QStringLiteral("studio")));
        // This computer's menu pairs and adds only.
        QMenu *own = tiles[0]->makeMenu();
        QStringList ownItems;
        for (QAction *a : own->actions())
            ownItems << a->text();
        QCOMPARE(ownItems, (QStringList {QStringLiteral("Pair a Phone or Computer\u2026"), QStringLiteral("Add Computer\u2026")}));
        // The action is picked by its place, which the comparison above has just fixed: 0 pairs, 1
        // adds.
        own->actions()[1]->trigger();
        QVERIFY(state().presentation().isAddingComputer());
        // The first remote computer cannot move up; the last cannot move down.
        QMenu *first = tiles[1]->makeMenu();
        // A remote computer's menu has restyle at 0, move up at 1 and move down at 2. Moving
        // depends on the place among the remote computers alone, so studio can't move up although
        // this computer's tile is above it.
        QVERIFY(!first->actions()[1]->isEnabled());
        QVERIFY(first->actions()[2]->isEnabled());
        // Studio and build-box change places in the state. The local tiles list keeps its earlier
        // order, so tiles[1] still means studio below.
        first->actions()[2]->trigger();
        QCOMPARE(state().links().remoteComputers()[0].daemon.id, QStringLiteral("build-box"));
        first->actions()[0]->trigger();
        QCOMPARE(state().presentation().restylingComputer(), std::optional<QString>(QStringLiteral("studio")));
        // Removal asks first.
        QPointer<ComputerTileButton> studio = tiles[1];
        // The call returns with the question still open, so the test can look at the box and press
        // its button. The tile is held in a QPointer, which turns null by itself if the rail
        // deletes the button.
        studio->confirmRemoval();
        QTRY_VERIFY(studio->confirmation());
        QCOMPARE(studio->confirmation()->text(), QStringLiteral("Remove ") + state().computers()->computerName(QStringLiteral("studio"))
                                                     + QStringLiteral(" from this computer?"));
        QCOMPARE(studio->confirmation()->informativeText(), QStringLiteral("Its sessions keep running there. To see them here again, add it again with a new code."));
        // The button is looked up by its text. If none matches, or it is no QPushButton, the
        // pointer stays null and the check stops the test before the click.
        QPushButton *remove = nullptr;
        for (QAbstractButton *b : studio->confirmation()->buttons())
            if (b->text() == QStringLiteral("Remove"))
                remove = qobject_cast<QPushButton *>(b);
        QVERIFY(remove);
        remove->click();
        QCOMPARE(state().links().remoteComputers().size(), size_t(1));
        // Studio was the shown computer since the click above. Removing it leaves no remote
        // computer shown; build-box does not take its place.
        QCOMPARE(state().links().shownComputer(), std::optional<QString>());
        QTRY_COMPARE(rail.tiles().size(), size_t(2));
    }

    // ---- the style form ---------------------------------------------------------------------------

    void styleForm()
    {
        state().computers()->addComputer(record(QStringLiteral("studio"), m_closed));
        // Counts closings over the whole test. Showing and deleting the sheets in the loop adds
        // none, so the first Done must bring it to exactly 1.
        int dones = 0;
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            // Made without a parent, so the test owns the sheet and deletes it at the end of each
            // pass.
            QWidget *sheet = makeRestyleComputerSheet(m_context, QStringLiteral("studio"), [&] { ++dones; }, nullptr);
            sheet->show();
            QVERIFY(QTest::qWaitForWindowExposed(sheet));
            test::saveArtifact(sheet, QStringLiteral("restyle-sheet-") + (scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark")));
            if (scheme == ui::ColorScheme::light)
                QVERIFY2(test::textInk(test::picture(sheet), sheet, QStringLiteral("Name in this app")) >= 40, qPrintable(test::shownWords(sheet)));
            delete sheet;
        }
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        ComputerStyleForm form(m_context, QStringLiteral("studio"), QStringLiteral("Name and color"), std::nullopt, false);
        QObject::connect(&form, &ComputerStyleForm::done, [&] { ++dones; });
        form.show();
        // Without a nickname the field starts with the reported name, and the same name is the
        // placeholder.
        QCOMPARE(form.nameField()->text(), QStringLiteral("studio reported"));
        QCOMPARE(form.nameField()->placeholderText(), QStringLiteral("studio reported"));
        QCOMPARE(form.chosenInk(), Ink::clay);
        form.swatch(Ink::rose)->click();
        QVERIFY(form.swatch(Ink::rose)->isChosen());
        QVERIFY(!form.swatch(Ink::clay)->isChosen());
        // A swatch changes the form's choice only. The stored ink stays clay until Done writes
        // rose.
        QCOMPARE(state().computers()->ink(QStringLiteral("studio")), Ink::clay);
        form.doneButton()->click();
        QCOMPARE(dones, 1);
        QCOMPARE(state().computers()->ink(QStringLiteral("studio")), Ink::rose);
        // The field still held the reported name, and saving it unchanged does not turn it into a
        // nickname.
        QCOMPARE(state().links().remoteComputers()[0].nickname, std::optional<QString>());
        // Return in the name field saves as well.
        form.nameField()->setText(QStringLiteral("  Studio  "));
        // The spaces around the name are trimmed on saving: "  Studio  " is kept as "Studio".
        QTest::keyClick(form.nameField(), Qt::Key_Return);
        QCOMPARE(state().computers()->computerName(QStringLiteral("studio")), QStringLiteral("Studio"));
        QCOMPARE(dones, 2);
        // This computer: its service's name and teal; Done changes nothing but still closes.
        ComputerStyleForm own(m_context, QStringLiteral("here"), QStringLiteral("Name and color"), std::nullopt, false);
        QObject::connect(&own, &ComputerStyleForm::done, [&] { ++dones; });
        QCOMPARE(own.nameField()->text(), QStringLiteral("Workstation"));
        QCOMPARE(own.chosenInk(), Ink::teal);
        QCOMPARE(own.nameField()->placeholderText(), QStringLiteral("Name"));
        own.doneButton()->click();
        QCOMPARE(dones, 3);
        // Done on this computer's form must not create a remote record for it; the one counted is
        // studio.
        QCOMPARE(state().links().remoteComputers().size(), size_t(1));
    }

    // ---- QR codes ------------------------------------------------------------------------------------

    void qrImages()
    {
        // The accented letter checks that text beyond ASCII survives being written to the code and
        // read back.
        const QString text = QStringLiteral("quorvel://pair?v=1&id=x&n=Caf\u00e9");
        const auto image = qrCodeImage(text);
        QVERIFY(image);
        // Each module is a whole number of pixels wide, so the width must divide evenly by the
        // scale.
        QCOMPARE(image->width() % kQRModuleScale, 0);
        QCOMPARE(qrTexts(*image), QStringList {text});
        // L is the lowest of the four correction levels, and leaves the most room for text.
        QCOMPARE(qrCorrectionLevel(*image), QStringLiteral("L"));
        // The quiet zone is white, four modules wide.
        for (int x = 0; x < kQRQuietModules * kQRModuleScale; ++x)
            QCOMPARE(qGray(image->pixel(x, image->height() / 2)), 255);
        // The largest QR code holds 2953 bytes at level L, so 4000 letters can't fit. The result
        // is then empty, and callers have to check before using it.
        QVERIFY(!qrCodeImage(QString(4000, u'x')));
        QRCodeImage view(text);
        view.resize(600, 600);
        const QImage big = view.grab().toImage();
        // Collects the gray values along one row of the enlarged view, at every third pixel. Sharp
        // modules give black and white alone, while smoothed edges would add values in between.
        QSet<int> grays;
        for (int x = 0; x < big.width(); x += 3)
            grays.insert(qGray(big.pixel(x, big.height() / 3)));
        QVERIFY2(grays.size() <= 2, "no smoothing between modules");
    }

    // Frame times are passed in by the test, so the reader's spacing rule is checked without real
    // waiting.
    void cameraReadsPhotos()
    {
        const QImage code = *qrCodeImage(QStringLiteral("quorvel://pair?v=1&id=photo"));
        QRFrameReader reader;
        QSignalSpy found(&reader, &QRFrameReader::found);
        // The return value says whether the frame was taken for a look, not whether it held a
        // code. The text comes later through found, hence the wait.
        QVERIFY(reader.examine(noisyPhotoWith(code, 17, 260, QPoint(900, 420)), 0ms));
        QTRY_COMPARE(found.count(), 1);
        QCOMPARE(found[0][0].toString(), QStringLiteral("quorvel://pair?v=1&id=photo"));
        // Two codes in one frame give one text.
        QImage two = noisyPhotoWith(code, 0, 240, QPoint(300, 360));
        {
            QPainter p(&two);
            p.drawImage(QRect(800, 240, 240, 240), *qrCodeImage(QStringLiteral("other")));
        }
        // Both codes can be read from this picture, so the single signal below comes from the
        // reader's rule and not from a code it missed.
        QCOMPARE(qrTexts(two).size(), 2);
        QVERIFY(reader.examine(two, 1000ms));
        reader.finish();
        QTRY_COMPARE(found.count(), 2);
        // Gives a wrong extra signal time to arrive. Without the pause the count could be checked
        // just before a third one came in.
        QTest::qWait(50);
        QCOMPARE(found.count(), 2);
        // Frames closer than 0.25 s to the last examined one are not looked at; a frame
        // without a picture leaves the last look where it was.
        QVERIFY(!reader.examine(two, 1200ms));
        // The last look was at 1000 ms, so 1200 is 200 ms later and refused, while 1250 is exactly
        // 250 ms later and taken: the limit itself is allowed. Had the empty frame at 1300 counted
        // as a look, 1250 would be refused.
        QVERIFY(!reader.examine(QImage(), 1300ms));
        QVERIFY(reader.examine(two, 1250ms));
        reader.finish();
    }

    // A code held before the camera is seen again and again. The filter keeps one sighting from
    // being reported many times, yet lets the same code through once enough time has passed.
    void repeatFilter()
    {
        QRRepeatFilter same;
        QVERIFY(same.accept(QStringLiteral("A"), 0ms));
        QVERIFY(!same.accept(QStringLiteral("A"), 500ms));
        QVERIFY(same.accept(QStringLiteral("A"), 1100ms));
        QRRepeatFilter alternating;
        QVERIFY(alternating.accept(QStringLiteral("A"), 0ms));
        QVERIFY(alternating.accept(QStringLiteral("B"), 300ms));
        // Passes although A was accepted only 600 ms before: B came in between, and the pause
        // applies to a repeat of the latest text.
        QVERIFY(alternating.accept(QStringLiteral("A"), 600ms));
    }

    void cameraViewMirrorsThePicture()
    {
        QRCameraView view(false);
        QImage frame(40, 20, QImage::Format_RGB32);
        frame.fill(Qt::black);
        // One red pixel in a corner makes the picture uneven from left to right. In a frame 40
        // wide, mirroring moves column 0 to column 39 and leaves the row as it is.
        frame.setPixel(0, 0, qRgb(255, 0, 0));
        view.feedFrame(frame, 0ms);
        QCOMPARE(view.shownPicture().pixel(39, 0), qRgb(255, 0, 0));
        view.reader()->finish();
    }

    // ---- the Add Computer sheet ---------------------------------------------------------------------

    void addSheetChoices()
    {
        // Discovery runs while the sheet is shown, and stops as it closes when no computer is
        // paired to be kept in view.
        {
            AddComputerSheet shown(m_context, false);
            // Building the sheet does not start discovery; showing it does.
            QVERIFY(!state().computers()->discovery()->hasBrowser());
            shown.show();
            QVERIFY(state().computers()->discovery()->hasBrowser());
            shown.hide();
            QVERIFY(!state().computers()->discovery()->hasBrowser());
        }
        AddComputerSheet sheet(m_context, false);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.way(), AddComputerSheet::Way::nearby);
        QCOMPARE(sheet.step().kind, AddComputerSheet::Step::Kind::choose);
        // The text has a non-breaking hyphen, U+2011, in the network's name. A plain hyphen looks
        // alike but would not compare equal.
        QCOMPARE(sheet.lookingLine(), QStringLiteral("Looking on this Wi\u2011Fi\u2026"));
        sheet.setWay(AddComputerSheet::Way::anywhere);
        QVERIFY(!sheet.linkAddButton()->isEnabled());
        // Spaces and tabs alone count as an empty link, so the button stays off.
        sheet.linkField()->setText(QStringLiteral(" \t "));
        QVERIFY(!sheet.linkAddButton()->isEnabled());
        sheet.linkField()->clear();
        // Return goes past the disabled button, so an empty link still reaches the check and has
        // to be answered with a problem.
        QTest::keyClick(sheet.linkField(), Qt::Key_Return);
        QCOMPARE(sheet.problem(), std::optional<QString>(QStringLiteral("That is not a Quorvel pairing link. It starts with quorvel://pair")));
        // The link holds little beyond its version and an id, yet the answer is about the version:
        // a newer link is not reported as a broken one.
        sheet.addFromLink(QStringLiteral("quorvel://pair?v=9&id=x"));
        QCOMPARE(sheet.problem(), std::optional<QString>(QStringLiteral("That link is from a newer Quorvel. Update this app, then try again.")));
        // The problem stays when the way changes; Back from a code step clears it.
        sheet.setWay(AddComputerSheet::Way::nearby);
        QVERIFY(sheet.problem());
        DiscoveredDaemon found;
        found.id = QStringLiteral("box");
        found.name = QStringLiteral("Box");
        found.endpoint = Endpoint {QStringLiteral("127.0.0.1"), m_closed};
        found.key = QString::fromLatin1(QByteArray(32, 'b').toBase64());
        found.e2e = true;
        // Choosing a computer opens its code step and also clears the problem the link left.
        sheet.connectTo(found);
        QCOMPARE(sheet.step().kind, AddComputerSheet::Step::Kind::code);
        QVERIFY(!sheet.problem());
        QVERIFY(!sheet.codeAddButton()->isEnabled());
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            // The pictures use a sheet of their own, so the outer one keeps its code step and
            // empty field for the typing below.
            AddComputerSheet shot(m_context, false);
            shot.connectTo(found);
            shot.show();
            QVERIFY(QTest::qWaitForWindowExposed(&shot));
            test::saveArtifact(&shot, QStringLiteral("add-computer-code-") + (scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark")));
            // Shown bare, the sheet has no ground of its own: in dark its words are checked where
            // it sits in the application (the check of what shows).
            if (scheme == ui::ColorScheme::light)
                QVERIFY2(test::textInk(test::picture(&shot), &shot, QStringLiteral("Box")) >= 20, qPrintable(test::textInkSeen(test::picture(&shot), &shot, QStringLiteral("Box"))));
            // The way is changed while the code step is open, and back() then shows the choices
            // with that way selected, the page the next picture needs.
            shot.setWay(AddComputerSheet::Way::anywhere);
            shot.back();
            test::saveArtifact(&shot, QStringLiteral("add-computer-anywhere-") + (scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark")));
            if (scheme == ui::ColorScheme::light)
                QVERIFY2(test::textInk(test::picture(&shot), &shot, QStringLiteral("Add a Computer")) >= 40, qPrintable(test::shownWords(&shot)));
        }
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        // Return with fewer than ten digits tries, and fails before anything is sent.
        sheet.codeField()->input()->setFocus();
        // The button waits for ten digits, but Return also submits with five, so the flow has to
        // give its own answer to a short code.
        QTest::keyClicks(sheet.codeField()->input(), QStringLiteral("12345"));
        QTest::keyClick(sheet.codeField()->input(), Qt::Key_Return);
        QTRY_VERIFY(!sheet.isPairing());
        QCOMPARE(sheet.problem(), std::optional<QString>(QStringLiteral("Type all 10 digits of the code it shows.")));
        // Appends to the 12345 kept after the failed try, which makes 1234567890 and turns the
        // button on.
        QTest::keyClicks(sheet.codeField()->input(), QStringLiteral("67890"));
        QVERIFY(sheet.codeAddButton()->isEnabled());
        sheet.codeAddButton()->click();
        QTRY_VERIFY(!sheet.isPairing());
        // Nobody answers at the chosen endpoint, yet the problem names the code: the digits are
        // judged without a reply from the computer.
        QVERIFY(sheet.problem()->startsWith(QStringLiteral("That code does not belong to this computer.")));
        sheet.back();
        QCOMPARE(sheet.step().kind, AddComputerSheet::Step::Kind::choose);
        QVERIFY(!sheet.problem());
        // Back clears the step and the problem but keeps the typed digits.
        QCOMPARE(sheet.typed(), QStringLiteral("1234567890"));
    }

    // Walks one sheet through its steps by setting them on the flow directly, with a fixed clock,
    // so each text and countdown is the same on every run.
    void pairPhoneSteps()
    {
        int dismissed = 0;
        const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
        for (auto scheme : {ui::ColorScheme::light, ui::ColorScheme::dark}) {
            ui::EffectiveAppearance::instance().setChosenScheme(scheme);
            const QString suffix = scheme == ui::ColorScheme::light ? QStringLiteral("light") : QStringLiteral("dark");
            // The demo shows a code and sends nothing.
            PairPhoneSheet sheet(QStringLiteral("Workstation"), LocalDaemon(nullptr, test::freePort(), test::freePort()),
                                 PairPhoneSheetDemo::sample);
            QObject::connect(&sheet, &PairPhoneSheet::dismissed, [&] { ++dismissed; });
            // Set before the sheet is shown, so its countdowns read t0 and not the real time.
            sheet.now = [t0] { return t0; };
            sheet.show();
            QVERIFY(QTest::qWaitForWindowExposed(&sheet));
            QCOMPARE(sheet.flow()->step().kind, PairPhoneStep::Kind::showing);
            QVERIFY(sheet.qrImage() && sheet.qrImage()->image());
            // Ten digits are shown in groups of three, three and four.
            QVERIFY(sheet.stepTexts().contains(QStringLiteral("482 739 1056")));
            QCOMPARE(sheet.footerButton()->text(), QStringLiteral("Cancel"));
            test::saveArtifact(&sheet, QStringLiteral("pair-phone-showing-") + suffix);
            {
                // The code reads, in figures and as a QR code of dark modules.
                const QImage shot = test::picture(&sheet);
                if (scheme == ui::ColorScheme::light)
                    QVERIFY2(test::textInk(shot, &sheet, QStringLiteral("482 739 1056")) >= 40, qPrintable(test::textInkSeen(shot, &sheet, QStringLiteral("482 739 1056"))));
                QVERIFY(test::inkedPixels(shot, &sheet, sheet.qrImage(), Qt::black) >= 200);
            }
            sheet.flow()->setStep(PairPhoneStep::paired(QStringLiteral("Pixel"), true));
            QCOMPARE(sheet.footerButton()->text(), QStringLiteral("Done"));
            QVERIFY(sheet.stepTexts().contains(QStringLiteral("Through the relay. It can reach this computer from any network.")));
            test::saveArtifact(&sheet, QStringLiteral("pair-phone-paired-") + suffix);
            if (scheme == ui::ColorScheme::light)
                QVERIFY(test::textInk(test::picture(&sheet), &sheet, QStringLiteral("Through the relay.")) >= 40);
            // Done reports dismissed but the sheet object lives on, so the later steps can be set
            // on the same sheet.
            sheet.footerButton()->click();
            sheet.flow()->setStep(PairPhoneStep::expired());
            QCOMPARE(sheet.stepButton()->text(), QStringLiteral("New Code"));
            test::saveArtifact(&sheet, QStringLiteral("pair-phone-expired-") + suffix);
            // The times are milliseconds since the epoch: 19 s before t0, and 30 s after it, the
            // same end that is given to the paused step.
            PausedPairing::Strike strike {2, double(t0.addSecs(-19).toMSecsSinceEpoch()), double(t0.addSecs(30).toMSecsSinceEpoch()),
                                          QStringLiteral("relay"), 5};
            sheet.flow()->setStep(PairPhoneStep::paused(t0.addSecs(30), strike));
            // The end at t0 + 30 s less the clock's t0 leaves 0:30. While time remains, the New
            // Code button stays hidden.
            QVERIFY(sheet.stepTexts().contains(QStringLiteral("Pairing is paused for 0:30")));
            QVERIFY(sheet.stepButton()->isHidden());
            test::saveArtifact(&sheet, QStringLiteral("pair-phone-paused-") + suffix);
            if (scheme == ui::ColorScheme::light)
                QVERIFY(test::textInk(test::picture(&sheet), &sheet, QStringLiteral("Pairing is paused for 0:30")) >= 40);
            // New Code shows in the redraw that reads 0:00.
            sheet.now = [t0] { return t0.addSecs(30); };
            // Called by hand in place of waiting for the sheet's own redraw. The clock now equals
            // the pause's end, so 0 s are left.
            sheet.tick();
            QVERIFY(sheet.stepTexts().contains(QStringLiteral("Pairing is paused for 0:00")));
            QVERIFY(!sheet.stepButton()->isHidden());
            // Without details of the strike the sheet falls back to a general reason.
            sheet.flow()->setStep(PairPhoneStep::paused(t0.addSecs(90), std::nullopt));
            QVERIFY(sheet.stepTexts().contains(QStringLiteral("Too many wrong codes were typed.")));
        }
        ui::EffectiveAppearance::instance().setChosenScheme(ui::ColorScheme::light);
        // One Done click in each of the two schemes; none of the other steps dismisses the sheet.
        QCOMPARE(dismissed, 2);
    }

    void addedLine()
    {
        state().computers()->addComputer(record(QStringLiteral("studio"), m_closed));
        AddComputerSheet sheet(m_context, false);
        const QString line = sheet.addedLine(QStringLiteral("studio"));
        // Studio is the first remote computer, so its place is 1, after this computer. The
        // shortcut may be unset, so the expected line is chosen from the current keymap.
        const auto keys = state().keymap()->computerShortcut(1);
        QCOMPARE(line, keys ? QStringLiteral("It is in the rail on the left now. Click its tile, or press ") + *keys + QStringLiteral(", to see its sessions.")
                            : QStringLiteral("It is in the rail on the left now. Click its tile to see its sessions."));
        // An id that is not paired has no place and so no shortcut; the line without keys is given
        // instead of failing.
        QCOMPARE(sheet.addedLine(QStringLiteral("nobody")), QStringLiteral("It is in the rail on the left now. Click its tile to see its sessions."));
    }
};

// Makes a main() that creates a QApplication and runs the private slots in order. The moc file is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestComputersViews)
#include "test_computers_views.moc"
