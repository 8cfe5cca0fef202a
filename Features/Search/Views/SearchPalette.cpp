/*
 * Draws the search palette over a dimmed backdrop and drives it from the keyboard and mouse.
 * Typing, a scope change, an arrow key or a signal from the host or link ends in rebuild(), which
 * asks the host and link for fresh data and replaces the result rows and footer hints. Keys are
 * caught by an application-wide event filter and passed to handleKey(), so the text field can keep
 * the focus throughout. Opening a row goes through open(), which closes the palette before the
 * host acts.
 */
#include "Features/Search/Views/SearchPalette.h"

#include "Features/Search/Views/SearchHost.h"
#include "Features/Search/Views/SearchRow.h"
#include "Link/MacLink.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/ThemedPalette.h"
#include "UI/Typography.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace quorvel {

namespace P = ui::Palette;
using namespace SearchResults;

namespace {

// Filled through the palette's Window color, which is painted only because autoFillBackground is
// on.
QWidget *hairline(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    ui::setThemedColor(line, QPalette::Window, P::lineStrong);
    return line;
}

// Plain text is set explicitly because session titles and the typed query end up in these labels;
// with Qt's automatic format, something like "<b>x</b>" would be shown as markup.
QLabel *label(const QString &text, const QFont &font, const ui::ThemedColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    ui::setThemedColor(l, QPalette::WindowText, color);
    return l;
}

class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // A click on the card's own space is no click on the backdrop.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half-pixel inset centers the one-pixel outline inside the widget; on the bare rect
        // half of the line would be cut off at the edges.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
        p.fillPath(shape, P::raised.current());
        p.setPen(QPen(P::lineStrong.current(), 1));
        p.drawPath(shape);
    }
};

} // namespace

