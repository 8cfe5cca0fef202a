/*
 * Turns a session's entries into a column of row widgets and keeps them in step as new input
 * arrives. setInput stores the input, has rows build the timeline, matches it to the previous rows
 * by key, hands over the views that can stay, deletes the rest and makes what is new. The column
 * layout stacks the views and caches its measurements until something invalidates it. The feed
 * itself paints the rails between replies, from the geometry the layout gave the rows, and one
 * selection surface over the rows follows the host's selection.
 */
#include "Features/Session/Views/Pane/ActivityFeed.h"
#include "Features/Session/Views/Pane/PaneFill.h"

#include "Features/Changes/Views/PushCard.h"

#include "Features/Composer/Model/SentPrompt.h"
#include "Features/Composer/Views/SentViews.h"
#include "Features/Session/Model/PaneState.h"
#include "Features/Feed/Views/ActivityText.h"
#include "Features/Feed/Views/BackgroundTasksCard.h"
#include "Features/Feed/Views/CodeBlockViews.h"
#include "Features/Feed/Views/FeedCards.h"
#include "Features/Feed/Views/PaneHost.h"
#include "Features/Feed/Views/RoundedCard.h"
#include "Protocol/Durations.h"
#include "Protocol/SessionTexts.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Appearance.h"
#include "UI/Captions.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Selection/SelectableText.h"
#include "UI/Selection/SelectionSurface.h"
#include "UI/Selection/TextSelectionGroup.h"
#include "UI/Typography.h"
#include "UI/Controls/OffscreenReport.h"

#include <QDir>
#include <QHash>
#include <QHBoxLayout>
#include <QLayout>
#include <QRegularExpression>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace quorvel {

using namespace ui;

namespace {

// A sent prompt: a caption with its time, then the attachments and the words parsed out of the
// entry's text. Either part may be missing, and then its widget is not made.
class AskedRow : public QWidget {
public:
    AskedRow(const ActivityEntry &entry, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("AskedRow"));
        tagComponent(this, QStringLiteral("AskedRow"));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 4, 0, 0);
        col->setSpacing(6);
        col->addWidget(new Overline(QStringLiteral("You · ") + PaneActivity::timeText(entry.at), Palette::inkFaint, this));
        const SentPrompt sent = SentPrompt::parse(entry.text);
        if (sent.hasAttachments()) {
            // The paths name files on the session's computer: read here only when that is
            // this one, which the filled pane around the row knows once it is shown.
            QPointer<QWidget> self(this);
            // The question is passed as a function because the row is not yet inside its pane
            // here. A pane that does not know, or a row already gone, counts as not local.
            col->addWidget(new views::SentAttachments(
                sent, [self] { return self && views::paneSessionIsLocal(self).value_or(false); }, this));
        }
        if (!sent.text.isEmpty()) {
            auto *bubble = new RoundedCard(12, Palette::sunken, Palette::well, this);
            bubble->column()->setContentsMargins(12, 10, 12, 10);
            const QString text = sent.text;
            // Builds the words afresh on each call, so the colour is the one current at that
            // moment. The text is captured by value because the connection below keeps this
            // function after the constructor returns; that connection ends with the piece.
            const auto words = [text] {
                return SelectableText {plainPiece(text, Palette::inkSecondary.current(), fontForPostScriptName(QStringLiteral("IBMPlexSans"), 12)), true};
            };
            SelectablePieceView *piece = words().make(bubble);
            bubble->column()->addWidget(piece);
            col->addWidget(bubble);
            // The words carry their colour: they are set again in the other appearance.
            connect(&EffectiveAppearance::instance(), &EffectiveAppearance::schemeChanged, piece,
                    [piece, words] { words().update(piece); });
        }
    }
};

