// The command center's rows from hand-written transcript entries and typed lines: the typed
// answer's markdown, the failure row's exclamation mark, the spoken "you" bubble, the unheard
// rest of a reply in the muted ink, receipt attachments as tiles, the started card with its
// first prompt, note and footer, the log's notes, and the talk circle's help text, name and
// value by phase. Then against the stand-in service: the typed thread's answers and failure as
// the service records them, and a started card showing its session as the service reports it.
// Pictures of each in both appearances, probed for what they must show.

#include "Features/CommandCenter/Model/CommandCenterPageWords.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/CommandCenter/Views/CommandCenterButton.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/CommandCenter/Views/CommandCenterPage.h"
#include "Features/CommandCenter/Views/CommandCenterRows.h"
#include "Features/CommandCenter/Views/CommandCenterTypedComposer.h"
#include "Features/Composer/Views/ComposerControls.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Feed/Views/AgentTextView.h"
#include "Features/System/Model/SettingsStore.h"
#include "Features/Voice/Model/Dictation.h"
#include "Protocol/PairingRecords.h"
#include "UI/Appearance.h"
#include "UI/Controls/Dots.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "tests/commandcenter/CirclePicture.h"
#include "tests/commandcenter/InertContexts.h"
#include "tests/commandcenter/RestingEnvironment.h"
#include "tests/link/LinkPeers.h"
#include "tests/support/ShownText.h"
#include "tests/support/TestArtifacts.h"
#include "tests/voicedictation/DrivenRecognizer.h"