// Builds the parts that last as long as the palette; the rows and hints are made by rebuild(),
// which therefore has to run last, once the field, chips, scroll area and footer exist.
SearchPalette::SearchPalette(SearchHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(u"SearchPalette"_s);
    setFocusPolicy(Qt::NoFocus);
    m_card = new Card(this);
    ui::tagComponent(m_card, u"SearchPalette"_s);
    m_card->setFixedWidth(640);
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setColor(QColor(0, 0, 0, 71));
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 8);
    m_card->setGraphicsEffect(shadow);

    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *fieldRow = new QWidget(m_card);
    fieldRow->setFixedHeight(56);
    auto *fieldLayout = new QHBoxLayout(fieldRow);
    fieldLayout->setContentsMargins(16, 0, 16, 0);
    fieldLayout->setSpacing(12);
    auto *searchIcon = new ui::IconImage(ui::Iconoir::search, 17, fieldRow);
    searchIcon->setColor(P::inkMuted);
    m_icon = searchIcon;
    m_badge = label(u"Actions"_s, ui::Typography::captionStrong, P::nearBlack, fieldRow);
    m_badge->setContentsMargins(8, 2, 8, 2);
    ui::setThemedStyleSheet(m_badge, u"background: %1; border-radius: 8px;"_s, {P::gold});
    m_field = new QLineEdit(fieldRow);
    m_field->setObjectName(u"SearchField"_s);
    m_field->setAccessibleName(u"Search"_s);
    m_field->setFrame(false);
    m_field->setPlaceholderText(u"Search sessions, conversations, folders\u2026"_s);
    m_field->setFont(ui::fontForPostScriptName(u"IBMPlexSans"_s, 17));
    ui::setThemedStyleSheet(m_field, u"background: transparent; color: %1;"_s, {P::ink});
    auto *esc = label(u"esc"_s, ui::Typography::mono, P::inkMuted, fieldRow);
    esc->setContentsMargins(6, 2, 6, 2);
    ui::setThemedStyleSheet(esc, u"border: 1px solid %1; border-radius: 4px;"_s, {P::lineBold});
    fieldLayout->addWidget(m_icon);
    fieldLayout->addWidget(m_badge);
    fieldLayout->addWidget(m_field, 1);
    fieldLayout->addWidget(esc, 0, Qt::AlignVCenter);
    column->addWidget(fieldRow);

    m_scopeRow = new QWidget(m_card);
    auto *scopes = new QHBoxLayout(m_scopeRow);
    scopes->setContentsMargins(14, 0, 14, 10);
    scopes->setSpacing(6);
    // The chips are appended in kScopes order, and rebuild() finds them by int(Scope). They take
    // no focus, so a click on one leaves the typing in the field.
    for (Scope s : kScopes) {
        auto *chip = new QPushButton(m_scopeRow);
        chip->setObjectName(u"scope-"_s + rawValue(s));
        chip->setFlat(true);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, s] { setScope(s); });
        scopes->addWidget(chip);
        m_chips.append(chip);
    }
    scopes->addStretch(1);
    scopes->addWidget(label(u"\u21E5"_s, ui::Typography::mono, P::inkFaint, m_scopeRow));
    column->addWidget(m_scopeRow);
    column->addWidget(hairline(m_card));

    m_scroll = new QScrollArea(m_card);
    m_scroll->setAccessibleName(QStringLiteral("Results"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    column->addWidget(hairline(m_card));

    auto *footer = new QWidget(m_card);
    footer->setFixedHeight(36);
    m_footer = new QHBoxLayout(footer);
    m_footer->setContentsMargins(16, 0, 16, 0);
    m_footer->setSpacing(16);
    column->addWidget(footer);

    // A new text gives a new list, so the selection returns to the top row instead of staying at
    // an index that now means something else.
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        m_selected = 0;
        rebuild();
    });
    connect(host, &SearchHost::changed, this, &SearchPalette::rebuild);
    if (MacLink *link = host->shownLink())
        for (auto signal : {&MacLink::sessionsChanged, &MacLink::promptsChanged, &MacLink::conversationsChanged})
            connect(link, signal, this, &SearchPalette::rebuild);
    // Installed on the application because the field has the focus: it would get Return and the
    // arrows first, and Tab would move the focus away.
    qApp->installEventFilter(this);
    m_filterInstalled = true;
    rebuild();
}

SearchPalette::~SearchPalette()
{
    if (m_filterInstalled)
        qApp->removeEventFilter(this);
}

QString SearchPalette::query() const { return m_field->text(); }

// Reads everything anew on each call. Without a link the lists stay null, which matches() treats
// as empty, so only the commands can match.
Matches SearchPalette::currentMatches() const
{
    MacLink *link = m_host->shownLink();
    SharedSessions sessions;
    QSet<QString> asking;
    SharedConversations conversations;
    if (link) {
        // One copy of each list per redraw; the rows share it.
        sessions = std::make_shared<const std::vector<Session>>(m_host->listedSessions(link->sessions()));
        // A session counts as asking when the link holds a prompt for its id; sections() uses this
        // to put it under "Needs you".
        for (const Session &s : *sessions)
            if (link->prompts().prompt(s.id))
                asking.insert(s.id);
        // Conversations that the link does not have yet are treated as none.
        conversations = std::make_shared<const std::vector<Conversation>>(
            link->resumableConversations().value_or(std::vector<Conversation> {}));
    }
    return matches(query(), sessions, asking, conversations, m_host->actions());
}

std::vector<Section> SearchPalette::currentSections() const { return sections(query(), m_scope, currentMatches()); }

// The sections' items in display order, without headings. m_selected is an index into this list.
std::vector<Item> SearchPalette::flatItems() const
{
    std::vector<Item> out;
    for (const Section &s : currentSections())
        out.insert(out.end(), s.items.begin(), s.items.end());
    return out;
}

