/*
 * Sets up typed Command Center samples that can be used as well as looked at. Each composer is
 * bound to one string of a shared Texts, so what is typed goes back into it and is there again
 * when the sample's view is rebuilt. The composers send through the one demo thread, answered by a
 * demo responder, while the last sample is built apart from it, out of rows made from canned
 * entries and a row host that ignores clicks.
 */
#include "Features/Gallery/Views/GalleryTypedCommandCenter.h"

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Features/CommandCenter/Model/CommandCenterPageWords.h"
#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/CommandCenter/Views/CommandCenterEmptyThread.h"
#include "Features/CommandCenter/Views/CommandCenterRows.h"
#include "Features/CommandCenter/Views/CommandCenterTypedComposer.h"
#include "Features/Composer/Views/PaneComposer.h"
#include "Features/Pairing/Model/ComputerTile.h"
#include "Features/CommandCenter/Model/VoiceTranscriptRows.h"
#include "LinkClients/DemoData.h"
#include "LinkClients/DemoResponder.h"
#include "UI/Controls/RoundedFill.h"
#include "UI/Palette.h"

#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace quorvel {

namespace {

// The width of the first and last samples' box; a narrower grid column narrows it, since a
// cell never grows past its column.
constexpr int kBoxWidth = 560;

// The box every sample of the section is drawn in.
class SampleBox : public QWidget {
public:
    explicit SampleBox(QWidget *parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *) override { ui::paintRounded(this, 12, ui::Palette::background.current(), ui::Palette::well.current()); }
};

// One string per composer sample, so typing in one leaves the others alone. The draft starts
// empty; the other two start from the long texts.
struct Texts {
    QString draft;
    QString tenLines = galleryTenLines();
    QString pastTen = galleryPastTen();
};

// Counts from 1 and puts line breaks only between the lines, so `count` is exactly the number of
// lines in the field: 10 gives nine breaks, and a trailing one would add an eleventh, empty line.
// A count of 0 gives an empty string.
QString numberedLines(int count, const QString &rest)
{
    QStringList lines;
    for (int n = 1; n <= count; ++n)
        lines << u"Line "_s + QString::number(n) + rest;
    return lines.join(u'\n');
}

// A composer on the demo thread whose text is kept in `text`, which outlives the view.
// The rows' page in a sample: its cards and choices take clicks that go nowhere, and it knows
// no computer, so no highlights reel shows.
class SampleRowHost final : public QObject, public CommandCenterRowHost {
public:
    explicit SampleRowHost(QObject *parent) : QObject(parent) {}
    void openSpokenSession(const std::optional<QString> &, const std::optional<QString> &) override {}
    std::optional<Session> typedSession(const SessionRoute &) const override { return std::nullopt; }
    void openTypedSession(const SessionRoute &) override {}
    void choose(const QString &) override {}
    void openHighlights(const CommandCenterLine &, const std::optional<QString> &) override {}
    MacLink *link(const QString &) const override { return nullptr; }
};

// `text` is a pointer to a member and picks which string of `texts` this composer starts from and
// writes to, as in &Texts::tenLines.
CommandCenterTypedComposer *composer(std::shared_ptr<Texts> texts, QString Texts::*text, QWidget *parent)
{
    auto *view = new CommandCenterTypedComposer(galleryDemoThread(), nullptr, true, parent);
    view->setKeyHint(CommandCenterPageWords::keyHint(false, ComputerWord {}));
    // Straight into the field: the composer's own setter would take the focus.
    view->field()->setPlainText((*texts).*text);
    // Connected after the field is filled, so the starting text is not written back to where it
    // came from. The callback holds a share of `texts`, which keeps the string alive while the
    // view can still report a change, and the connection ends with the view.
    QObject::connect(view, &CommandCenterTypedComposer::textChanged, view, [texts, text](const QString &now) { (*texts).*text = now; });
    return view;
}

// `h` is the margin at the left and right, `v` the one at the top and bottom. The layout belongs
// to the box, and the caller only fills it.
QVBoxLayout *boxLayout(SampleBox *box, int h, int v, int spacing)
{
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(h, v, h, v);
    column->setSpacing(spacing);
    return column;
}

// Shows typed and spoken lines in one column: the demo entries become typed lines, one spoken
// entry is made here, and VoiceTranscriptRows::rows puts the two together into the rows drawn.
QWidget *thread(const QDateTime &now, QWidget *into)
{
    auto *box = new SampleBox(into);
    box->setMaximumWidth(kBoxWidth);
    QVBoxLayout *column = boxLayout(box, 24, 24, 16);
    const std::vector<CommandCenterLine> typed =
        CommandCenterLines::lines(DemoCanvas::commandCenterThread(now), std::vector<CommandCenterSays::Say> {}, u"demo"_s);
    // Spoken 25 minutes before `now` (1500 seconds), so its time moves along with the demo
    // thread's, which is built from the same `now`.
    VoiceEntry said;
    said.id = u"gallery-said"_s;
    said.kind = VoiceEntry::Kind::you;
    said.at = now.addSecs(-1500);
    said.text = u"How is the website one doing?"_s;
    CommandCenterRowInputs inputs;
    inputs.said = true;
    // Owned by the box, as the rows are, so the host is not deleted before the sample that uses
    // it.
    inputs.host = new SampleRowHost(box);
    for (const VoiceTranscriptRows::Row &row : VoiceTranscriptRows::rows({said}, typed, now))
        column->addWidget(makeCommandCenterRow(row, inputs, box));
    // Under the thread whatever the demo thread's busy state.
    column->addWidget(makeCommandCenterThinkingRow(box));
    return box;
}

} // namespace