// The marker of a finished reply, with the rail down to the next one.
class PastRail : public QWidget {
public:
    explicit PastRail(QWidget *parent) : QWidget(parent) { setFixedWidth(18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF marker(0, 0, 18, 18);
        p.setBrush(Palette::line.current());
        p.setPen(QPen(Palette::lineBold.current(), 1));
        // The 1-point pen is centred on its path, so the circle is drawn from 0.5 to 17.5 to keep
        // the whole stroke inside the 18-point marker.
        p.drawEllipse(marker.adjusted(0.5, 0.5, -0.5, -0.5));
        icons::paint(p, Iconoir::check, marker.adjusted(4, 4, -4, -4), Palette::inkMuted.current(), 2.0);
    }
};

// A finished reply: its marker on the left, and the text above the time it took on the right. The
// line down to the next marker is not drawn here but in PaneActivity::paintEvent.
class PastRow : public QWidget {
public:
    PastRow(const ActivityEntry &entry, double took, bool isLast, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("PastRow"));
        tagComponent(this, QStringLiteral("PastRow"));
        auto *row = new QHBoxLayout(this);
        // The rail runs on through the 16-point gap to the next reply's marker.
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new PastRail(this));
        // Only a record on the widget: the feed paints by the isLast of its own Row, and setInput
        // keeps the two in step.
        setProperty("railContinues", !isLast);
        auto *col = new QVBoxLayout;
        col->setSpacing(2);
        col->addWidget(new ActivityText(entry.text, Palette::inkSecondary, 12, false, this));
        auto *took_ = new PaneLabel(elapsedText(took), Typography::caption, Palette::inkFaint, this);
        took_->setObjectName(QStringLiteral("took"));
        col->addWidget(took_);
        // The stretch gives the text all the width that the fixed 18-point rail and the 12-point
        // gap leave.
        row->addLayout(col, 1);
    }
};

class StopMarker : public QWidget {
public:
    explicit StopMarker(QWidget *parent) : QWidget(parent) { setFixedSize(18, 18); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Palette::line.current());
        p.setPen(QPen(Palette::lineBold.current(), 1));
        p.drawEllipse(QRectF(0.5, 0.5, 17, 17));
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::inkMuted.current());
        // The 6-point square runs from 6 to 12 on both axes, which centres it in the 18-point
        // circle.
        p.drawRoundedRect(QRectF(6, 6, 6, 6), 1.5, 1.5);
    }
};

class StoppedRow : public QWidget {
public:
    StoppedRow(const ActivityEntry &entry, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("StoppedRow"));
        tagComponent(this, QStringLiteral("StoppedRow"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new StopMarker(this));
        const QString words = QStringLiteral("Stopped by you · ") + PaneActivity::timeText(entry.at);
        row->addWidget(new Overline(words, Palette::inkMuted, this));
        row->addStretch(1);
        // The row's accessible name is the same string as the caption, so the two cannot differ.
        setAccessibleName(words);
    }
};

} // namespace