std::optional<Item> SearchPalette::selectedItem() const
{
    const std::vector<Item> items = flatItems();
    if (items.empty())
        return std::nullopt;
    // The list can shrink under the selection when a session or conversation goes away, so the
    // index is clamped: with m_selected at 7 and three rows left, the last row is taken.
    return items[std::min<size_t>(items.size() - 1, size_t(m_selected))];
}

// Scopes are offered only for a real search: the start view has its own sections, and an action
// query matches commands alone.
bool SearchPalette::showsScopes() const { return !searchText(query()).isEmpty() && !isActionQuery(query()); }

QString SearchPalette::verb(const Item &item) const
{
    if (item.session())
        return u"Go to"_s;
    if (const Conversation *c = item.conversation()) {
        MacLink *link = m_host->shownLink();
        // A conversation that still runs in a session leads to that session, so it reads like a
        // session row; otherwise there is only its record to show.
        return link && c->liveSessionId(link->sessions()) ? u"Go to"_s : u"Show"_s;
    }
    if (item.folder())
        return u"New session here"_s;
    return u"Run"_s;
}

QList<QWidget *> SearchPalette::scopeChips() const { return m_chips; }
QList<SearchRow *> SearchPalette::rows() const { return m_rows; }
QString SearchPalette::emptyText() const { return m_empty ? m_empty->text() : QString(); }

QStringList SearchPalette::footerHints() const
{
    QStringList out;
    for (QLabel *l : m_hints)
        out.append(l->text());
    return out;
}

void SearchPalette::setScope(Scope scope)
{
    m_scope = scope;
    m_selected = 0;
    rebuild();
}

void SearchPalette::open(const Item &item, bool resume)
{
    // Closing first: what the row starts happens with the palette gone.
    QPointer<SearchHost> host(m_host);
    m_host->close();
    // The host may be destroyed while closing, in which case nothing is run. From here on the
    // local pointer is used rather than the member.
    if (!host)
        return;
    if (const Command *c = item.command())
        host->run(*c);
    else
        host->openItem(item, resume);
}

// Returns whether the key was used; eventFilter() passes that on, so true keeps the key from the
// focused widget and false lets it through.
bool SearchPalette::handleKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (!m_host->isOpen())
        return false;
    const std::vector<Item> items = flatItems();
    const int count = int(items.size());
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With no rows Return is still taken but does nothing. Ctrl sets `resume`, which open()
        // passes on for rows other than commands.
        if (count > 0)
            open(items[std::min(count - 1, m_selected)], modifiers.testFlag(Qt::ControlModifier));
        return true;
    case Qt::Key_Down:
        // Stops at the last row without wrapping, and a selection left beyond a shortened list is
        // pulled back to its end.
        m_selected = count > 0 ? std::min(count - 1, m_selected + 1) : 0;
        rebuild();
        return true;
    case Qt::Key_Up:
        m_selected = std::max(m_selected - 1, 0);
        rebuild();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab is consumed even when the scopes are hidden, so it cannot move the focus out of the
        // field.
        if (showsScopes()) {
            const bool back = key == Qt::Key_Backtab || modifiers.testFlag(Qt::ShiftModifier);
            // Adding 4 modulo 5 is one step back without going negative: from `all` (0) it reaches
            // `actions` (4), and a step forward from 4 returns to 0. The numbers depend on there
            // being five scopes.
            setScope(kScopes[(int(m_scope) + (back ? 4 : 1)) % 5]);
        }
        return true;
    case Qt::Key_Escape:
        m_host->close();
        return true;
    default:
        return false;
    }
}

bool SearchPalette::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    // An application filter sees events for objects of all kinds, so isWidgetType() has to come
    // before the cast. The window check leaves keys typed in other windows alone.
    if ((press || event->type() == QEvent::ShortcutOverride) && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == window() && isVisible()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // handleKey() is reached from here only with these keys, so a key added there has to be
        // listed here too.
        static constexpr int taken[] = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Up, Qt::Key_Down, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Escape};
        if (std::find(std::begin(taken), std::end(taken), key->key()) == std::end(taken))
            return false;
        if (!press) {
            // Claimed so that no menu shortcut fires first; the press itself does the work.
            event->accept();
            return true;
        }
        return handleKey(key->key(), key->modifiers());
    }
    return false;
}

