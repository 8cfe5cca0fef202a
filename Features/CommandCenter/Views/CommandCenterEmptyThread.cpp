/*
 * Builds the page shown when a thread has no lines: a heading, a note and one chip per suggestion.
 * The chips differ only in wording; a click on any of them hands its suggestion to the one action
 * given by the caller, which decides whether to send it. Sizing is the delicate part: the chip's
 * text asks for its one-line width, the chip never grows beyond that, and wrapping starts only
 * when the page is narrower.
 */
#include "Features/CommandCenter/Views/CommandCenterEmptyThread.h"

#include "Features/Composer/Views/ComposerKit.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Palette.h"
#include "UI/Typography.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quorvel {

using namespace views;
namespace P = ui::Palette;
namespace T = ui::Typography;

namespace {

// A chip's words. A word-wrapped label picks a narrower width of its own and would break even
// a short suggestion over two lines inside a one-line chip; these ask for their one-line width
// and wrap only when the page cannot give it.
class ChipText : public ToneText {
public:
    using ToneText::ToneText;

    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        // Measured as a single line in a practically unlimited rectangle, so the result does not
        // depend on the label's present width or wrapping.
        const int oneLine = fontMetrics().boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, 0), Qt::TextSingleLine, text()).width();
        // A pixel or two over the measured advance keeps rounding from breaking the last word.
        const int w = oneLine + m.left() + m.right() + 2 * margin() + 2;
        // The height is asked for at that same width. Text measured at 200 with no margins gives a
        // width of 202 and the height of the label at 202.
        return {w, heightForWidth(w)};
    }
};

class SuggestionButton : public RoundedFrame {
public:
    SuggestionButton(const CommandCenterTypedWords::Suggestion &s, std::function<void()> use, QWidget *parent)
        : RoundedFrame(22, P::sunken, P::well, parent), m_use(std::move(use))
    {
        setObjectName(QStringLiteral("talk-suggestion"));
        ui::tagComponent(this, QStringLiteral("CommandCenterSuggestionButton"));
        setMinimumHeight(44);
        setCursor(Qt::PointingHandCursor);
        setAccessibleDescription(s.sends ? QStringLiteral("Sends it") : QStringLiteral("Puts it in the field to finish"));
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(14, 10, 14, 10);
        // The ellipsis marks a suggestion that still has to be finished. It is added to the label
        // only; the suggestion passed on keeps its own text.
        auto *t = new ChipText(s.sends ? s.text : s.text + QStringLiteral("…"), P::inkSecondary, T::subheadline.font(), this);
        t->setObjectName(QStringLiteral("talk-suggestion-text"));
        t->setWordWrap(true);
        l->addWidget(t);
        // Maximum stops the chip from stretching past its text but lets it shrink, and Minimum
        // lets it grow taller when the words then wrap.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Minimum);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The click counts on release and only inside the chip, so dragging off before letting go
        // cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_use)
            m_use();
    }

private:
    std::function<void()> m_use;
};

} // namespace

QWidget *makeCommandCenterEmptyThread(const std::vector<CommandCenterTypedWords::Suggestion> &suggestions,
                                      std::function<void(const CommandCenterTypedWords::Suggestion &)> use, QWidget *parent)
{
    auto *empty = new QWidget(parent);
    empty->setObjectName(QStringLiteral("talk-empty"));
    ui::tagComponent(empty, QStringLiteral("CommandCenterEmptyThread"));
    auto *col = new QVBoxLayout(empty);
    col->setContentsMargins(24, 0, 24, 0);
    col->setSpacing(16);
    auto *words = new QVBoxLayout;
    words->setSpacing(8);
    auto *title = new ToneText(QStringLiteral("Say what you want done. I'll send it to the right session."), P::ink, T::title.font(), empty);
    title->setWordWrap(true);
    words->addWidget(title);
    auto *sub = new ToneText(QStringLiteral("It can read, sum up, send to and start sessions. Permissions stay with you."), P::inkMuted,
                             T::footnote.font(), empty);
    sub->setWordWrap(true);
    words->addWidget(sub);
    col->addLayout(words);
    auto *chips = new QVBoxLayout;
    chips->setSpacing(8);
    // Each chip keeps its own copies of the action and the suggestion, since the caller's list may
    // be gone by the time of a click. An empty list leaves just the two texts.
    for (const auto &s : suggestions)
        chips->addWidget(new SuggestionButton(s, [use, s] { use(s); }, empty), 0, Qt::AlignLeft);
    col->addLayout(chips);
    return empty;
}

} // namespace quorvel