// The feed's column: rows the full width, top to bottom, 16 points apart, and the room below
// them left empty. A box layout walks every row through its size rules on each change; this
// one asks each row only for its height at the width given, which the row's layout item
// keeps, so a new or changed row costs about one row's layout and not the feed's.
class FeedColumnLayout : public QLayout {
public:
    explicit FeedColumnLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    ~FeedColumnLayout() override
    {
        // The layout owns its items and must delete them itself. Deleting an item leaves its
        // widget alone, which belongs to the parent widget.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void insertWidget(int index, QWidget *widget)
    {
        // Comes before the insertion because it takes a widget that is already in this layout out
        // of it first. The list may shrink by one here, and the bound on the index below must see
        // the new size.
        addChildWidget(widget);
        m_items.insert(qBound(0, index, int(m_items.size())), new QWidgetItemV2(widget));
        invalidate();
    }
    // The room is an item without a widget that the measuring and placing loops skip. Rows are
    // inserted at their own index, in front of it, so it stays last.
    void addRoom() { addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding)); }

    void addItem(QLayoutItem *item) override
    {
        m_items.append(item);
        invalidate();
    }
    int count() const override { return int(m_items.size()); }
    // Answers null for an index outside the list, which is how Qt's walks over a layout find the
    // end.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    // The caller owns the item it gets; the layout no longer refers to it.
    QLayoutItem *takeAt(int index) override
    {
        if (index < 0 || index >= m_items.size())
            return nullptr;
        QLayoutItem *item = m_items.takeAt(index);
        invalidate();
        return item;
    }

    Qt::Orientations expandingDirections() const override { return Qt::Vertical; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // One width is remembered, as Qt may ask for the same one several times in a pass. A
        // different width measures again and replaces it.
        if (width != m_hfwWidth) {
            m_hfwWidth = width;
            m_hfw = measure(width);
        }
        return m_hfw;
    }
    QSize sizeHint() const override
    {
        if (!m_hint.isValid()) {
            const int w = widest(&QLayoutItem::sizeHint);
            m_hint = QSize(w, measure(w));
        }
        return m_hint;
    }
    QSize minimumSize() const override
    {
        if (!m_minimum.isValid()) {
            const QMargins m = contentsMargins();
            // The height leaves the rows out, since it depends on the width: heightForWidth is
            // where a parent learns it. The width is that of the row that can shrink the least.
            m_minimum = QSize(widest(&QLayoutItem::minimumSize) + m.left() + m.right(), m.top() + m.bottom());
        }
        return m_minimum;
    }
    void invalidate() override
    {
        // Drops all the cached sizes together. Each change to the items has to come through here,
        // or the column would go on answering with the height from before the change.
        m_hfwWidth = -1;
        m_hint = QSize();
        m_minimum = QSize();
        QLayout::invalidate();
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        const QRect r = rect.marginsRemoved(contentsMargins());
        // Rows are placed from the top with the spacing after each: heights of 40 and 60 with 16
        // between put them at 0 and 56. Height left over below the last row is given to none.
        int y = r.top();
        for (QLayoutItem *item : m_items) {
            // A hidden widget's item counts as empty, so it takes neither height nor a gap.
            // measure skips the same items, which keeps the measured height equal to what is
            // placed here.
            if (item->isEmpty() || item->spacerItem())
                continue;
            const int h = rowHeight(item, r.width());
            // Rows above a change keep their place: leave them be.
            const QRect place(r.left(), y, r.width(), h);
            if (item->geometry() != place)
                item->setGeometry(place);
            y += h + spacing();
        }
    }

private:
    // The widest of the rows by one of their sizes.
    int widest(QSize (QLayoutItem::*size)() const) const
    {
        // Starts from 0, so a column holding only the room has no width of its own.
        int w = 0;
        for (QLayoutItem *item : m_items)
            if (!item->isEmpty() && !item->spacerItem())
                w = std::max(w, (item->*size)().width());
        return w;
    }
    static int rowHeight(QLayoutItem *item, int width)
    {
        // Wrapped text is higher in a narrow column, so a row that can answer for a width is asked
        // for it; the others have one fixed hint.
        return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    }
    int measure(int width) const
    {
        const QMargins m = contentsMargins();
        const int inner = width - m.left() - m.right();
        int h = 0;
        int rows = 0;
        for (QLayoutItem *item : m_items) {
            if (item->isEmpty() || item->spacerItem())
                continue;
            h += rowHeight(item, inner);
            ++rows;
        }
        // Gaps lie between rows only: 40 and 60 with a spacing of 16 make 116. The lower bound
        // keeps a column without rows from counting minus one gap.
        return h + std::max(0, rows - 1) * spacing() + m.top() + m.bottom();
    }

    QList<QLayoutItem *> m_items;
    // Mutable because the const size questions fill the caches. Minus 1 means that no width has
    // been measured yet.
    mutable int m_hfwWidth = -1;
    mutable int m_hfw = 0;
    mutable QSize m_hint;
    mutable QSize m_minimum;
};

