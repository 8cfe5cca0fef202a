/*
 * Keeps a 300 px column in step with one published link: a header with the open and resolved
 * counts, a scrolled list of thread rows, error lines and a bottom strip. Nearly everything runs
 * through refresh, which the watcher calls on a change. It reads the link, filters and orders its
 * threads, hands inputs to rows kept by thread id, then settles the bottom strip and the
 * scrolling. Header clicks go to the context and show up here at a later refresh. A dismissed
 * thread is held in m_dismissed until the timer ends, Undo is clicked or its resolve is refused.
 */
#include "Features/Comments/Views/CommentsColumn.h"

#include "Features/Comments/Model/CommentWords.h"
#include "Features/Comments/Views/CommentMessage.h"
#include "Features/Comments/Views/CommentsKit.h"
#include "Protocol/Observation.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Controls/CapsuleButton.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/ElidedLabel.h"
#include "UI/Controls/MiniSpinner.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quorvel::views {

using namespace commentskit;
namespace P = ui::Palette;
namespace T = ui::Typography;

// One half of the open/resolved switch.
class HeaderSegment : public QAbstractButton {
public:
    HeaderSegment(QString title, QWidget *parent) : QAbstractButton(parent)
    {
        setText(std::move(title));
        setFont(T::captionStrong.font());
        setFixedHeight(20);
        setFocusPolicy(Qt::TabFocus);
    }
    // Colour alone marks the selected half on screen, so the description says it to a screen
    // reader.
    void setSelected(bool selected)
    {
        m_selected = selected;
        setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
        update();
    }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 16, 20}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_selected) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(shape, P::line.current());
        }
        p.setPen(m_selected ? P::ink.current() : P::inkMuted.current());
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_selected = false;
};

namespace {

// The switch's sunken rounded ground.
class SwitchGround : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.fillPath(shape, P::sunken.current());
        p.setPen(QPen(P::lineStrong.current(), 1));
        p.drawPath(shape);
    }
};

// The tool matters just for the open list; a tool other than plan gets the board wording.
QString emptyWords(bool showsResolved, Tool tool)
{
    if (showsResolved)
        return QStringLiteral("Nothing resolved yet.");
    if (tool == Tool::plan)
        return QStringLiteral("No comments yet. Reviewers select words on the share link to comment on them.");
    return QStringLiteral("No comments yet. Reviewers click anything on a board on the share link to comment on it.");
}

} // namespace

CommentsHeader::CommentsHeader(CommentsContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    ui::tagComponent(this, QStringLiteral("CommentsHeader"));
    setFixedHeight(44);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new ThemedLabel(QStringLiteral("Comments"), T::bodyStrong, P::ink, this));
    row->addSpacing(4);
    row->addStretch(1);
    m_switch = new SwitchGround(this);
    m_switch->setFixedHeight(24);
    auto *segments = new QHBoxLayout(m_switch);
    segments->setContentsMargins(2, 2, 2, 2);
    segments->setSpacing(2);
    m_open = new HeaderSegment(QStringLiteral("Open 0"), m_switch);
    m_resolved = new HeaderSegment(QStringLiteral("Resolved 0"), m_switch);
    segments->addWidget(m_open);
    segments->addWidget(m_resolved);
    row->addWidget(m_switch);
    auto *hide = new IconButton(ui::Iconoir::xmark, 20, P::inkMuted, this);
    hide->setToolTip(QStringLiteral("Hide comments"));
    hide->setAccessibleName(QStringLiteral("Hide comments"));
    row->addWidget(hide);
    m_hide = hide;
    // The segments do not select themselves. They write the choice to the context, and set() marks
    // the chosen half at the next refresh; a click on the half already chosen is dropped.
    connect(m_open, &QAbstractButton::clicked, this, [this] {
        if (m_context && m_context->showsResolved(m_token))
            m_context->setShowsResolved(m_token, false);
    });
    connect(m_resolved, &QAbstractButton::clicked, this, [this] {
        if (m_context && !m_context->showsResolved(m_token))
            m_context->setShowsResolved(m_token, true);
    });
    connect(m_hide, &QAbstractButton::clicked, this, [this] {
        if (m_context)
            m_context->hideColumn(m_token);
    });
    ui::Hairline::overEdge(this, Qt::BottomEdge);
}