void SearchPalette::showEvent(QShowEvent *)
{
    // Focus is requested on showing, so that the person can type at once.
    m_field->setFocus(Qt::OtherFocusReason);
}

void SearchPalette::resizeEvent(QResizeEvent *) { placeCard(); }

// The card's height follows its contents, so it is resized before it is placed. It is centered
// across and stays 96 from the top: in a width of 1000 its left edge is at (1000 - 640) / 2 = 180.
void SearchPalette::placeCard()
{
    m_card->adjustSize();
    m_card->move((width() - m_card->width()) / 2, 96);
}

void SearchPalette::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor dim = P::black.color();
    dim.setAlphaF(0.45);
    p.fillRect(rect(), dim);
}

void SearchPalette::mousePressEvent(QMouseEvent *)
{
    // Only the backdrop gets here: the card takes its own clicks.
    m_host->close();
}

// Computes the matches once and takes the chips' counts, the rows and the hints from them.
// m_selected is only clamped for reading and not written back.
void SearchPalette::rebuild()
{
    const Matches m = currentMatches();
    const std::vector<Section> secs = sections(query(), m_scope, m);
    const bool action = isActionQuery(query());
    m_icon->setVisible(!action);
    m_badge->setVisible(action);
    m_scopeRow->setVisible(showsScopes());

    // In the order of kScopes, with the total first. These are full match counts, before
    // sections() applies its limits: a chip can say "Sessions 12" above five listed sessions.
    const qsizetype counts[] = {qsizetype(m.sessions.size() + m.conversations.size() + m.folders.size() + m.commands.size()),
        qsizetype(m.sessions.size()), qsizetype(m.conversations.size()), qsizetype(m.folders.size()), qsizetype(m.commands.size())};
    for (Scope s : kScopes) {
        auto *chip = static_cast<QPushButton *>(m_chips[int(s)]);
        chip->setText(title(s) + u' ' + QString::number(counts[int(s)]));
        const bool current = s == m_scope;
        chip->setFont(current ? QFont(ui::Typography::captionStrong) : QFont(ui::Typography::caption));
        // The outlined chip has one pixel less padding on each side to make up for its border, so
        // choosing a scope does not change the chip's box.
        if (current)
            ui::setThemedStyleSheet(chip, u"QPushButton { color: %1; background: %2; border: none; border-radius: 10px; padding: 4px 10px; }"_s,
                                    {P::background, P::ink});
        else
            ui::setThemedStyleSheet(chip, u"QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 10px; padding: 3px 9px; }"_s,
                                    {P::inkSecondary, P::lineStrong});
    }

    std::vector<Item> flat;
    for (const Section &s : secs)
        flat.insert(flat.end(), s.items.begin(), s.items.end());
    // The index is turned into an id once, and the rows, the footer and the scrolling below
    // compare ids instead of counting positions across sections.
    const QString selectedId = flat.empty() ? QString() : flat[std::min<size_t>(flat.size() - 1, size_t(m_selected))].id();

    // Built without a parent and filled completely before it replaces the old list; setWidget()
    // then gives it to the scroll area.
    auto *list = new QWidget;
    list->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    // The old rows and the empty label belong to the list deleted further down, so the pointers to
    // them are dropped first.
    m_rows.clear();
    m_empty = nullptr;
    SearchRow *selectedRow = nullptr;
    // The wording depends on what was typed: an action query names actions, an empty search says
    // there is nothing yet, and any other text is quoted back without its blanks at the ends.
    if (secs.empty()) {
        const QString term = searchText(query());
        const QString text = action ? u"No action matches \u201C"_s + term + u"\u201D."_s
            : term.isEmpty()        ? u"Nothing here yet."_s
                                    : u"Nothing matches \u201C"_s + term + u"\u201D."_s;
        m_empty = label(text, ui::Typography::body, P::inkMuted, list);
        m_empty->setContentsMargins(16, 20, 16, 20);
        layout->addWidget(m_empty);
    }
    for (const Section &s : secs) {
        QLabel *heading = label(s.title.toUpper(), ui::Typography::overline, P::inkFaint, list);
        heading->setContentsMargins(16, 10, 16, 4);
        layout->addWidget(heading);
        for (const Item &item : s.items) {
            const auto design = item.session() ? m_host->designWord(*item.session()->session) : std::nullopt;
            auto *row = new SearchRow(item, query(), item.id() == selectedId, verb(item), design, list);
            // The item is captured by value, because the sections it comes from are gone when
            // rebuild() returns, long before a click.
            connect(row, &SearchRow::clicked, this, [this, item](bool resume) { open(item, resume); });
            auto *pad = new QHBoxLayout;
            pad->setContentsMargins(8, 0, 8, 0);
            pad->addWidget(row);
            layout->addLayout(pad);
            m_rows.append(row);
            if (item.id() == selectedId)
                selectedRow = row;
        }
    }
    // takeWidget() hands the old list back to the caller, and deleting it removes its rows and
    // headings as well. On the first run it returns null, which delete accepts.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(list);
    list->adjustSize();
    // The area is as tall as its content up to 440; a longer list scrolls.
    m_scroll->setFixedHeight(std::min(440, list->sizeHint().height()));
    // Scrolls only when another row became selected. A redraw caused by new session data keeps the
    // same id and so requests no scrolling. A set selectedRow also means that `flat` has a first
    // item, which the comparison at the end relies on.
    const bool revealSelection = selectedRow && selectedId != m_shownSelectedId;
    m_shownSelectedId = selectedId;

    // Footer hints.
    for (QLabel *l : m_hints)
        delete l;
    m_hints.clear();
    // Deleting a layout item does not delete its widget, so the labels are deleted separately
    // above; this loop clears what the layout still holds, such as the stretch.
    while (QLayoutItem *i = m_footer->takeAt(0))
        delete i;
    QStringList hints {u"\u2191\u2193 Move"_s, u"\u21A9 Open"_s};
    // Points into `flat`, which is not changed after this, and stays null when there are no rows.
    const Item *sel = nullptr;
    for (const Item &i : flat)
        if (i.id() == selectedId)
            sel = &i;
    MacLink *link = m_host->shownLink();
    // Resuming is offered only for a conversation without a live session, the same test by which
    // verb() chooses "Show".
    if (sel && sel->conversation() && link && !sel->conversation()->liveSessionId(link->sessions()))
        hints.append(u"Ctrl+\u21A9 Resume"_s);
    if (showsScopes())
        hints.append(u"\u21E5 Filter"_s);
    for (const QString &h : hints) {
        m_hints.append(label(h, ui::Typography::caption, P::inkMuted, m_footer->parentWidget()));
        m_footer->addWidget(m_hints.back());
    }
    m_footer->addStretch(1);
    // Left out in action mode, where the ">" has already been typed.
    if (!action) {
        m_hints.append(label(u"Type > for actions"_s, ui::Typography::caption, P::inkMuted, m_footer->parentWidget()));
        m_footer->addWidget(m_hints.back());
    }
    // Runs after the scroll height, the chips and the footer are set, since each of them can
    // change the card's size.
    placeCard();
    // The first row shows with its heading, from the list's top. Before the palette is first
    // shown the viewport has not taken its height yet, so measuring against it would scroll
    // the list down; any later row is brought into view once the card is laid out.
    if (revealSelection && selectedId == flat.front().id())
        m_scroll->verticalScrollBar()->setValue(0);
    else if (revealSelection)
        m_scroll->ensureWidgetVisible(selectedRow, 0, 0);
}

} // namespace quorvel