namespace {

// A row's identity as the item's kind and entry time, which its id is written from: cheaper
// to compare than the written id.
RowKey rowKey(const ActivityTimeline::Item &item)
{
    // Items without an entry get -1, so two of the same kind share a key; setInput copes with such
    // doubles.
    return {int(item.kind), item.entry ? item.entry->at.toMSecsSinceEpoch() : -1};
}

// Working, asking, finished and error are one card whose content changes; a stopped turn and
// background work have cards of their own.
bool showsNowCard(ActivityTimeline::Now kind)
{
    return kind != ActivityTimeline::Now::background && kind != ActivityTimeline::Now::stopped;
}

} // namespace

PaneActivity::PaneActivity(PaneHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("PaneActivity"));
    m_column = new FeedColumnLayout(this);
    // paintEvent reads this spacing back to reach the next marker, so changing it here moves the
    // rails too.
    m_column->setSpacing(16);
    // Rows keep their own heights; the room below them stays empty.
    m_column->addRoom();
    m_group = new TextSelectionGroup(this);
    setTextSelectionGroup(this, m_group);
    installCodeCopyButtons(this, [](const CodeCopyBlock &block, bool compact, QWidget *parent) -> QWidget * {
        return new CodeCopyButton(block.code, compact, parent);
    });
    if (m_host)
        connect(m_host, &PaneHost::changed, this, &PaneActivity::refreshSurface);
}

QString PaneActivity::timeText(const QDateTime &at)
{
    return feedTimeText(at);
}

std::vector<ActivityTimeline::Item> PaneActivity::rows(const std::vector<ActivityEntry> &entries, const Session &session,
                                                       bool hasPrompt)
{
    // The timeline is built from the glyph's status, waiting reason and background flag and not
    // from the session's raw fields.
    const PaneState::Glyph g = PaneState::glyph(session, hasPrompt);
    std::vector<ActivityTimeline::Item> items = ActivityTimeline::items(entries, g.status, g.waitingFor, g.inBackground);
    // An empty timeline gets no divider, so that setInput still sees it as empty and shows the
    // placeholder.
    if (session.resumedAt && !items.empty()) {
        // Finds the first item placed after the resume: with items at 10:00 and 10:20 and a resume
        // at 10:10, the divider goes between them. An item at the very same moment stays above it,
        // an item without a time is passed over, and when none is later the divider goes last.
        auto at = std::find_if(items.begin(), items.end(), [&](const ActivityTimeline::Item &item) {
            const auto t = item.placementTime();
            return t && *t > *session.resumedAt;
        });
        items.insert(at, ActivityTimeline::Item::resumed(*session.resumedAt));
    }
    return items;
}