QString galleryTenLines()
{
    return numberedLines(10, u" of a long brief, typed with Shift-Return."_s);
}

QString galleryPastTen()
{
    return numberedLines(14, u": past ten the field stays ten rows tall and scrolls."_s);
}

// Built by the first call and returned by every later one. It has no parent and is never deleted,
// so composers may come and go without leaving one another with a dead thread; a caller must not
// delete it.
MacCommandCenterThread *galleryDemoThread()
{
    // An empty thread of the sample computer, which answers what is typed there.
    static MacCommandCenterThread *const thread = [] {
        auto *made = new MacCommandCenterThread;
        PairedDaemon computer;
        computer.id = u"demo"_s;
        computer.name = u"Demo Mac"_s;
        auto *sample = new DemoResponder(computer, LinkClock::system(), made);
        // Set before the responder serves the thread, so the thread starts with no entries from
        // its first answer on.
        sample->setTypedThread(std::vector<CommandCenterEntry> {});
        sample->serve(*made);
        return made;
    }();
    return thread;
}

ComponentSection *makeGalleryTypedCommandCenter(const QDateTime &now, QWidget *parent)
{
    auto *section = new ComponentSection(
        u"Typed Command Center"_s,
        u"CommandCenterEmptyThread, CommandCenterTypedRow, CommandCenterThinkingRow, CommandCenterTypedComposer: Command Center typed, "
        u"answered by the agent on the computer; no voice key needed."_s,
        parent);
    section->setObjectName(u"talk"_s);
    // The three texts live as long as the section, across the samples' views.
    auto texts = std::make_shared<Texts>();
    section->addSample(u"Empty, no voice key"_s, std::nullopt, [texts](QWidget *into) -> QWidget * {
        auto *box = new SampleBox(into);
        box->setMaximumWidth(kBoxWidth);
        QVBoxLayout *column = boxLayout(box, 0, 16, 16);
        // The box has no side margins here, so the suggestions reach its edges. Picking one does
        // nothing in the sample.
        column->addWidget(makeCommandCenterEmptyThread(CommandCenterTypedWords::suggestions(u"quorvel-website"_s),
                                                       [](const CommandCenterTypedWords::Suggestion &) {}, box));
        // Gives the composer alone the 24 points at each side that the box leaves out.
        auto *inset = new QVBoxLayout;
        inset->setContentsMargins(24, 0, 24, 0);
        inset->addWidget(composer(texts, &Texts::draft, box));
        column->addLayout(inset);
        return box;
    });
    section->addSample(u"At ten lines: the cap, Send still at the foot"_s, std::nullopt, [texts](QWidget *into) -> QWidget * {
        auto *box = new SampleBox(into);
        // No maximum width is set here, unlike in the first and last samples, so this box takes
        // the width its cell gets.
        boxLayout(box, 24, 24, 0)->addWidget(composer(texts, &Texts::tenLines, box));
        return box;
    });
    section->addSample(u"Past ten lines: stays ten rows tall, the words scroll inside"_s, std::nullopt, [texts](QWidget *into) -> QWidget * {
        auto *box = new SampleBox(into);
        boxLayout(box, 24, 24, 0)->addWidget(composer(texts, &Texts::pastTen, box));
        return box;
    });
    // `now` is captured by value, so a view built again later shows the same times.
    section->addSample(u"The thread, with the feed of every session (working, needs you, finished)"_s, std::nullopt,
                       [now](QWidget *into) { return thread(now, into); });
    return section;
}

} // namespace quorvel