void CommentsHeader::set(const QString &token, qint64 open, qint64 resolved, bool showsResolved)
{
    // The click handlers made in the constructor read this at click time, so one header serves
    // whatever link the column shows next.
    m_token = token;
    m_open->setText(QStringLiteral("Open ") + QString::number(open));
    m_resolved->setText(QStringLiteral("Resolved ") + QString::number(resolved));
    m_open->setSelected(!showsResolved);
    m_resolved->setSelected(showsResolved);
    m_open->updateGeometry();
    m_resolved->updateGeometry();
}

void CommentsHeader::paintEvent(QPaintEvent *) {}

QAbstractButton *CommentsHeader::openSegment() const { return m_open; }
QAbstractButton *CommentsHeader::resolvedSegment() const { return m_resolved; }

CommentsColumn::CommentsColumn(CommentsContext *context, QString group, ToolTab tab, std::optional<QString> planText,
                               QWidget *parent)
    : QWidget(parent), m_context(context), m_group(std::move(group)), m_tab(std::move(tab)), m_planText(std::move(planText))
{
    ui::tagComponent(this, QStringLiteral("CommentsColumn"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto *column = new QVBoxLayout(this);
    // The leading rule is painted; the content starts after it.
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);
    m_header = new CommentsHeader(context, this);
    column->addWidget(m_header);

    m_scroll = new QScrollArea(this);
    m_scroll->setAccessibleName(QStringLiteral("Comments"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list = new QWidget(m_scroll);
    m_list->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);
    auto *spinnerBox = new QWidget(m_list);
    auto *spinnerRow = new QHBoxLayout(spinnerBox);
    spinnerRow->setContentsMargins(24, 24, 24, 24);
    spinnerRow->addWidget(new ui::MiniSpinner(16, 2, spinnerBox), 0, Qt::AlignCenter);
    m_spinner = spinnerBox;
    m_empty = new ThemedLabel({}, T::caption, P::inkMuted, m_list);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(24, 24, 24, 24);
    m_listLayout->addWidget(m_spinner);
    m_listLayout->addWidget(m_empty);
    // Spinner, empty words, then the stretch: refresh puts the rows in after the empty words, so
    // the stretch stays last and holds the rows to the top.
    m_listLayout->addStretch(1);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    m_error = new ThemedLabel({}, T::caption, P::gold, this);
    m_error->setWordWrap(true);
    m_error->setContentsMargins(12, 6, 12, 6);
    ui::Hairline::overEdge(m_error, Qt::TopEdge);
    column->addWidget(m_error);

    // Where a failed resolve, reopen or hand-over of this column's own says why.
    m_problem = new ThemedLabel({}, T::caption, P::red, this);
    m_problem->setObjectName(QStringLiteral("commentProblem"));
    m_problem->setWordWrap(true);
    m_problem->setContentsMargins(12, 6, 12, 6);
    ui::Hairline::overEdge(m_problem, Qt::TopEdge);
    column->addWidget(m_problem);

    m_sendAllBox = new QWidget(this);
    auto *sendRow = new QHBoxLayout(m_sendAllBox);
    sendRow->setContentsMargins(12, 12, 12, 12);
    m_sendAll = new ui::CapsuleButton(QStringLiteral("Send All 0 to Chat"), {ui::CapsuleButtonStyle::Kind::secondary, true}, m_sendAllBox);
    sendRow->addWidget(m_sendAll);
    ui::Hairline::overEdge(m_sendAllBox, Qt::TopEdge);
    column->addWidget(m_sendAllBox);
    // Sends the threads as last shown, filtered and in display order, not the link's whole list.
    connect(m_sendAll, &QAbstractButton::clicked, this, [this] {
        if (m_context)
            m_context->sendToChat(m_ordered, m_tab, m_group);
    });

    m_dismissTimer.setSingleShot(true);
    // Ends the hold: with m_dismissed cleared, refresh takes the Undo line away and gives the
    // strip back to Send All.
    connect(&m_dismissTimer, &QTimer::timeout, this, [this] {
        m_dismissed.reset();
        refresh();
    });

    // Watched here as well as in refresh, which renews its watches when the comments object
    // changes. A column that starts unpublished sees no such change, yet must hear from the
    // context when its tab is published.
    m_watcher = new Watcher([this] { refresh(); }, this);
    if (context) {
        m_watcher->watch(context, &CommentsContext::changed);
        // The thread did not resolve: its "Resolved for everyone" line would say what is not so.
        connect(context, &CommentsContext::resolveRefused, this, [this](const QString &token, const QString &thread) {
            // If A was dismissed and then B, a refusal of A leaves B's line and timer alone.
            if (m_token != token || m_dismissed != thread)
                return;
            m_dismissed.reset();
            m_dismissTimer.stop();
            refresh();
        });
    }
    m_watcher->watch(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged);
    setFixedWidth(300);
    // Last, as refresh writes to the widgets made above; for an unpublished tab it brings the
    // width straight down to 0.
    refresh();
}

CommentsColumn::~CommentsColumn() = default;

QSize CommentsColumn::sizeHint() const { return m_token ? QSize(300, 400) : QSize(0, 0); }

void CommentsColumn::setPlanText(std::optional<QString> text)
{
    if (text == m_planText)
        return;
    m_planText = std::move(text);
    refresh();
}

// Goes by m_order because m_rows is a map sorted by id, not by place on screen.
std::vector<CommentThreadRow *> CommentsColumn::rows() const
{
    std::vector<CommentThreadRow *> out;
    for (const QString &id : m_order)
        if (auto it = m_rows.find(id); it != m_rows.end() && it->second)
            out.push_back(it->second);
    return out;
}

CommentThreadRow *CommentsColumn::row(const QString &threadId) const
{
    auto it = m_rows.find(threadId);
    return it == m_rows.end() ? nullptr : it->second.data();
}

// isHidden asks about the widget's own flag, so these answers hold even when the column is not on
// screen, where isVisible would be false.
bool CommentsColumn::showsSpinner() const { return !m_spinner->isHidden(); }
QString CommentsColumn::emptyText() const { return m_empty->isHidden() ? QString() : m_empty->text(); }
std::optional<QString> CommentsColumn::errorText() const
{
    return m_error->isHidden() ? std::nullopt : std::optional<QString>(m_error->text());
}
std::optional<QString> CommentsColumn::problemText() const
{
    return m_problem->isHidden() ? std::nullopt : std::optional<QString>(m_problem->text());
}
QAbstractButton *CommentsColumn::sendAllButton() const { return m_sendAllBox->isHidden() ? nullptr : m_sendAll; }

// May run from inside a signal of a row or of the Undo line, so widgets that go away here are
// deleted later, not at once.
void CommentsColumn::refresh()
{
    m_link = m_context ? m_context->publishedLink(m_tab, m_group) : std::nullopt;
    if (!m_link) {
        // Unpublished: nothing drawn, no width taken.
        m_token.reset();
        setFixedWidth(0);
        for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
            w->hide();
        return;
    }
    // Comes back after an unpublished spell. The header and scroll area are shown here; the error,
    // problem and bottom parts follow their own conditions below.
    if (width() == 0 || !m_header->isVisibleTo(this)) {
        setFixedWidth(300);
        m_header->show();
        m_scroll->show();
    }
    const CommentsLink &link = *m_link;
    const QString token = link.published.token;
    if (m_token != token) {
        m_token = token;
        // A new link starts afresh: its open thread is taken as found, without a scroll.
        m_seenActive = false;
    }
    MacComments *comments = link.comments;
    if (comments != m_watched) {
        m_watched = comments;
        m_watcher->stop();
        if (m_context)
            m_watcher->watch(m_context.data(), &CommentsContext::changed);
        m_watcher->watch(&ui::EffectiveAppearance::instance(), &ui::EffectiveAppearance::schemeChanged);
        if (comments) {
            m_watcher->watch(comments, &MacComments::threadsChanged);
            m_watcher->watch(comments, &MacComments::errorsChanged);
        }
        // The new object has not been asked to follow yet, even if the token is the same.
        m_followed.reset();
    }
    // Follow the link while the column is on screen; the client decides whether to ask.
    if (comments && m_followed != token) {
        m_followed = token;
        comments->follow(token);
    }

    // Three states follow from this pointer: null shows the spinner, an empty half shows the empty
    // words, and otherwise there are rows.
    const std::vector<CommentThread> *threads = nullptr;
    if (comments)
        if (auto it = comments->threads().find(token); it != comments->threads().end())
            threads = &it->second;
    const bool showsResolved = m_context->showsResolved(token);
    std::vector<CommentThread> shown;
    qint64 open = 0;
    qint64 resolved = 0;
    // The counts cover both halves, while shown takes one. With 3 open and 2 resolved and the
    // resolved half chosen, the header reads Open 3 and Resolved 2, and shown has 2.
    if (threads)
        for (const CommentThread &t : *threads) {
            (t.resolved ? resolved : open) += 1;
            if (t.resolved == showsResolved)
                shown.push_back(t);
        }
    m_ordered = CommentWords::ordered(shown, m_planText);
    m_header->set(token, open, resolved, showsResolved);

    m_spinner->setVisible(!threads);
    m_empty->setVisible(threads && shown.empty());
    if (threads && shown.empty())
        m_empty->setText(emptyWords(showsResolved, m_tab.tool));

    // Rows, kept by thread id.
    const std::optional<QString> active = m_context->activeThread(token);
    // Stays empty without a session. A missing or empty title falls back to the session's name.
    std::optional<QString> chatTarget;
    const std::optional<Session> session = m_context->chatSession(m_tab, m_group);
    if (session)
        chatTarget = session->title && !session->title->isEmpty() ? *session->title : session->name;
    std::vector<QString> order;
    order.reserve(m_ordered.size());
    std::map<QString, QPointer<CommentThreadRow>> kept;
    for (const CommentThread &t : m_ordered) {
        // A repeated id is skipped: one row cannot stand in two places, and the first in order
        // wins.
        if (kept.count(t.id))
            continue;
        QPointer<CommentThreadRow> row;
        // A row is reused while it lives, because it holds a half-typed reply and its sending
        // state; a new one would lose them.
        if (auto it = m_rows.find(t.id); it != m_rows.end() && it->second)
            row = it->second;
        else {
            row = new CommentThreadRow(m_context, m_list);
            connect(row, &CommentThreadRow::dismissed, this, [this](const QString &id) { dismiss(id); });
        }
        ThreadRowInputs in;
        in.thread = t;
        in.place = CommentWords::place(t);
        in.isOutdated = CommentWords::isOutdated(t, m_planText);
        in.isOpen = active && *active == t.id;
        in.token = token;
        in.link = link.link;
        in.comments = comments;
        in.group = m_group;
        in.tab = m_tab;
        in.chatTarget = chatTarget;
        row->setInputs(in);
        kept[t.id] = row;
        order.push_back(t.id);
    }
    for (auto &[id, row] : m_rows)
        if (row && !kept.count(id))
            row->deleteLater();
    m_rows = std::move(kept);
    // A thread new to the list changes the order and so gets its row placed. An unchanged order
    // leaves the layout alone.
    if (order != m_order) {
        for (const QString &id : order)
            m_listLayout->removeWidget(m_rows[id]);
        // The spinner is at 0 and the empty words at 1, so the first row goes in at 2. Taking the
        // rows out first lets them go back in as one run in the new order.
        int at = m_listLayout->indexOf(m_empty) + 1;
        for (const QString &id : order) {
            m_listLayout->insertWidget(at++, m_rows[id]);
            m_rows[id]->show();
        }
        m_order = std::move(order);
    }

    // The error the service reported for the link.
    std::optional<QString> error;
    if (comments)
        if (auto it = comments->errors().find(token); it != comments->errors().end())
            error = it->second;
    m_error->setVisible(error.has_value());
    if (error)
        m_error->setText(ui::displayCut(*error, Qt::ElideRight, ui::wrappedDisplayLimit));
    const std::optional<QString> problem = m_context->commentProblem();
    m_problem->setVisible(problem.has_value());
    if (problem)
        m_problem->setText(ui::displayCut(*problem, Qt::ElideRight, ui::wrappedDisplayLimit));

    // Needs the open half and at least two threads: 3 open give "Send All 3 to Chat", while 1 open
    // or the resolved half hides the button. Without a session it is shown but disabled.
    placeBottom(!showsResolved && shown.size() >= 2, qint64(shown.size()), session.has_value());

    // Scroll when the open thread changes, not when the column first shows it.
    if (m_seenActive && active != m_active && active)
        scrollTo(*active);
    // Noted after the comparison above. Closing a thread leaves active empty, which moves nothing.
    m_seenActive = true;
    m_active = active;
}

// The bottom strip has one occupant: while a thread is held as dismissed the Undo line stands in
// for Send All, whose text and enabled state are not touched until the line goes.
void CommentsColumn::placeBottom(bool showSendAll, qint64 shownCount, bool canChat)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (m_dismissed) {
        if (!m_dismissedLine) {
            m_dismissedLine = new DismissedLine(this);
            connect(m_dismissedLine, &DismissedLine::undoAsked, this, [this] { undo(); });
            column->addWidget(m_dismissedLine);
        }
        m_dismissedLine->show();
        m_sendAllBox->hide();
        return;
    }
    if (m_dismissedLine) {
        column->removeWidget(m_dismissedLine);
        m_dismissedLine->hide();
        m_dismissedLine->deleteLater();
        // Cleared at once, though the line itself is deleted later, so that the next dismissal
        // makes a new one.
        m_dismissedLine = nullptr;
    }
    m_sendAllBox->setVisible(showSendAll);
    m_sendAll->setText(QStringLiteral("Send All ") + QString::number(shownCount) + QStringLiteral(" to Chat"));
    m_sendAll->setEnabled(canChat);
}

// Shows the line and starts the hold, but asks for no resolve itself. If the context is gone, the
// default hold of 5000 ms applies.
void CommentsColumn::dismiss(const QString &threadId)
{
    m_dismissed = threadId;
    // A later dismissal restarts the hold, so its line stays the full time.
    m_dismissTimer.start((m_context ? m_context->times() : CommentTimes {}).dismissHold);
    refresh();
}

void CommentsColumn::undo()
{
    // Copied because the next line clears it. The refresh takes the Undo line away first and may
    // find the link gone, so the checks come after it and the reopen last.
    const std::optional<QString> id = m_dismissed;
    m_dismissed.reset();
    m_dismissTimer.stop();
    refresh();
    if (!id || !m_link || !m_token)
        return;
    commentskit::reopen(m_context, m_link->comments, *m_token, *id);
}

void CommentsColumn::scrollTo(const QString &threadId)
{
    // The open thread may have no row, for example when it belongs to the half not shown.
    if (!row(threadId))
        return;
    // A turn later: the rows just rebuilt have their new heights by then.
    QMetaObject::invokeMethod(this, [this, threadId] {
        // Looked up again, since the row may be gone a turn later.
        QPointer<CommentThreadRow> target = row(threadId);
        if (!target)
            return;
        // Settles pending layout work, as y() could otherwise give the old place.
        m_list->layout()->activate();
        QScrollBar *bar = m_scroll->verticalScrollBar();
        const int to = target->y();
        m_scrollTarget = to;
        // Stops a scroll still running, so that two animations do not pull the bar to different
        // rows.
        if (m_scrollAnimation)
            m_scrollAnimation->stop();
        if (ui::EffectiveAppearance::reducesMotion() || !isVisible()) {
            // The bar clamps to its range, so for a row near the end the list stops at its bottom
            // and the row sits lower than the top edge.
            bar->setValue(to);
            return;
        }
        auto *animation = new QVariantAnimation(this);
        animation->setStartValue(bar->value());
        animation->setEndValue(to);
        animation->setDuration(250);
        // Close to a spring of 0.25 s response and 0.85 damping: a quick ease out.
        animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(animation, &QVariantAnimation::valueChanged, bar, [bar](const QVariant &v) { bar->setValue(v.toInt()); });
        // Lands on the row where it is by then.
        connect(animation, &QVariantAnimation::finished, this, [this, bar, target] {
            if (target) {
                m_scrollTarget = target->y();
                bar->setValue(target->y());
            }
        });
        m_scrollAnimation = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }, Qt::QueuedConnection);
}

void CommentsColumn::paintEvent(QPaintEvent *)
{
    if (!m_token)
        return;
    QPainter p(this);
    // The surface covers the whole widget and the 1 px rule goes over it, in the strip that the
    // layout's left margin of 1 keeps free.
    p.fillRect(rect(), P::surface.current());
    p.fillRect(QRect(0, 0, 1, height()), P::well.current());
}

} // namespace quorvel::views