void PaneActivity::setInput(Input input)
{
    // Stored first because makeRow and refreshSurface, called further down, read the input from
    // the member.
    m_input = std::move(input);
    const std::vector<ActivityTimeline::Item> items = rows(m_input.entries, m_input.session, m_input.hasPrompt);

    if (items.empty()) {
        clearRows();
        // The placeholder is made anew for each empty input, so the old one goes first. Deleting
        // it also takes it out of the column.
        delete m_placeholder;
        const Session &s = m_input.session;
        // The trust question needs an answer from a living session; one that is gone gets the
        // plain placeholder even if its startup still reports the question.
        if (s.status != SessionStatus::gone && m_input.startup.kind == ClaudeStartup::Kind::trustFolder) {
            const QString path = shortPath(s.cwd);
            auto *trust = new TrustFolderCard(path, m_input.startup.trustKeys, this);
            connect(trust, &TrustFolderCard::keysChosen, this, &PaneActivity::keysChosen);
            m_placeholder = trust;
        } else {
            m_placeholder = new EmptyActivity(s, m_input.startup, this);
        }
        m_column->insertWidget(0, m_placeholder);
        refreshSurface();
        return;
    }
    delete m_placeholder;
    m_placeholder = nullptr;

    std::vector<Row> next;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto &item = items[i];
        // True unless another reply follows directly: for reply, reply, live card the values are
        // false, true, true. Only a reply with false gets a rail.
        const bool isLast = i + 1 == items.size() || items[i + 1].kind != ActivityTimeline::Item::Case::past;
        next.push_back({rowKey(item), item, isLast, nullptr});
    }
    // Reuse the rows whose identity and content stayed; the live card changes in place.
    QHash<RowKey, size_t> oldAt;
    oldAt.reserve(qsizetype(m_rows.size()));
    // For a doubled key the first row is the one that can be found. The second new row with that
    // key then finds its view already handed over and is made again.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!oldAt.contains(m_rows[i].key))
            oldAt.insert(m_rows[i].key, i);
    for (Row &row : next) {
        const auto found = oldAt.constFind(row.key);
        if (found == oldAt.cend())
            continue;
        Row &old = m_rows[*found];
        if (!old.view)
            continue;
        // Both the old and the new state must belong to the shared card. The background and
        // stopped cards fit neither branch, so they are made again on every input.
        if (row.item.kind == ActivityTimeline::Item::Case::now && showsNowCard(old.item.now) && showsNowCard(row.item.now)) {
            if (auto *card = qobject_cast<NowCard *>(old.view.data())) {
                const Session &s = m_input.session;
                card->setContent(row.item.text, row.item.since, row.item.now,
                                 m_host ? m_host->designState(s) : TurnKind::work, s.step);
                row.view = old.view;
                // Clearing the old pointer is what hands the view over: clearRows deletes each
                // view still held by an old row, so without this the reused card would be
                // destroyed.
                old.view = nullptr;
            }
        } else if (old.item == row.item && row.item.kind != ActivityTimeline::Item::Case::now) {
            // A reply followed now by another one keeps its row: the feed draws the rail.
            if (old.isLast != row.isLast) {
                // The property alone repaints nothing. The rail lies on the feed and not in the
                // row, hence the update of the whole feed.
                old.view->setProperty("railContinues", !row.isLast);
                update();
            }
            row.view = old.view;
            old.view = nullptr;
        }
    }
    // Runs before the insertions so that the kept views close up in the column. With A, B, C
    // becoming A, C, deleting B leaves C at index 1, where the loop below expects it and does not
    // touch it.
    clearRows();
    // Only new rows and rows that moved go into the column: taking a kept row out and back
    // in would make the column measure every row again.
    for (size_t i = 0; i < next.size(); ++i) {
        Row &row = next[i];
        if (!row.view) {
            row.view = makeRow(row.item, row.isLast);
            // A row scrolled out of the feed is not on screen.
            ui::reportOffscreen(row.view);
        }
        const QLayoutItem *at = m_column->itemAt(int(i));
        if (!at || at->widget() != row.view)
            m_column->insertWidget(int(i), row.view);
    }
    m_rows = std::move(next);
    refreshSurface();
}

void PaneActivity::clearRows()
{
    for (Row &row : m_rows)
        delete row.view.data();
    // After a handover in setInput the remaining pointers are null, and deleting null does
    // nothing.
    m_rows.clear();
}

QWidget *PaneActivity::rowView(const ActivityTimeline::Item &item, bool isLast, QWidget *parent)
{
    using Case = ActivityTimeline::Item::Case;
    switch (item.kind) {
    // The kinds that dereference the entry rely on the timeline having set it; the resume divider
    // has only its own time.
    case Case::asked: return new AskedRow(*item.entry, parent);
    case Case::past: return new PastRow(*item.entry, item.took, isLast, parent);
    case Case::stopped: return new StoppedRow(*item.entry, parent);
    case Case::resumed: {
        auto *divider = new LabelDivider(QStringLiteral("Resumed in Quorvel · ") + PaneActivity::timeText(item.since),
                                         QStringLiteral("play.fill"), parent);
        divider->setObjectName(QStringLiteral("ResumedDivider"));
        tagComponent(divider, QStringLiteral("ResumedDivider"));
        return divider;
    }
    case Case::pushed: return new views::PushCard(*item.entry, parent);
    case Case::now: return nullptr;
    }
    return nullptr;
}