#include <QApplication>
#include <QBuffer>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace Qt::StringLiterals;
namespace P = ui::Palette;
using K = VoiceEntry::Kind;
using Phase = VoicePhaseKind;
// QTest::addColumn accepts a type only once it is known to Qt's meta-type system, and the data
// tables below have columns of these three types. The macro has to stand at global scope, outside
// the unnamed namespace, and before the first table that names the type.
Q_DECLARE_METATYPE(quorvel::VoicePhase)
Q_DECLARE_METATYPE(std::optional<quorvel::VoiceEntry::Delivery>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// One fixed moment for all entries built by the helpers, so captions can be compared as exact
// strings. It is built in the system's own time zone because timeOf formats in that zone too:
// 15:41 stays 15:41 wherever the test runs.
const QDateTime kAt = QDateTime(QDate(2026, 3, 5), QTime(15, 41), QTimeZone::systemTimeZone());

// A page for rows built alone: it counts the spoken sessions opened and knows no computer.
class CountingRowHost final : public CommandCenterRowHost {
public:
    // Ignores both ids and just counts, so a test can tell one opening from none or from two.
    // Which session was opened is checked through the page's context instead, where m_opened
    // records the ids.
    void openSpokenSession(const std::optional<QString> &, const std::optional<QString> &) override { ++opened; }
    // With no typed session and a null link, a row built with this host has nothing to look up.
    // Any session state it shows must come from the CommandCenterRowInputs passed to it.
    std::optional<Session> typedSession(const SessionRoute &) const override { return std::nullopt; }
    void openTypedSession(const SessionRoute &) override {}
    void choose(const QString &) override {}
    void openHighlights(const CommandCenterLine &, const std::optional<QString> &) override {}
    MacLink *link(const QString &) const override { return nullptr; }

    int opened = 0;
};

// Expected times go through the formatter with the system's zone and locale rather than being
// written out, since a literal such as "3:41 PM" would fail under a locale with a 24-hour clock.
QString timeOf(const QDateTime &at) { return PausedPairing::shortTimeText(at, QTimeZone::systemTimeZone(), QLocale()); }

// The id is built from the kind alone, so two entries of one kind share it. That does no harm for
// rows built alone, but entries that go into a stored transcript need ids of their own, as the
// last test gives them.
VoiceEntry spoken(K kind, const QString &text)
{
    VoiceEntry e;
    e.id = u"e-"_s + VoiceEntry::kindName(kind);
    e.kind = kind;
    e.at = kAt;
    e.text = text;
    return e;
}

// The typed counterpart of spoken(): here the kind is a plain string, such as "it", "failed" or
// "you", and it ends up in the id as well. The computer id is a fixed word that belongs to no
// connected service.
CommandCenterLine typed(const QString &kind, const QString &text)
{
    CommandCenterLine l;
    l.id = u"t-"_s + kind;
    l.kind = kind;
    l.at = kAt;
    l.text = text;
    l.macId = u"studio"_s;
    return l;
}

// Returns a bare pointer. Without a parent the caller owns the row and must either hold it in a
// unique_ptr or hand it to Column::add, which gives it a parent.
QWidget *row(const VoiceEntry &e, const CommandCenterRowInputs &in = {}, QWidget *parent = nullptr)
{
    return makeCommandCenterRow(VoiceTranscriptRows::Row {e}, in, parent);
}
// Spoken entries and typed lines go into the same Row type and through the same factory, so both
// kinds of row are tested by the path the factory takes for each.
QWidget *row(const CommandCenterLine &l, const CommandCenterRowInputs &in = {}, QWidget *parent = nullptr)
{
    return makeCommandCenterRow(VoiceTranscriptRows::Row {l}, in, parent);
}

// The symbols a row draws, by their platform names.
QStringList symbols(QWidget *w)
{
    QStringList out;
    // findChildren searches all levels below the widget and leaves out the widget itself. The
    // result is a list, so comparing it with a one-element list proves that the symbol is there
    // and that no second one is.
    for (QWidget *mark : w->findChildren<QWidget *>(u"talk-symbol"_s))
        out << mark->property("symbol").toString();
    return out;
}

// Reads the colour assigned to the widget, not what was painted. A label can have the right
// palette and still be covered or clipped, which is why the tests also count inked pixels in a
// picture.
QColor ink(QWidget *label) { return label->palette().color(QPalette::WindowText); }

// A one-colour picture as encoded bytes, the form in which an attachment carries its thumbnail.
// PNG is lossless and the format has no alpha, so the colour drawn in the tile can be compared
// with the one passed in.
QByteArray png(const QColor &colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The id doubles as the name. Rows take their status word from the status and, for a waiting
// session, from what it waits for, so these two are the arguments that matter to the tests.
Session session(const QString &id, SessionStatus status, std::optional<WaitingFor> waitingFor = std::nullopt)
{
    Session s;
    s.id = id;
    s.name = id;
    s.agent = AgentKind::claude();
    s.cwd = u"/home/ada/web"_s;
    s.status = status;
    s.waitingFor = waitingFor;
    return s;
}

// A test window of rows on the page's background, in the shown appearance.
class Column : public QWidget {
public:
    // The background is filled from the palette's Window role, which shot() sets. Without the
    // automatic fill, probes that expect the page's background, such as the one at a thumbnail's
    // clipped corner, would have no defined colour to read.
    Column()
    {
        setAutoFillBackground(true);
        layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
        resize(560, 200);
        repaint();
    }
    // The layout gives the widget this column as its parent, so the column deletes it and the
    // caller must not. The returned pointer is good for as long as the column lives.
    QWidget *add(QWidget *w)
    {
        layout->addWidget(w);
        return w;
    }
    QImage shot()
    {
        // The background colour is looked up when the picture is taken, so it is the one of the
        // appearance in effect at that moment and not the one at construction.
        QPalette p = palette();
        p.setColor(QPalette::Window, P::background.current());
        setPalette(p);
        // Wrapped labels need more height at a smaller width, so the height is worked out for the
        // fixed width of 560. Showing the widget and processing events then settles the layout.
        // Tests therefore call shot() before they read sizes, map positions or click at a point
        // within a row.
        resize(560, layout->totalHeightForWidth(560));
        show();
        QCoreApplication::processEvents();
        return picture(this);
    }
    QVBoxLayout *layout;
};

} // namespace

// Rows are tested at two levels: built alone through row(), where a Column gives them a background
// and a size, and inside a real page connected to a service. The members serve mainly the second
// level. The rows built alone need none of them, and the talk circle needs just the controller.
class TestCommandCenterRows : public QObject {
    Q_OBJECT

    ManualClock m_clock;
    // Both stay null except in the two tests that call connectToNewService, which fills m_service
    // and returns the link. The link talks to the service, so it is the first of the two to be
    // torn down.
    std::unique_ptr<LinkService> m_service;
    std::unique_ptr<MacLink> m_link;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<CommandCenterController> m_controller;
    std::unique_ptr<DrivenTranscriber> m_driven;
    std::unique_ptr<Dictation> m_dictation;
    // Sessions the page asked to open, each as computer id, slash, session id. It is cleared in
    // init(), so a test can compare the whole list.
    QStringList m_opened;

    // Builds a shown page on this test's controller, dictation and settings. The caller keeps it
    // in a local variable, so it is destroyed when the test function returns, before cleanup()
    // resets the controller and link it refers to.
    std::unique_ptr<CommandCenterPage> page()
    {
        CommandCenterPageContext context = inertPageContext(m_controller.get());
        context.dictation = m_dictation.get();
        context.settings = m_settings.get();
        // The bare pointer is copied here and captured by the lambdas below, so a link made later
        // would not be seen. Tests that need a computer must connect first and call page()
        // afterwards.
        MacLink *link = m_link.get();
        context.shownLink = [link] { return link; };
        // With no connection this gives an empty list and not a list holding a null pointer, so
        // code that walks the links needs no null check for this page.
        context.allLinks = [link] { return link ? std::vector<MacLink *> {link} : std::vector<MacLink *> {}; };
        context.openSession = [this](const QString &mac, const QString &session) { m_opened << mac + u'/' + session; };
        context.projectWord = [](MacLink *) { return std::optional<QString>(u"web"_s); };
        context.showsCommandCenter = [] { return true; };
        context.setShowsCommandCenter = [](bool) {};
        auto p = std::make_unique<CommandCenterPage>(std::move(context));
        p->resize(820, 720);
        // The page is shown at a fixed size because the tests type into its field, click its rows
        // and take pictures, all of which need a real layout.
        p->show();
        return p;
    }

private slots:
    void initTestCase()
    {
        // Fonts and palette are set up once, before the first widget exists, because the tests
        // compare point sizes, line heights and colours that depend on them.
        ui::loadFonts();
        ui::EffectiveAppearance::instance().installApplicationPalette();
    }

    // Runs before each test function and also before each row of a data table. A muted controller
    // or a key set for one row of talkCircleWords therefore does not reach the next.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_settings = std::make_unique<SettingsStore>(m_dir->filePath(u"settings.conf"_s));
        // The environment lives in this test's own temporary directory. The last test opens an
        // environment on the same path to write a transcript that this controller then loads.
        m_controller = std::make_unique<CommandCenterController>(restingEnvironment(m_dir->path()));
        m_driven = std::make_unique<DrivenTranscriber>();
        m_dictation = std::make_unique<Dictation>(m_driven->make(nullptr), nullptr);
        m_opened.clear();
    }

    void cleanup()
    {
        // The order follows who uses whom: the link goes before the service it is connected to,
        // and the dictation before the transcriber that made its recognizer.
        m_link.reset();
        m_service.reset();
        m_controller.reset();
        m_dictation.reset();
        m_driven.reset();
        // Qt runs cleanup() even after a failed check has left the test function early, so a test
        // that fails halfway through its dark round does not leave the dark appearance to the next
        // one.
        ui::EffectiveAppearance::instance().setChosenScheme(std::nullopt);
    }

    // The agent's typed answer is its markdown drawn: bold words without their asterisks, a list,
    // code; markup in it shows as written.
    void typedAnswerIsMarkdown()
    {
        // The text mixes three cases: bold and code marks that must turn into formatting, a list,
        // and HTML typed by the agent that must not. No Column is needed, since these checks read
        // text and properties and no pixels.
        std::unique_ptr<QWidget> r(row(typed(u"it"_s, u"I sent that to **Login page**.\n\n- run `npm test`\n- then <b>ship</b>"_s)));
        QCOMPARE(r->objectName(), u"talk-typed-it"_s);
        auto *answer = r->findChild<AgentTextView *>();
        QVERIFY(answer);
        QCOMPARE(answer->font().pointSizeF(), ui::Typography::body.font().pointSizeF());
        const QString words = shownWords(r.get());
        QVERIFY2(words.startsWith(u"QUORVEL · "_s + timeOf(kAt)), qPrintable(words));
        QVERIFY2(words.contains(u"I sent that to Login page."_s), qPrintable(words));
        QVERIFY(!words.contains(u"**"_s) && !words.contains(u'`'));
        // The tags must survive as visible characters. If the answer's text reached the label
        // without being escaped, the label would take them as formatting and the words would read
        // "then ship".
        QVERIFY(words.contains(u"then <b>ship</b>"_s));
        // The title in the bold face, every paragraph selectable.
        auto *first = qobject_cast<MarkdownLabel *>(answer->blockViews().front());
        QVERIFY(first);
        // This looks at the label's source, not at its shown words. Here the tag is the one made
        // from the asterisks, so its presence proves the bold face, while the check above proves
        // that typed tags stay literal.
        QVERIFY(first->text().contains(u"<b>Login page</b>"_s));
        QVERIFY(first->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QCOMPARE(ink(first), P::ink.current());
    }

    void failedRowShowsTheExclamation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // A failure without a text falls back to a general sentence, so the row is never blank. A
        // text that is given replaces that sentence as a whole and is not appended to it.
        QTest::newRow("no text") << QString() << u"Could not answer that."_s;
        QTest::newRow("text") << u"The agent hit its limit."_s << u"The agent hit its limit."_s;
    }

    void failedRowShowsTheExclamation()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        Column column;
        QWidget *r = column.add(row(typed(u"failed"_s, text)));
        const QImage shot = column.shot();
        QCOMPARE(r->objectName(), u"talk-failed"_s);
        QCOMPARE(symbols(r), QStringList {u"exclamationmark.circle"_s});
        // The exclamation mark takes the place of a status dot; a row with both would show two
        // marks for one failure.
        QVERIFY(!r->findChild<ui::Dot *>());
        auto *line = r->findChild<QLabel *>(u"talk-failed-text"_s);
        QCOMPARE(line->text(), shown);
        QCOMPARE(ink(line), P::inkSecondary.current());
        QWidget *mark = r->findChild<QWidget *>(u"talk-symbol"_s);
        // The symbol is a thin outline and its edges blend into the background, so few pixels come
        // out in pure gold. Six are enough to prove that it was drawn in that colour.
        QVERIFY(inkedPixels(shot, &column, mark, P::gold.color()) >= 6);
        // On the text's first line.
        QVERIFY(std::abs(mark->mapTo(r, mark->rect().center()).y() - line->mapTo(r, QPoint(0, line->fontMetrics().height() / 2)).y()) <= 2);
    }

    void spokenYouRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("said");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("words");
        QTest::newRow("said") << u"What is the login page doing?"_s << true << u"YOU · SAID · "_s << u"What is the login page doing?"_s;
        QTest::newRow("spoken only") << u"Run the tests"_s << false << u"YOU · "_s << u"Run the tests"_s;
        // An empty text stands for speech whose words have not arrived. The bubble then shows an
        // ellipsis, so the row keeps its shape and has something to read.
        QTest::newRow("not heard yet") << QString() << false << u"YOU · "_s << u"…"_s;
    }

    // What the person said, in a bubble the row's width, in the secondary ink.
    void spokenYouRow()
    {
        QFETCH(QString, text);
        QFETCH(bool, said);
        QFETCH(QString, caption);
        QFETCH(QString, words);
        CommandCenterRowInputs in;
        in.said = said;
        Column column;
        QWidget *r = column.add(row(spoken(K::you, text), in));
        const QImage shot = column.shot();
        QCOMPARE(r->objectName(), u"talk-you"_s);
        // The caption column holds the part before the time, so "YOU · SAID · " becomes the full
        // caption once the time is added. Comparing the whole list also proves that the row shows
        // no third text.
        QCOMPARE(shownTexts(r), (QStringList {caption + timeOf(kAt), words}));
        auto *bubble = r->findChild<views::RoundedFrame *>(u"talk-bubble"_s);
        QVERIFY(bubble);
        QCOMPARE(bubble->fill().current(), P::sunken.current());
        QCOMPARE(bubble->outline().current(), P::well.current());
        auto *label = bubble->findChild<QLabel *>(u"talk-you-text"_s);
        QCOMPARE(ink(label), P::inkSecondary.current());
        QCOMPARE(label->font().pointSizeF(), ui::Typography::subheadline.font().pointSizeF());
        // A spoken bubble spans its row whatever the length of its words. The typed bubble
        // differs: the screenshots test expects that one to fit its words on a single line.
        QCOMPARE(bubble->width(), r->width());
        // Four pixels in from the left, at half height, lies in the bubble's padding beside the
        // text, so the probe reads the fill and not a letter. The tolerance of 12 allows for small
        // differences in rendering.
        QVERIFY(colourDistance(colourAt(shot, &column, bubble, QPointF(4, bubble->height() / 2.0)), P::sunken.current()) <= 12);
        // The ellipsis is a single character of three small dots, so its size of 1 lowers the bar
        // to 2 pixels. Ordinary sentences must reach 6.
        QVERIFY(inkedPixels(shot, &column, label, P::inkSecondary.current()) >= (words.size() > 1 ? 6 : 2));
    }

    // A reply heard in part: the heard words in ink, the rest after them in the muted ink.
    void spokenReplyDimsTheUnheardRest()
    {
        Column column;
        CommandCenterRowInputs in;
        // Half of the reply counts as heard, which puts the change of ink inside the sentence, so
        // both the heard and the unheard part have words to draw.
        in.share = 0.5;
        QWidget *r = column.add(row(spoken(K::it, u"The tests passed and the login page waits for you."_s), in));
        auto *reply = r->findChild<QLabel *>(u"talk-it-text"_s);
        QVERIFY(reply);
        const QString html = reply->text();
        // The change of ink is made inside one label by inline colour, so the palette cannot show
        // it and the source text has to be searched for the colour's name.
        QVERIFY2(html.contains(u"color:"_s + P::inkMuted.current().name()), qPrintable(html));
        // With the formatting taken away the full sentence must remain. A split that dropped or
        // doubled a character or space at the boundary would fail here.
        QCOMPARE(shownTextOf(reply), u"The tests passed and the login page waits for you."_s);
        const QImage shot = column.shot();
        QVERIFY(inkedPixels(shot, &column, reply, P::ink.current()) >= 20);
        QVERIFY(inkedPixels(shot, &column, reply, P::inkMuted.current()) >= 20);
        // An empty reply shows its caption and nothing under it.
        std::unique_ptr<QWidget> empty(row(spoken(K::it, QString())));
        // The label is left out altogether rather than kept with an empty text, so there is no
        // blank line of spacing under the caption.
        QVERIFY(!empty->findChild<QLabel *>(u"talk-it-text"_s));
        QCOMPARE(shownTexts(empty.get()), QStringList {u"QUORVEL · "_s + timeOf(kAt)});
    }

    // A receipt's attachments as 40-point tiles: the thumbnail filling its square, or the photo
    // or document symbol on the sunken colour; the name and its kind and size beside it.
    void receiptAttachmentsAsTiles()
    {
        VoiceEntry e = spoken(K::receipt, u"Use these for the header"_s);
        e.title = u"Login page"_s;
        // Four cases: a picture with a thumbnail, a picture without one, a document without a file
        // ending, and a document whose thumbnail bytes do not decode. The first picture is 120 by
        // 60 on purpose. Fitted whole into a 40-point tile it would be 40 by 20 and cover heights
        // 10 to 30, so a probe at height 2 tells filling from fitting.
        e.attachments = std::vector<VoiceEntry::Attachment> {
            {u"header-mockup.png"_s, 48200, true, png(QColor(0xD0, 0x30, 0x30), QSize(120, 60))},
            {u"photo.heic"_s, 2'400'000, true, std::nullopt},
            {u"notes"_s, 900, false, std::nullopt},
            {u"report.tar.gz"_s, 1'200'000, false, QByteArray("not an image")},
        };
        Column column;
        QWidget *r = column.add(row(e));
        const QImage shot = column.shot();
        QCOMPARE(r->objectName(), u"talk-receipt"_s);
        const auto lines = r->findChildren<QWidget *>(u"talk-attachment"_s);
        QCOMPARE(lines.size(), 4);
        QStringList names, details, marks;
        for (QWidget *line : lines) {
            names << line->findChild<ui::ElidedLabel *>(u"talk-attachment-name"_s)->text();
            details << line->findChild<ui::ElidedLabel *>(u"talk-attachment-detail"_s)->text();
            QWidget *tile = line->findChild<QWidget *>(u"talk-attachment-tile"_s);
            QCOMPARE(tile->size(), QSize(40, 40));
            // Reduces each tile to one word: either it reports a thumbnail, or its symbols are
            // named. The fourth attachment has bytes and must still end up as "doc", because what
            // counts is whether a picture could be read from them.
            marks << (tile->property("showsThumbnail").toBool() ? u"thumbnail"_s : symbols(tile).join(u','));
        }
        QCOMPARE(names, (QStringList {u"header-mockup.png"_s, u"photo.heic"_s, u"notes"_s, u"report.tar.gz"_s}));
        // The expected details come from the attachment itself, which proves that the tile shows
        // them but not that they are right. The two checks below pin the kind word to literal
        // text.
        QCOMPARE(details, (QStringList {e.attachments->at(0).detail(), e.attachments->at(1).detail(), e.attachments->at(2).detail(),
                                       e.attachments->at(3).detail()}));
        // A name without a dot has no ending to show, so the general word is used. For
        // "report.tar.gz" the last ending alone counts and gives "GZ".
        QVERIFY(details[2].startsWith(u"File · "_s));
        QVERIFY(details[3].startsWith(u"GZ · "_s));
        QCOMPARE(marks, (QStringList {u"thumbnail"_s, u"photo"_s, u"doc"_s, u"doc"_s}));
        QCOMPARE(ink(lines[0]->findChild<ui::ElidedLabel *>(u"talk-attachment-name"_s)), P::ink.current());
        QWidget *thumb = lines[0]->findChild<QWidget *>(u"talk-attachment-tile"_s);
        QVERIFY(colourDistance(colourAt(shot, &column, thumb, QPointF(20, 20)), QColor(0xD0, 0x30, 0x30)) <= 12);
        // The picture covers the square, clipped to its rounded corners.
        QVERIFY(colourDistance(colourAt(shot, &column, thumb, QPointF(20, 2)), QColor(0xD0, 0x30, 0x30)) <= 12);
        // The tile's outermost corner pixel lies outside the rounded shape, so it must show the
        // page and not the thumbnail's red.
        QVERIFY(colourDistance(colourAt(shot, &column, thumb, QPointF(0, 0)), P::background.current()) <= 12);
        QWidget *photo = lines[1]->findChild<QWidget *>(u"talk-attachment-tile"_s);
        // The probe at 4 points from the left misses the symbol in the middle and reads the tile's
        // fill, which stands in for the missing picture.
        QVERIFY(colourDistance(colourAt(shot, &column, photo, QPointF(4, 20)), P::sunken.current()) <= 12);
        QVERIFY(inkedPixels(shot, &column, photo, P::inkSecondary.current()) >= 10);
    }

    void startedCard_data()
    {
        QTest::addColumn<std::optional<QString>>("title");
        QTest::addColumn<std::optional<QString>>("project");
        QTest::addColumn<std::optional<QString>>("prompt");
        QTest::addColumn<std::optional<VoiceEntry::Delivery>>("delivery");
        QTest::addColumn<std::optional<QString>>("note");
        QTest::addColumn<std::optional<QString>>("creator");
        QTest::addColumn<QStringList>("lines");
        // Kept as its own column because the ink does not follow from the delivery alone: the last
        // row has a failed delivery but no prompt line that could be gold.
        QTest::addColumn<bool>("goldPrompt");
        using D = VoiceEntry::Delivery;
        const std::optional<QString> none;
        const QString t = timeOf(kAt);
        QTest::newRow("titled, no prompt") << std::optional(u"Release notes"_s) << std::optional(u"web"_s) << none << std::optional<D>() << none << none
                                           << QStringList {u"Started Release notes in web"_s, u"To write them."_s, u"Command Center, by voice · "_s + t} << false;
        // Without a title and a project the headline falls back to "a session" and "a project".
        // This row also sets a creator, whose name takes the place of "Command Center, by voice"
        // in the footer.
        QTest::newRow("nothing named") << none << none << none << std::optional<D>() << none << std::optional(u"Ada"_s)
                                       << QStringList {u"Started a session in a project"_s, u"To write them."_s, u"Ada · "_s + t} << false;
        QTest::newRow("sent") << std::optional(u"Docs"_s) << std::optional(u"web"_s) << std::optional(u"write the docs"_s) << std::optional(D::sent) << none << none
                              << QStringList {u"Started Docs in web"_s, u"To write them."_s, u"First prompt sent: write the docs"_s,
                                              u"Command Center, by voice · "_s + t} << false;
        // An entry that has a prompt but no delivery reads as sent, with the same lines as the row
        // before it. Code that treats a missing delivery as its own case would break this.
        QTest::newRow("no delivery") << std::optional(u"Docs"_s) << std::optional(u"web"_s) << std::optional(u"write the docs"_s) << std::optional<D>() << none << none
                                     << QStringList {u"Started Docs in web"_s, u"To write them."_s, u"First prompt sent: write the docs"_s,
                                                     u"Command Center, by voice · "_s + t} << false;
        QTest::newRow("queued") << std::optional(u"Docs"_s) << std::optional(u"web"_s) << std::optional(u"write the docs"_s) << std::optional(D::queued) << none << none
                                << QStringList {u"Started Docs in web"_s, u"To write them."_s, u"First prompt waiting for the agent: write the docs"_s,
                                                u"Command Center, by voice · "_s + t} << false;
        // The note adds a line of its own between the prompt and the footer. The prompt line still
        // names the text that was not sent, so the person can see what to send again.
        QTest::newRow("failed with a note") << std::optional(u"Docs"_s) << std::optional(u"web"_s) << std::optional(u"write the docs"_s) << std::optional(D::failed)
                                            << std::optional(u"The agent was not ready in time. The first prompt was not sent."_s) << none
                                            << QStringList {u"Started Docs in web"_s, u"To write them."_s, u"First prompt not sent: write the docs"_s,
                                                            u"The agent was not ready in time. The first prompt was not sent."_s, u"Command Center, by voice · "_s + t}
                                            << true;
        // A delivery describes a prompt, so without one it must add nothing: no "not sent" line
        // and no gold.
        QTest::newRow("delivery without a prompt") << std::optional(u"Docs"_s) << std::optional(u"web"_s) << none << std::optional(D::failed) << none << none
                                                   << QStringList {u"Started Docs in web"_s, u"To write them."_s, u"Command Center, by voice · "_s + t} << false;
    }

    // The started card: headline with " in " and the project, the purpose, the first prompt's
    // fate (gold when it was not sent), the note, the footer; a click opens the session.
    void startedCard()
    {
        QFETCH(std::optional<QString>, title);
        QFETCH(std::optional<QString>, project);
        QFETCH(std::optional<QString>, prompt);
        QFETCH(std::optional<VoiceEntry::Delivery>, delivery);
        QFETCH(std::optional<QString>, note);
        QFETCH(std::optional<QString>, creator);
        QFETCH(QStringList, lines);
        QFETCH(bool, goldPrompt);
        VoiceEntry e = spoken(K::started, u"To write them."_s);
        e.title = title;
        e.project = project;
        e.prompt = prompt;
        e.delivery = delivery;
        e.note = note;
        e.creator = creator;
        CountingRowHost host;
        CommandCenterRowInputs in;
        in.host = &host;
        Column column;
        QWidget *r = column.add(row(e, in));
        const QImage shot = column.shot();
        QCOMPARE(r->objectName(), u"talk-started"_s);
        // The whole list is compared, so this checks the order of the lines and also that a
        // missing prompt or note leaves no empty line behind.
        QCOMPARE(shownTexts(r), lines);
        QCOMPARE(r->accessibleDescription(), u"Opens the session"_s);
        // The line is looked up with a condition because some table rows have no prompt. That it
        // is present when it should be is already settled by the comparison of all lines. The gold
        // is the variant for words, not the plain gold used for symbols.
        if (auto *promptLine = r->findChild<QLabel *>(u"talk-started-prompt"_s))
            QCOMPARE(ink(promptLine), goldPrompt ? ui::ThemedColor(P::gold).forWords().current() : P::inkSecondary.current());
        if (auto *noteLine = r->findChild<QLabel *>(u"talk-started-note"_s))
            QCOMPARE(ink(noteLine), P::inkMuted.current());
        QCOMPARE(ink(r->findChild<QLabel *>(u"talk-started-footer"_s)), P::inkMuted.current());
        QCOMPARE(ink(r->findChild<QLabel *>(u"talk-headline"_s)), P::ink.current());
        // The card is one large click target, so it keeps a minimum height even when it has just
        // three short lines.
        QVERIFY(r->height() >= 56);
        if (goldPrompt)
            QVERIFY(inkedPixels(shot, &column, r->findChild<QLabel *>(u"talk-started-prompt"_s), ui::ThemedColor(P::gold).forWords().current()) >= 20);
        // A click anywhere on the card opens the session.
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(r->width() - 6, r->height() - 6));
        // The click lands 6 pixels inside the bottom right corner, away from the headline. A count
        // of exactly 1 also rules out a click that is handled twice, once by a child and once by
        // the card.
        QCOMPARE(host.opened, 1);
    }

    // A known session's status word at the right of the headline, in its colour.
    void startedCardShowsTheSessionsStatus()
    {
        VoiceEntry e = spoken(K::started, u"To fix the tests."_s);
        e.title = u"Tests"_s;
        e.project = u"web"_s;
        CommandCenterRowInputs in;
        // The word depends on both values: a session that waits for an answer reads "NEEDS YOU",
        // while the last test shows one that waits with its work done as "DONE".
        in.session = session(u"qv-tests"_s, SessionStatus::waiting, WaitingFor::answer);
        std::unique_ptr<QWidget> r(row(e, in));
        auto *status = r->findChild<ui::Overline *>(u"talk-session-status"_s);
        QVERIFY(status);
        QCOMPARE(status->shownText(), u"NEEDS YOU"_s);
        in.session = session(u"qv-tests"_s, SessionStatus::working);
        // A built row keeps the session it was given, so each state needs a new row. The old row
        // is deleted here, which leaves the earlier status pointer dangling; the label is
        // therefore looked up again each time.
        r.reset(row(e, in));
        QCOMPARE(r->findChild<ui::Overline *>(u"talk-session-status"_s)->shownText(), u"WORKING"_s);
        in.session.reset();
        r.reset(row(e, in));
        // An unknown session gives no status label at all, so the card never claims a state it has
        // no report for.
        QVERIFY(!r->findChild<ui::Overline *>(u"talk-session-status"_s));
    }

    void noteRow_data()
    {
        // The kind travels as an int because the enum is not among the types declared for table
        // columns at the top. The test turns it back into a kind before it builds the entry.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("symbol");
        // The question gets the words "Asked which session: " put before it, while the listening
        // note below is shown as written. Both end in a separator to which the test adds the time.
        QTest::newRow("asked which") << int(K::askedWhich) << u"Which of the two web sessions?"_s
                                     << u"Asked which session: Which of the two web sessions? · "_s << u"questionmark.circle"_s;
        QTest::newRow("listening") << int(K::listening) << u"Listening paused by voice"_s << u"Listening paused by voice · "_s << u"mic.slash"_s;
    }

    // A note of the log: one line behind its symbol, no click.
    void noteRow()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QString, symbol);
        Column column;
        QWidget *r = column.add(row(spoken(K(kind), text)));
        const QImage shot = column.shot();
        QCOMPARE(r->objectName(), u"talk-note"_s);
        QCOMPARE(shownTexts(r), QStringList {shown + timeOf(kAt)});
        QCOMPARE(symbols(r), QStringList {symbol});
        auto *line = r->findChild<QLabel *>(u"talk-note-text"_s);
        QCOMPARE(ink(line), P::inkSecondary.current());
        QCOMPARE(line->font().pointSizeF(), ui::Typography::caption.font().pointSizeF());
        // Other rows carry their time in a caption above the text. A note has it at the end of its
        // single line, so a caption label would show it twice.
        QVERIFY(!r->findChild<ui::Overline *>());
        QVERIFY(inkedPixels(shot, &column, r->findChild<QWidget *>(u"talk-symbol"_s), P::inkMuted.current()) >= 6);
    }

    void talkCircleWords_data()
    {
        QTest::addColumn<VoicePhase>("phase");
        QTest::addColumn<bool>("hasKey");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("help");
        QTest::addColumn<QString>("value");
        // Help and value answer different questions, what a click does and what is going on, so
        // they can differ within one phase. When ready, the key decides the help, but the value is
        // "Tap to start" either way.
        QTest::newRow("ready with a key") << VoicePhase(Phase::ready) << true << false << u"Start talking"_s << u"Tap to start"_s;
        QTest::newRow("ready without") << VoicePhase(Phase::ready) << false << false << u"Set up voice"_s << u"Tap to start"_s;
        QTest::newRow("connecting") << VoicePhase(Phase::connecting) << true << false << u"Connecting"_s << u"Connecting"_s;
        QTest::newRow("listening") << VoicePhase(Phase::listening) << true << false << u"Pause the conversation"_s << u"Listening"_s;
        // Muting changes the value while listening, since that is when the microphone matters to
        // the person. The speaking row below is muted as well and still says "Speaking".
        QTest::newRow("listening muted") << VoicePhase(Phase::listening) << true << true << u"Pause the conversation"_s << u"Active, but muted"_s;
        QTest::newRow("thinking") << VoicePhase(Phase::thinking) << true << false << u"Pause the conversation"_s << u"Thinking"_s;
        QTest::newRow("speaking muted") << VoicePhase(Phase::speaking) << true << true << u"Pause the conversation"_s << u"Speaking"_s;
        QTest::newRow("paused") << VoicePhase(Phase::paused) << true << false << u"Resume the conversation"_s << u"Paused"_s;
        // The reason carried by the phase appears in neither text. Trying again is offered
        // although this row has no key, so the failed phase takes precedence over the missing key.
        QTest::newRow("failed") << VoicePhase(Phase::failed, u"No answer"_s) << false << false << u"Try again"_s << u"Couldn't connect"_s;
    }

    // The circle's help text and accessible name say what a click does; its value is the status.
    void talkCircleWords()
    {
        QFETCH(VoicePhase, phase);
        QFETCH(bool, hasKey);
        QFETCH(bool, muted);
        QFETCH(QString, help);
        QFETCH(QString, value);
        // The circle is built and shown before the controller gets its key and phase, so the texts
        // checked below must have come from the circle following the controller and not from its
        // constructor.
        CommandCenterButton circle(m_controller.get(), [] {}, 88);
        circle.show();
        m_controller->setHasKey(hasKey);
        m_controller->setPhase(phase);
        // The phase is set again after muting, so the circle is checked in the phase of this table
        // row whatever the toggle may have done to it.
        if (muted) {
            m_controller->toggleMute(true);
            m_controller->setPhase(phase);
        }
        QCOMPARE(circle.toolTip(), help);
        QCOMPARE(circle.accessibleName(), help);
        QCOMPARE(circle.accessibleDescription(), value);
        // The same words are asked of the static functions, which take the state as arguments.
        // This ties the live circle to them: a change in one that misses the other fails here.
        QCOMPARE(CommandCenterButton::helpText(phase, hasKey), help);
        QCOMPARE(CommandCenterButton::valueText(phase, muted), value);
    }

    // Hovering the circle shows its help text.
    void talkCircleHelpShows()
    {
        for (const bool dark : {false, true}) {
            ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
            QWidget window;
            window.setAutoFillBackground(true);
            QPalette pal = window.palette();
            pal.setColor(QPalette::Window, P::background.current());
            window.setPalette(pal);
            auto *layout = new QVBoxLayout(&window);
            // The larger margin at the bottom leaves room under the circle, so the help text can
            // be drawn in the picture without covering the circle entirely.
            layout->setContentsMargins(40, 40, 40, 80);
            auto *circle = new CommandCenterButton(m_controller.get(), [] {}, 152, &window);
            layout->addWidget(circle, 0, Qt::AlignCenter);
            window.resize(320, 280);
            window.show();
            m_controller->setPhase(VoicePhase(Phase::failed, u"No answer"_s));
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QPoint at = circle->rect().center();
            // The help event is sent directly instead of moving the pointer and waiting, so the
            // test does not depend on the hover delay or on where the real pointer is.
            QHelpEvent hover(QEvent::ToolTip, at, circle->mapToGlobal(at));
            QApplication::sendEvent(circle, &hover);
            QWidget *tip = nullptr;
            // Qt's tooltip widget is a private class, so it can be found by class name alone among
            // the top-level windows. The search is repeated until one is visible, and the
            // assignment inside the check keeps the widget for the lines below.
            QTRY_VERIFY((tip = [] () -> QWidget * {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->inherits("QTipLabel") && w->isVisible())
                        return w;
                return nullptr;
            }()));
            QCOMPARE(qobject_cast<QLabel *>(tip)->text(), u"Try again"_s);
            const QString scheme = dark ? u"dark"_s : u"light"_s;
            const QImage shot = picture(&window);
            QCOMPARE(discColour(shot, &window, circle).name(), P::raised.current().name());
            // The window as the person sees it, the help text over it where it opened.
            QImage seen = shot;
            {
                // The help text is a window of its own and is missing from the window's picture,
                // so it is painted in afterwards. Its place is clamped to the window: with a
                // window 320 wide and a tip 100 wide, the left edge stays between 0 and 220. The
                // braces end the painter before the image is saved.
                QPainter painter(&seen);
                const QPoint place = tip->pos() - window.mapToGlobal(QPoint(0, 0));
                painter.drawImage(QPoint(std::clamp(place.x(), 0, window.width() - tip->width()),
                                         std::clamp(place.y(), 0, window.height() - tip->height())),
                                  picture(tip));
            }
            saveArtifact(seen, u"command-center-talk-circle-failed-"_s + scheme);
            QToolTip::hideText();
        }
    }

    void screenshots_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Every row of this file on one column, and each of them on its own, in both appearances.
    void screenshots()
    {
        QFETCH(bool, dark);
        ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
        const QString scheme = dark ? u"dark"_s : u"light"_s;
        Column column;
        CommandCenterRowInputs said;
        said.said = true;
        QWidget *you = column.add(row(spoken(K::you, u"Is the login page done?"_s), said));
        CommandCenterRowInputs half;
        // The share is below a half and the sentence is long, so both inks have enough words in
        // the picture to pass the pixel counts further down.
        half.share = 0.45;
        QWidget *it = column.add(row(spoken(K::it, u"Not yet: it is running the tests, and then it waits for you to approve the change."_s), half));
        VoiceEntry receipt = spoken(K::receipt, u"Use these for the header"_s);
        receipt.title = u"Login page"_s;
        receipt.confidence = 0.875;
        receipt.attachments = std::vector<VoiceEntry::Attachment> {{u"header-mockup.png"_s, 48200, true, png(QColor(0x3D, 0x8F, 0xD6), QSize(80, 80))},
                                                                   {u"brief.pdf"_s, 120000, false, std::nullopt}};
        CountingRowHost host;
        CommandCenterRowInputs known;
        // Both the receipt and the started card get this working session, which is why the started
        // card's status word is probed for blue at the end.
        known.session = session(u"qv-login"_s, SessionStatus::working);
        known.host = &host;
        QWidget *receiptRow = column.add(row(receipt, known));
        VoiceEntry started = spoken(K::started, u"To write the release notes for 2.4."_s);
        started.title = u"Release notes"_s;
        started.project = u"web"_s;
        started.prompt = u"collect the merged changes since 2.3"_s;
        started.delivery = VoiceEntry::Delivery::failed;
        started.note = u"The agent was not ready in time. The first prompt was not sent."_s;
        QWidget *startedRow = column.add(row(started, known));
        VoiceEntry which = spoken(K::askedWhich, u"Which of the two web sessions?"_s);
        QWidget *whichRow = column.add(row(which));
        QWidget *listening = column.add(row(spoken(K::listening, u"Listening paused by voice"_s)));
        QWidget *answer = column.add(row(typed(u"it"_s, u"I sent that to **Login page**. It will:\n\n1. rerun `npm test`\n2. push the branch"_s)));
        QWidget *failed = column.add(row(typed(u"failed"_s, QString())));
        QWidget *typedYou = column.add(row(typed(u"you"_s, u"Which sessions are still waiting for me?"_s)));
        // All rows are in place before the single picture is taken. The crops and the probes below
        // work on this one image, so what they check is what was saved.
        const QImage shot = column.shot();
        saveArtifact(shot, u"command-center-rows-"_s + scheme);
        // Each crop is cut from the column's picture with 8 pixels around it. That is half the
        // spacing of 16 between rows, so a neighbouring row does not show. The typed question is
        // in the column's picture but gets no crop.
        for (const auto &[w, name] : std::vector<std::pair<QWidget *, QString>> {
                 {you, u"you"_s}, {it, u"it-heard"_s}, {receiptRow, u"receipt-attachments"_s}, {startedRow, u"started"_s},
                 {whichRow, u"note-asked-which"_s}, {listening, u"note-listening"_s}, {answer, u"typed-answer"_s}, {failed, u"failed"_s}})
            saveArtifact(shot.copy(QRect(w->mapTo(&column, QPoint(0, 0)), w->size()).adjusted(-8, -8, 8, 8)),
                         u"command-center-row-"_s + name + u'-' + scheme);

        // What each must show: the bubble's fill, both inks of the reply, the thumbnail, the
        // failed first prompt in gold, the symbols, the answer's words in ink.
        auto *bubble = you->findChild<views::RoundedFrame *>(u"talk-bubble"_s);
        QVERIFY(colourDistance(colourAt(shot, &column, bubble, QPointF(4, bubble->height() / 2.0)), P::sunken.current()) <= 12);
        auto *reply = it->findChild<QLabel *>(u"talk-it-text"_s);
        QVERIFY(inkedPixels(shot, &column, reply, P::ink.current()) >= 20);
        QVERIFY(inkedPixels(shot, &column, reply, P::inkMuted.current()) >= 20);
        QWidget *tile = receiptRow->findChild<QWidget *>(u"talk-attachment-tile"_s);
        QVERIFY(colourDistance(colourAt(shot, &column, tile, QPointF(20, 20)), QColor(0x3D, 0x8F, 0xD6)) <= 12);
        QVERIFY(inkedPixels(shot, &column, startedRow->findChild<QLabel *>(u"talk-started-prompt"_s), ui::ThemedColor(P::gold).forWords().current()) >= 20);
        QVERIFY(inkedPixels(shot, &column, startedRow->findChild<ui::Overline *>(u"talk-session-status"_s), P::blue.color()) >= 6);
        QVERIFY(inkedPixels(shot, &column, whichRow->findChild<QWidget *>(u"talk-symbol"_s), P::inkMuted.current()) >= 6);
        QVERIFY(inkedPixels(shot, &column, failed->findChild<QWidget *>(u"talk-symbol"_s), P::gold.color()) >= 6);
        QVERIFY(inkedPixels(shot, &column, answer->findChild<AgentTextView *>(), P::ink.current()) >= 40);
        // The person's typed words on a half-empty page: one line, as wide as they are.
        QVERIFY(typedYou->objectName() == u"talk-typed-you"_s);
        auto *words = typedYou->findChild<QLabel *>(u"talk-bubble-text"_s);
        QVERIFY(words && words->isVisible());
        // A height under two line spacings means that the text did not wrap. Together with the
        // width check below, which compares the label with the full length of its words, this
        // catches a bubble that is too narrow.
        QVERIFY2(words->height() < 2 * words->fontMetrics().lineSpacing(), qPrintable(QString::number(words->height())));
        QVERIFY(words->width() >= words->fontMetrics().horizontalAdvance(words->text()));
        QVERIFY(inkedPixels(shot, &column, words, P::ink.current()) >= 40);
    }

    // The typed thread as the service records it: the agent's answer is drawn from its
    // markdown, and a failed request shows the failure row with its mark.
    void typedThreadAgainstTheStandin()
    {
        // The title matters: the answer checked below names the session as "Login page", although
        // its id is "s1".
        QJsonObject login = sessionJson(u"s1"_s, u"idle"_s);
        login.insert(u"title"_s, u"Login page"_s);
        m_link = connectToNewService(m_service, &m_clock, {{u"talk"_s, 1}}, QJsonArray {login});
        QVERIFY(m_link);
        // The thread must be offered by the service before the page is built and its composer is
        // waited for. The long limit leaves time for the connection to report what the service can
        // do.
        QTRY_VERIFY_WITH_TIMEOUT(m_link->client<MacCommandCenterThread>()->isOffered(), 10000);
        auto p = page();
        QTRY_VERIFY(p->composer());
        views::ComposerTextEdit *field = p->composer()->field();
        field->setFocus();
        QTest::keyClicks(field, u"ask the login page to rerun the tests"_s);
        QTest::keyClick(field, Qt::Key_Return);
        // Finds the first row with the given object name, in the page's order. An id without a
        // widget is skipped, so the search can be repeated while rows are still being built.
        const auto rowOf = [&](const QString &name) -> QWidget * {
            for (const QString &id : p->rowIds())
                if (QWidget *w = p->rowWidget(id); w && w->objectName() == name)
                    return w;
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"talk-typed-it"_s), 10000);
        QWidget *answer = rowOf(u"talk-typed-it"_s);
        // One typed request leaves two rows behind, the agent's answer and the receipt of what was
        // sent to the session. The answer is waited for first, and by then the receipt must be
        // there too.
        QVERIFY(rowOf(u"talk-typed-sent"_s));
        const QString words = shownWords(answer);
        QVERIFY2(words.contains(u"I sent that to Login page."_s) && !words.contains(u"**"_s), qPrintable(words));
        auto *first = qobject_cast<MarkdownLabel *>(answer->findChild<AgentTextView *>()->blockViews().front());
        QVERIFY(first->text().contains(u"<b>Login page</b>"_s));

        // The service is told to fail before the second request is typed. Set afterwards, the
        // failure could come too late and the request would be answered. The message is chosen
        // here so the row can be checked for the exact words.
        m_service->control("POST", u"/test/talk-fail"_s, {{u"message"_s, u"The agent ran out of time."_s}});
        QTest::keyClicks(field, u"and then push it"_s);
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(rowOf(u"talk-failed"_s), 10000);
        QWidget *failed = rowOf(u"talk-failed"_s);
        QCOMPARE(failed->findChild<QLabel *>(u"talk-failed-text"_s)->text(), u"The agent ran out of time."_s);
        QCOMPARE(symbols(failed), QStringList {u"exclamationmark.circle"_s});
        // The thinking row belongs to a request under way. A failure ends the request just as an
        // answer does, so the row must go away and not stay above or below the failure.
        QTRY_VERIFY(!p->findChild<QWidget *>(u"talk-thinking"_s));

        for (const bool dark : {false, true}) {
            ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
            // Gives the page a moment to repaint in the new appearance before the picture is
            // taken. The row widgets found above are used again afterwards, so this also relies on
            // the page keeping them when the appearance changes.
            QTest::qWait(50);
            const QImage shot = picture(p.get());
            saveArtifact(shot, u"command-center-typed-thread-standin-"_s + (dark ? u"dark"_s : u"light"_s));
            QVERIFY(inkedPixels(shot, p.get(), answer->findChild<AgentTextView *>(), P::ink.current()) >= 40);
            QVERIFY(inkedPixels(shot, p.get(), failed->findChild<QWidget *>(u"talk-symbol"_s), P::gold.color()) >= 6);
        }
    }

    // A session started by voice on the stand-in: its card shows the session's status as the
    // service reports it, follows it as it changes, and a click opens that session.
    void startedCardAgainstTheStandin()
    {
        QJsonObject notes = sessionJson(u"qv-release-notes"_s, u"working"_s);
        notes.insert(u"title"_s, u"Release notes"_s);
        m_link = connectToNewService(m_service, &m_clock, {}, QJsonArray {notes});
        QVERIFY(m_link);
        // The connection is up before the session list has arrived. Waiting for it here means that
        // the card can find its session as soon as the page is built.
        QTRY_COMPARE(m_link->sessions().size(), size_t(1));
        const QDateTime now = QDateTime::currentDateTime();
        VoiceEntry started = spoken(K::started, u"To write the release notes for 2.4."_s);
        started.id = u"started-1"_s;
        // These entries are stamped relative to now and not with kAt, because they are saved under
        // today's key. The question comes 30 seconds after the card, which gives the two an order.
        started.at = now.addSecs(-60);
        started.title = u"Release notes"_s;
        started.project = u"web"_s;
        // Computer id and session id together lead the card to its live session. They must match
        // the connected link and the id reported by the service, or the card would show no status
        // and open something else.
        started.macId = m_link->id();
        started.sessionId = u"qv-release-notes"_s;
        started.creator = u"Command Center, by voice"_s;
        started.prompt = u"collect the merged changes since 2.3"_s;
        started.delivery = VoiceEntry::Delivery::queued;
        VoiceEntry which = spoken(K::askedWhich, u"Which of the two web sessions?"_s);
        which.id = u"which-1"_s;
        which.at = now.addSecs(-30);
        // A second store on the same directory as the controller's own. The day is saved through
        // it first, then loaded by the controller, and the page is built last, so the rows come
        // from a transcript read back from disk.
        VoiceTranscriptStore store = *restingEnvironment(m_dir->path()).store;
        store.save(VoiceDay {VoiceTranscript::dayKey(now), {started, which}, 0, std::nullopt});
        m_controller->loadTranscript();
        auto p = page();
        QTRY_VERIFY(p->rowWidget(u"started-1"_s));
        QWidget *card = p->rowWidget(u"started-1"_s);
        QCOMPARE(card->objectName(), u"talk-started"_s);
        // The status word stands between the headline and the purpose. It is not part of the saved
        // entry: "WORKING" comes from the session that the service reports.
        QCOMPARE(shownTexts(card), (QStringList {u"Started Release notes in web"_s, u"WORKING"_s, u"To write the release notes for 2.4."_s,
                                                 u"First prompt waiting for the agent: collect the merged changes since 2.3"_s,
                                                 u"Command Center, by voice · "_s + timeOf(started.at)}));
        QCOMPARE(shownTexts(p->rowWidget(u"which-1"_s)), QStringList {u"Asked which session: Which of the two web sessions? · "_s + timeOf(which.at)});

        // The session finishes on its computer: the card says so.
        QJsonObject done = notes;
        done.insert(u"status"_s, u"waiting"_s);
        done.insert(u"waitingFor"_s, u"done"_s);
        // The message carries the whole list of sessions and not just the change, so the one entry
        // is sent complete, with its title, and with the two fields for the finished state
        // replaced or added.
        m_service->push(QJsonObject {{u"type"_s, u"sessions"_s}, {u"sessions"_s, QJsonArray {done}}});
        // The change is followed in two steps, first in the link and then on the card. If the test
        // fails, this tells whether the report did not arrive or the card did not follow it.
        QTRY_COMPARE(m_link->sessions().front().status, SessionStatus::waiting);
        // The row is asked for anew on each try because the page may replace its widget when the
        // session changes. For the same reason the card pointer is fetched again below before it
        // is used.
        QTRY_COMPARE(p->rowWidget(u"started-1"_s)->findChild<ui::Overline *>(u"talk-session-status"_s)->shownText(), u"DONE"_s);
        card = p->rowWidget(u"started-1"_s);
        for (const bool dark : {false, true}) {
            ui::EffectiveAppearance::instance().setChosenScheme(dark ? ui::ColorScheme::dark : ui::ColorScheme::light);
            QTest::qWait(50);
            const QImage shot = picture(p.get());
            saveArtifact(shot, u"command-center-started-standin-"_s + (dark ? u"dark"_s : u"light"_s));
            QVERIFY(inkedPixels(shot, p.get(), card->findChild<ui::Overline *>(u"talk-session-status"_s), P::green.color()) >= 6);
            QVERIFY(inkedPixels(shot, p.get(), card->findChild<QLabel *>(u"talk-headline"_s), P::ink.current()) >= 20);
        }
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 6));
        // Here the click goes through the page to the context's openSession, unlike in
        // startedCard, where a counting host takes it. The whole list is compared, so a second
        // opening would fail the test.
        QCOMPARE(m_opened, QStringList {m_link->id() + u"/qv-release-notes"_s});
    }
};

// Creates the QApplication that these widgets need and runs the private slots as tests. The
// include after it brings in the generated code for the class, which is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCommandCenterRows)
#include "test_command_center_rows.moc"
