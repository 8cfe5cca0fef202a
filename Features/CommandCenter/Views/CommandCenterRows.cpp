#include "Features/CommandCenter/Views/CommandCenterRows.h"

#include "Features/CommandCenter/Views/CommandCenterChoiceButton.h"
#include "Features/Highlights/Views/HighlightBlocks.h"
#include "Link/MacLink.h"

#include "Features/CommandCenter/Model/CommandCenterLines.h"
#include "Features/CommandCenter/Model/CommandCenterPageWords.h"
#include "Features/Composer/Views/ComposerKit.h"
#include "Features/Session/Views/Pane/FeedCards.h"
#include "Protocol/PairingRecords.h"
#include "UI/Captions.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/Dots.h"
#include "UI/Typography.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHash>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace quorvel {

using namespace views;
namespace P = ui::Palette;
namespace T = ui::Typography;

QString CommandCenterSessionStatus::word(const Session &session)
{
    if (const auto word = session.statusWord())
        return *word;
    return session.needsAnswer() ? QStringLiteral("Needs you") : QStringLiteral("Done");
}

ui::ThemedColor CommandCenterSessionStatus::color(const Session &session)
{
    // The pane's status card colours a session by the same rule.
    return PaneStatusCard::statusColor(session);
}

namespace {

QString timeText(const QDateTime &at)
{
    return PausedPairing::shortTimeText(at, QTimeZone::systemTimeZone(), QLocale());
}

ToneText *text(const QString &words, ui::ThemedColor color, const ui::FontSpec &font, QWidget *parent)
{
    auto *t = new ToneText(words, color, font.font(), parent);
    t->setWordWrap(true);
    t->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return t;
}

QVBoxLayout *column(QWidget *w, int spacing)
{
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

// A card that takes the click on its whole rectangle; without an action it takes none.
class CardButton : public RoundedFrame {
public:
    CardButton(std::function<void()> action, QWidget *parent)
        : RoundedFrame(12, P::background, P::lineStrong, parent), m_action(std::move(action))
    {
        setMinimumHeight(56);
        if (m_action)
            setCursor(Qt::PointingHandCursor);
        setAccessibleDescription(QStringLiteral("Opens the session"));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (m_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_action();
    }

private:
    std::function<void()> m_action;
};

QWidget *receiptCard(const QString &id, const QString &headline, ui::ThemedColor headColor, const QString &detail,
                     const std::optional<QString> &caption, const std::optional<Session> &session, std::function<void()> open,
                     QWidget *parent)
{
    auto *card = new CardButton(std::move(open), parent);
    card->setObjectName(id);
    auto *col = column(card, 2);
    col->setContentsMargins(12, 10, 12, 10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(text(headline, headColor, T::captionStrong, card), 1);
    if (session)
        head->addWidget(new ui::Overline(CommandCenterSessionStatus::word(*session), CommandCenterSessionStatus::color(*session), card));
    col->addLayout(head);
    if (!detail.isEmpty())
        col->addWidget(text(detail, P::inkSecondary, T::footnote, card));
    if (caption)
        col->addWidget(text(*caption, P::inkMuted, T::caption, card));
    return card;
}

QWidget *dotRow(const QString &id, ui::ThemedColor dot, const QString &words, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(id);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(new ui::Dot(dot, 8), 0, Qt::AlignVCenter);
    l->addWidget(text(words, P::inkSecondary, T::caption, row), 1);
    return row;
}

QWidget *youBubble(const QString &id, const QString &words, const QString &caption, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(id);
    auto *col = column(row, 4);
    auto *line = new QHBoxLayout;
    line->setContentsMargins(48, 0, 0, 0);
    line->addStretch(1);
    auto *bubble = new RoundedFrame(16, P::sunken, P::well, row);
    auto *b = column(bubble, 0);
    b->setContentsMargins(12, 10, 12, 10);
    b->addWidget(text(words, P::ink, T::subheadline, bubble));
    line->addWidget(bubble);
    col->addLayout(line);
    col->addWidget(text(caption, P::inkMuted, T::caption, row), 0, Qt::AlignRight);
    return row;
}

QWidget *captioned(const QString &id, const QString &caption, QWidget *body, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(id);
    auto *col = column(row, 6);
    col->addWidget(new ui::Overline(caption, P::inkMuted, row));
    body->setParent(row);
    col->addWidget(body);
    return row;
}

// The heard part in ink, the rest dimmed.
QWidget *heardText(const QString &words, double share, QWidget *parent)
{
    const auto [heard, rest] = CommandCenterTypedWords::splitHeard(words, share);
    auto *t = new ToneText(QString(), P::ink, T::body.font(), parent);
    t->setTextFormat(Qt::RichText);
    t->setWordWrap(true);
    const QColor dim = ui::ThemedColor(P::inkFaint).current();
    t->setText(heard.toHtmlEscaped() + QStringLiteral("<span style=\"color:%1\">").arg(dim.name()) + rest.toHtmlEscaped()
               + QStringLiteral("</span>"));
    t->setObjectName(QStringLiteral("talk-it-text"));
    ui::tagComponent(t, QStringLiteral("CommandCenterSpokenText"));
    return t;
}

QWidget *spokenRow(const VoiceEntry &e, const CommandCenterRowInputs &in, QWidget *parent)
{
    using K = VoiceEntry::Kind;
    const QString time = timeText(e.at);
    switch (e.kind) {
    case K::you: {
        auto *body = text(e.text.isEmpty() ? QStringLiteral("…") : e.text, P::ink, T::body, nullptr);
        return captioned(QStringLiteral("talk-you"), in.said ? QStringLiteral("You · Said · ") + time : QStringLiteral("You · ") + time,
                         body, parent);
    }
    case K::it:
        return captioned(QStringLiteral("talk-it"), QStringLiteral("Quorvel · ") + time, heardText(e.text, in.share, nullptr), parent);
    case K::receipt: {
        QWidget *card = receiptCard(QStringLiteral("talk-receipt"), CommandCenterPageWords::receiptHeadline(e),
                                    e.delivery == VoiceEntry::Delivery::failed ? ui::ThemedColor(P::gold) : ui::ThemedColor(P::ink),
                                    e.text, std::nullopt, in.session, (e.macId && e.sessionId) ? in.open : std::function<void()>(), parent);
        if (e.attachments)
            for (const VoiceEntry::Attachment &a : *e.attachments)
                card->layout()->addWidget(text(a.name + QStringLiteral(" · ") + a.detail(), P::inkSecondary, T::caption, card));
        return card;
    }
    case K::needsYou:
    case K::finished:
        return dotRow(QStringLiteral("talk-event"), e.kind == K::needsYou ? ui::ThemedColor(P::gold) : ui::ThemedColor(P::green),
                      e.title.value_or(QStringLiteral("A session")) + (e.kind == K::needsYou ? QStringLiteral(" needs you") : QStringLiteral(" is done"))
                          + QStringLiteral(" · ") + time,
                      parent);
    case K::started:
        return receiptCard(QStringLiteral("talk-started"), QStringLiteral("Started ") + e.title.value_or(QStringLiteral("a session")),
                           P::ink, e.text, std::nullopt, in.session, (e.macId && e.sessionId) ? in.open : std::function<void()>(), parent);
    case K::askedWhich:
    case K::listening:
        return captioned(QStringLiteral("talk-note"), QStringLiteral("Quorvel · ") + time, text(e.text, P::inkSecondary, T::footnote, nullptr),
                         parent);
    }
    return new QWidget(parent);
}

// A session's status news: the headline and detail open the session; a finished line's
// highlights reel opens the viewer.
QWidget *typedEventRow(const CommandCenterLine &line, const CommandCenterRowInputs &in, const std::optional<Session> &session,
                       const std::function<void()> &open, QWidget *parent)
{
    const QString &kind = line.kind;
    const bool needsYou = session && session->needsAnswer();
    const ui::ThemedColor dot = kind == u"needsYou" ? ui::ThemedColor(P::gold) : kind == u"working" ? ui::ThemedColor(P::blue) : ui::ThemedColor(P::green);
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("talk-typed-event-row"));
    row->setMinimumHeight(44);
    auto *h = new QHBoxLayout(row);
    h->setSpacing(8);
    h->addWidget(new ui::Dot(dot, 8, false, row), 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    h->addLayout(col, 1);

    // A card without fill or edge: the plain button of the headline and detail.
    auto *button = new CardButton(open, row);
    button->setObjectName(QStringLiteral("talk-typed-event"));
    button->setFill(QColor(Qt::transparent));
    button->setOutline(QColor(Qt::transparent));
    button->setMinimumHeight(0);
    button->setEnabled(bool(open));
    button->setAccessibleName(CommandCenterTypedWords::eventHeadline(kind, line.title));
    auto *b = column(button, 2);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *headline = new ToneText(CommandCenterTypedWords::eventHeadline(kind, line.title), P::inkSecondary, T::caption.font(), button);
    head->addWidget(headline, 1);
    head->addWidget(new ToneText(timeText(line.at), P::inkFaint, T::caption.font(), button));
    b->addLayout(head);
    const QString detail = speakableText(line.text);
    if (!detail.isEmpty()) {
        auto *d = new ToneText(detail, P::inkMuted, T::footnote.font(), button);
        d->setObjectName(QStringLiteral("talk-typed-event-detail"));
        d->setWordWrap(true);
        d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2);
        b->addWidget(d);
    }
    col->addWidget(button);
    h->setContentsMargins(0, detail.isEmpty() ? 0 : 4, 0, detail.isEmpty() ? 0 : 4);

    MacLink *link = in.link ? in.link(line.macId) : nullptr;
    if (kind == u"finished" && line.highlights && CommandCenterLines::showsHighlights(line) && link && in.openHighlights) {
        const HighlightLayout layout(*line.highlights, needsYou, false);
        if (layout.shape != HighlightShape::line) {
            auto *reel = new HighlightsBlock(
                line, layout, link->highlights(),
                [openHighlights = in.openHighlights, line](const std::optional<QString> &tileId) { openHighlights(line, tileId); },
                open ? open : std::function<void()>([] {}), row);
            reel->setObjectName(QStringLiteral("talk-highlights"));
            col->addWidget(reel);
        }
    }
    return row;
}

QWidget *typedRow(const CommandCenterLine &line, const CommandCenterRowInputs &in, QWidget *parent)
{
    const QString time = timeText(line.at);
    const auto route = line.route();
    const std::optional<Session> session = route && in.typedSession ? in.typedSession(*route) : std::nullopt;
    std::function<void()> open;
    if (route && in.openRoute)
        open = [openRoute = in.openRoute, r = *route] { openRoute(r); };
    const QString &kind = line.kind;
    if (kind == u"you")
        return youBubble(QStringLiteral("talk-typed-you"), line.text,
                         line.isPending ? QStringLiteral("Sending…") : QStringLiteral("Typed · ") + time, parent);
    if (kind == u"it")
        return captioned(QStringLiteral("talk-typed-it"), QStringLiteral("Quorvel · ") + time, text(line.text, P::ink, T::body, nullptr), parent);
    if (kind == u"sent" || kind == u"started")
        return receiptCard(kind == u"sent" ? QStringLiteral("talk-typed-sent") : QStringLiteral("talk-typed-started"),
                           (kind == u"sent" ? QStringLiteral("Sent to ") : QStringLiteral("Started ")) + line.title.value_or(QStringLiteral("a session")),
                           P::ink, line.text, QStringLiteral("Typed · ") + time, session, open, parent);
    if (kind == u"which") {
        auto *body = new QWidget;
        auto *col = column(body, 8);
        col->addWidget(text(line.text, P::ink, T::body, body));
        for (const CommandCenterChoice &choice : line.choices) {
            const SessionRoute live {line.macId, choice.session};
            col->addWidget(new CommandCenterChoiceButton(choice, in.typedSession ? in.typedSession(live) : std::nullopt, in.choose, body));
        }
        return captioned(QStringLiteral("talk-which"), QStringLiteral("Quorvel · ") + time, body, parent);
    }
    if (kind == u"working" || kind == u"needsYou" || kind == u"finished")
        return typedEventRow(line, in, session, open, parent);
    return dotRow(QStringLiteral("talk-failed"), P::gold, line.text.isEmpty() ? QStringLiteral("Could not answer that.") : line.text, parent);
}

// Each kind of row carries its own name for the component outline; the rows are told apart by
// their object names.
QWidget *tagged(QWidget *row)
{
    static const QHash<QString, QString> names {
        {QStringLiteral("talk-you"), QStringLiteral("CommandCenterYouRow")},
        {QStringLiteral("talk-it"), QStringLiteral("CommandCenterItRow")},
        {QStringLiteral("talk-receipt"), QStringLiteral("CommandCenterReceiptRow")},
        {QStringLiteral("talk-event"), QStringLiteral("CommandCenterEventRow")},
        {QStringLiteral("talk-started"), QStringLiteral("CommandCenterStartedRow")},
        {QStringLiteral("talk-note"), QStringLiteral("CommandCenterNoteRow")},
        {QStringLiteral("talk-typed-you"), QStringLiteral("CommandCenterTypedYouRow")},
        {QStringLiteral("talk-typed-it"), QStringLiteral("CommandCenterTypedItRow")},
        {QStringLiteral("talk-typed-sent"), QStringLiteral("CommandCenterTypedReceiptRow")},
        {QStringLiteral("talk-typed-started"), QStringLiteral("CommandCenterTypedReceiptRow")},
        {QStringLiteral("talk-typed-event-row"), QStringLiteral("CommandCenterTypedEventRow")},
        {QStringLiteral("talk-which"), QStringLiteral("CommandCenterWhichRow")},
        {QStringLiteral("talk-failed"), QStringLiteral("CommandCenterFailedRow")},
        {QStringLiteral("talk-thinking"), QStringLiteral("CommandCenterThinkingRow")},
    };
    if (const auto it = names.constFind(row->objectName()); it != names.cend())
        ui::tagComponent(row, *it);
    return row;
}

} // namespace

QWidget *makeCommandCenterRow(const VoiceTranscriptRows::Row &row, const CommandCenterRowInputs &inputs, QWidget *parent)
{
    if (const auto *d = row.divider()) {
        auto *divider = new ui::LabelDivider(d->label, std::nullopt, parent);
        divider->setObjectName(QStringLiteral("talk-divider"));
        return divider;
    }
    if (const VoiceEntry *e = row.entry())
        return tagged(spokenRow(*e, inputs, parent));
    return tagged(typedRow(*row.typed(), inputs, parent));
}

QWidget *makeCommandCenterThinkingRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("talk-thinking"));
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(new ui::PulseDot(P::blue, 8, row));
    l->addWidget(new ToneText(QStringLiteral("Thinking…"), P::inkSecondary, T::footnote.font(), row));
    l->addStretch(1);
    return tagged(row);
}

QWidget *makeCommandCenterHeardText(const QString &words, double share, QWidget *parent)
{
    return heardText(words, share, parent);
}

} // namespace quorvel