QWidget *PaneActivity::makeRow(const ActivityTimeline::Item &item, bool isLast)
{
    const Session &s = m_input.session;
    // The host's cards are asked first, and a null answer falls through to the feed's own. The
    // live item is kept from them because setInput updates its card in place.
    if (m_host && item.kind != ActivityTimeline::Item::Case::now)
        if (QWidget *card = m_host->feedCards().make({item, isLast, m_input.session.id, m_input.link}, this))
            return card;
    if (QWidget *row = rowView(item, isLast, this))
        return row;
    // Only the live item gets this far, since rowView makes a widget for the other kinds. What
    // remains is to choose by its state.
    if (item.now == ActivityTimeline::Now::background)
        return new BackgroundTasksCard(item.text, s.backgroundTasks(), this);
    if (item.now == ActivityTimeline::Now::stopped) {
        auto *card = new StoppedTurnCard(item.text,
                                         ActivityTimeline::stoppedTurn(m_input.entries, s.stoppedBecause, s.statusSince, s.agent, m_input.sent),
                                         s.agent, m_input.isSending, this);
        // Continuing sends a fixed word, while resending passes on the text the card gives; both
        // leave through the same signal.
        connect(card, &StoppedTurnCard::continueClicked, this, [this] { Q_EMIT sendRequested(QStringLiteral("continue")); });
        connect(card, &StoppedTurnCard::resendClicked, this, &PaneActivity::sendRequested);
        return card;
    }
    return new NowCard(item.text, item.since, item.now, m_host ? m_host->designState(s) : TurnKind::work, s.step, this);
}

QStringList PaneActivity::rowIds() const
{
    QStringList out;
    for (const Row &row : m_rows)
        out << row.item.id();
    return out;
}

QWidget *PaneActivity::row(const QString &id) const
{
    // Searches by the written id, unlike setInput, which compares keys. An unknown id gives null.
    for (const Row &row : m_rows)
        if (row.item.id() == id)
            return row.view;
    return nullptr;
}

void PaneActivity::paintEvent(QPaintEvent *event)
{
    // The rail from a reply's marker down across the gap to the next reply's marker; drawn
    // here because it reaches beyond the row. Only the rails in the repainted part: a
    // spinner in the live card repaints a few points of the feed many times a second.
    QPainter p(this);
    const QRect dirty = event->rect();
    for (const Row &row : m_rows) {
        if (!row.view || row.item.kind != ActivityTimeline::Item::Case::past || row.isLast)
            continue;
        const QRect g = row.view->geometry();
        // The x of 8.5 centres a 1-point line under the 18-point marker. A row at y 100 and 60
        // high gets a rail from 118 of height 60 - 18 + 16 = 58, which ends at 176, the top of the
        // next row.
        const QRectF rail(g.x() + 8.5, g.y() + 18, 1, g.height() - 18 + m_column->spacing());
        if (rail.intersects(dirty))
            p.fillRect(rail, Palette::lineStrong.current());
    }
}

void PaneActivity::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const QString id = m_input.session.id;
    // The click handler lives in the selection group, so it holds the host weakly: a click after
    // the host is gone does nothing. The session id is copied as it is at this show.
    QPointer<PaneHost> host(m_host);
    m_group->onClick = [host, id] {
        if (host)
            host->select(id);
    };
    refreshSurface();
}

void PaneActivity::refreshSurface()
{
    bool enabled = true;
    if (m_host) {
        // Text can be selected only in the pane of the selected session. A full-screen browser and
        // a shown toolbox switch it off only together; either one alone does not. A feed without a
        // host stays enabled.
        enabled = m_host->selection() == m_input.session.id && !(m_host->isBrowserFullScreen() && m_host->isToolboxShown());
    }
    // The surface is installed once, on the first call, and later calls only switch it on or off.
    if (!m_surface)
        m_surface = installSelectionSurface(this, m_group, enabled);
    else
        m_surface->setSurfaceEnabled(enabled);
}

} // namespace quorvel
