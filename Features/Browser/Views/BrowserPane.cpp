/*
 * Builds the pane of one browser tab: a header with navigation, an address bar and page tools, and
 * below it the web view, an empty state or a shield that blocks input. The pane takes its page
 * from the BrowserContext and hands both to the header's widgets, which redraw themselves from the
 * signals of the two. An address goes from the field or a suggestion through the context to the
 * page, and the page's urlChanged brings it back into the field, the tab store and the history.
 * BrowserPane::refresh() settles what is visible and who drives the tab, then layoutContent() sets
 * geometry and stacking, so it has to run after anything is created or shown.
 */
#include "Features/Browser/Views/BrowserPane.h"

#include "Features/Browser/Model/BrowserAddress.h"
#include "Features/Browser/Model/BrowserHistory.h"
#include "Features/Browser/Model/PageScheme.h"
#include "Features/Browser/Views/AgentBrowserShield.h"
#include "Features/Browser/Views/BrowserPage.h"
#include "Features/Browser/Views/OnePlaceWebView.h"
#include "Features/Browser/Views/WebEngineStart.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"
#include "UI/Controls/MenuButton.h"
#include "UI/ThemedPalette.h"

#include <QApplication>
#include <QFocusEvent>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace quorvel {

using ui::Iconoir;

namespace {

// Centres a square of `side` in `box` and ignores the rest of the box. In the 28 by 30 reload
// button, a side of 15 puts the icon at x 6.5 and y 7.5.
void drawIcon(QPainter &p, int icon, const QRectF &box, qreal side, const QColor &ink)
{
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    ui::icons::paint(p, Iconoir(icon), target, ink, ui::icons::strokeWidthForWeight(QFont::DemiBold));
}

// BrowserPane::refresh() hands this word to the page and also compares it with the last one
// applied, so the two spellings have to stay stable.
QString schemeWord(bool dark)
{
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// An address in `width`: whole where it fits, else without its scheme (its host and port), else
// cut at its start, so that its port, what tells apart the addresses of this computer, stays.
QString elidedAddress(const QFontMetricsF &fm, const QString &address, qreal width)
{
    if (fm.horizontalAdvance(address) <= width)
        return address;
    QString bare = address;
    for (const QLatin1StringView scheme : {QLatin1StringView("http://"), QLatin1StringView("https://")})
        if (bare.startsWith(scheme))
            bare = bare.mid(scheme.size());
    if (fm.horizontalAdvance(bare) <= width)
        return bare;
    return fm.elidedText(bare, Qt::ElideLeft, width);
}

} // namespace

// ---- header buttons -----------------------------------------------------------------------------

HeaderIconButton::HeaderIconButton(int icon, QWidget *parent, QSize size) : QAbstractButton(parent), m_icon(icon)
{
    setFixedSize(size);
    // Reached with Tab; a click leaves the keyboard in the page.
    setFocusPolicy(Qt::TabFocus);
}

void HeaderIconButton::setIcon(int icon)
{
    // std::exchange stores the new icon and returns the old one, so a call with the same icon
    // costs no repaint. The refresh methods rely on this, as they set the icon on each run.
    if (std::exchange(m_icon, icon) != icon)
        update();
}

// Disabled is tested before checked, so a checked button that cannot be used still gets the faint
// ink. The checkable test leaves plain buttons out of the gold state.
QColor HeaderIconButton::ink() const
{
    if (!isEnabled())
        return ui::Palette::inkFaint.current();
    if (isCheckable() && isChecked())
        return ui::Palette::gold.color();
    return ui::Palette::inkSecondary.current();
}

void HeaderIconButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isCheckable() && isChecked()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, ui::Palette::goldWash.current());
    }
    drawIcon(p, m_icon, QRectF(rect()), 15, ink());
}

// ---- back and forward ---------------------------------------------------------------------------

BrowserNavButtons::BrowserNavButtons(BrowserContext *context, BrowserPage *page, QWidget *parent)
    : QWidget(parent), m_context(context), m_page(page)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_back = new HeaderIconButton(int(Iconoir::navArrowLeft), this);
    m_forward = new HeaderIconButton(int(Iconoir::navArrowRight), this);
    m_back->setAccessibleName(QStringLiteral("Back"));
    m_back->setObjectName(QStringLiteral("BrowserBack"));
    m_forward->setAccessibleName(QStringLiteral("Forward"));
    m_forward->setObjectName(QStringLiteral("BrowserForward"));
    row->addWidget(m_back);
    row->addWidget(m_forward);
    // The click asks the page again, because the enabled state dates from the last refresh() and
    // the page may have moved on since then.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_page && m_page->canGoBack())
            m_page->back();
    });
    connect(m_forward, &QAbstractButton::clicked, this, [this] {
        if (m_page && m_page->canGoForward())
            m_page->forward();
    });
    // With no page there is nothing to listen to, and refresh() then leaves both buttons disabled.
    // With one, what can be gone back or forward to is read afresh on each of these signals.
    if (page) {
        connect(page, &WebPage::urlChanged, this, &BrowserNavButtons::refresh);
        connect(page, &WebPage::loadFinished, this, &BrowserNavButtons::refresh);
        connect(page, &WebPage::titleChanged, this, &BrowserNavButtons::refresh);
    }
    connect(context, &BrowserContext::changed, this, &BrowserNavButtons::refresh);
    ui::tagComponent(this, QStringLiteral("BrowserNavButtons"));
    refresh();
}

void BrowserNavButtons::refresh()
{
    const bool back = m_page && m_page->canGoBack();
    const bool forward = m_page && m_page->canGoForward();
    m_back->setEnabled(back);
    m_forward->setEnabled(forward);
    m_back->setToolTip(ui::plainTip(QStringLiteral("Go back") + (m_context ? m_context->menuHint(QStringLiteral("browser.back")) : QString())));
    m_forward->setToolTip(ui::plainTip(QStringLiteral("Go forward") + (m_context ? m_context->menuHint(QStringLiteral("browser.forward")) : QString())));
    m_back->update();
    m_forward->update();
}

// ---- the globe ----------------------------------------------------------------------------------

AddressGlobe::AddressGlobe(BrowserContext *context, BrowserPage *page, QString group, ToolTab tab, QWidget *parent)
    : QWidget(parent), m_context(context), m_page(page), m_group(std::move(group)), m_tab(std::move(tab))
{
    setFixedSize(18, 18);
    setAccessibleName(QString());
    ui::tagComponent(this, QStringLiteral("AddressGlobe"));
    // The tip is offered under the same condition that start() checks, a page with an address, so
    // the globe doesn't promise a drag that an empty page would refuse. It runs once below for the
    // address the page already has.
    auto tip = [this] {
        setToolTip(m_page && !m_page->url().isEmpty() ? QStringLiteral("Drag to open this page in another box or window") : QString());
        update();
    };
    if (page)
        connect(page, &WebPage::urlChanged, this, tip);
    tip();
}

void AddressGlobe::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool lit = m_hovering && m_page && !m_page->url().isEmpty();
    drawIcon(p, int(Iconoir::globe), QRectF(rect()), 15, lit ? ui::Palette::blue.color() : ui::Palette::inkMuted.current());
}

void AddressGlobe::enterEvent(QEnterEvent *)
{
    m_hovering = true;
    update();
}

void AddressGlobe::leaveEvent(QEvent *)
{
    m_hovering = false;
    update();
}

void AddressGlobe::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_pressed = e->position().toPoint();
}

// A drag starts once the pointer is 4 pixels from the press, measured in a straight line: a move
// of (2, 3) is about 3.6 and still counts as a click, (3, 3) is about 4.2 and starts it. m_pressed
// stays set until the release, so later moves call start() again, which returns while a drag is
// running.
void AddressGlobe::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_pressed || !(e->buttons() & Qt::LeftButton))
        return;
    const QPoint moved = e->position().toPoint() - *m_pressed;
    if (std::hypot(double(moved.x()), double(moved.y())) >= 4)
        start();
}

void AddressGlobe::mouseReleaseEvent(QMouseEvent *)
{
    // Worked out before m_pressed is cleared, since it depends on it. Only a release that follows
    // a press on this globe ends the drag.
    const bool dragged = m_pressed && m_context && m_context->isToolDragging();
    m_pressed.reset();
    if (dragged)
        m_context->finishToolDrag();
}

void AddressGlobe::start()
{
    if (!m_context || !m_page || m_context->isToolDragging())
        return;
    const QUrl url = m_page->url();
    if (url.isEmpty())
        return;
    const ToolboxLayout layout = m_context->browsers()->state(m_group).layout();
    // The drag needs the tab's place in the group's layout. A tab that is no longer in the layout
    // gives no reference, and then no drag begins.
    const auto from = layout.ref(m_tab);
    if (!from)
        return;
    m_context->startAddressDrag(m_group, url, *from, browserAddress::displayString(url));
}

// ---- suggestions --------------------------------------------------------------------------------

BrowserSuggestionList::BrowserSuggestionList(BrowserContext *context, QWidget *parent) : QWidget(parent), m_context(context)
{
    // Mouse events the list leaves unhandled would otherwise go on to its parent, the widget that
    // the list floats over.
    setAttribute(Qt::WA_NoMousePropagation);
    hide();
}

// Lays the rows out from top to bottom and keeps their rectangles for painting and hit tests. With
// a title height of 20 and a detail height of 16, the first section's title takes y 6 to 28, a row
// with a detail is 20 + 18 + 8 = 46 high and ends at 74, and a second section has its hairline at
// 77 and starts at 81. paintEvent() walks the same steps, so a changed distance has to change in
// both.
void BrowserSuggestionList::show(const std::vector<BrowserSuggestions::Section> &sections, const std::optional<QString> &highlighted)
{
    m_sections = sections;
    m_highlighted = highlighted;
    m_rows.clear();
    m_hairlines.clear();
    const QFontMetricsF title(ui::Typography::body.font()), detail(ui::Typography::caption.font());
    int y = 6;
    for (size_t s = 0; s < sections.size(); ++s) {
        if (s > 0) {
            m_hairlines.push_back(y + 3);
            y += 7;
        }
        y += int(detail.height()) + 6; // the section's title
        for (const auto &g : sections[s].suggestions) {
            const int h = int(title.height() + (g.detail ? detail.height() + 2 : 0) + 8);
            m_rows.push_back({g, QRect(6, y, width() - 12, h)});
            y += h;
        }
    }
    // The width is the caller's, set by placeList(); only the height follows from the rows. With
    // no sections the list is hidden just below.
    resize(width(), y + 6);
    QWidget::setVisible(!sections.empty());
    raise();
    update();
}

void BrowserSuggestionList::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The rows were laid out at the width the list had then; the bar may have been narrower
    // (or not laid out yet), which would leave their words no room at all.
    for (Row &r : m_rows)
        r.rect.setWidth(std::max(0, width() - 12));
    update();
}

void BrowserSuggestionList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // Half a pixel inward, so that the one pixel wide outline falls on whole pixels and isn't cut
    // off at the widget's edge.
    frame.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(frame, ui::Palette::raised.current());
    p.setPen(ui::Palette::lineStrong.current());
    p.drawPath(frame);
    const QFont caption = ui::Typography::caption.font();
    const QFontMetricsF cap(caption);
    // m_rows is one flat list over all sections, so this index runs on across them and isn't reset
    // for each. It holds as long as both loops visit the suggestions in the order in which show()
    // stored them.
    size_t row = 0;
    int y = 6;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        if (s > 0) {
            p.setPen(ui::Palette::line.current());
            p.drawLine(QPointF(8, m_hairlines[s - 1]), QPointF(width() - 8, m_hairlines[s - 1]));
            y += 7;
        }
        p.setFont(caption);
        p.setPen(ui::Palette::inkMuted.current());
        p.drawText(QRectF(14, y, width() - 28, cap.height()), Qt::AlignLeft | Qt::AlignVCenter, m_sections[s].title);
        y += int(cap.height()) + 6;
        for (const auto &g : m_sections[s].suggestions) {
            const Row &r = m_rows[row++];
            // QRect::bottom() is the last row of pixels inside, one less than top plus height. A
            // row at 28 with height 46 has its bottom at 73, and the 1 brings y to 74, where
            // show() put the next row.
            y = r.rect.bottom() + 1;
            // The highlight is an id and not a position, so it stays on its suggestion when the
            // list is rebuilt with other rows around it.
            if (m_highlighted && *m_highlighted == g.id()) {
                QPainterPath wash;
                wash.addRoundedRect(QRectF(r.rect), 8, 8);
                p.fillPath(wash, ui::Palette::blueWash.current());
            }
            drawIcon(p, int(g.isCommon ? Iconoir::server : Iconoir::clock), QRectF(r.rect.left() + 6, r.rect.top(), 28, r.rect.height()), 15,
                     ui::Palette::inkMuted.current());
            const QFont titleFont = g.isCommon ? ui::Typography::monoMedium.font() : ui::Typography::body.font();
            const QFont detailFont = g.isCommon ? ui::Typography::caption.font() : ui::Typography::mono.font();
            const QFontMetricsF tf(titleFont), df(detailFont);
            // The text starts after a 6 pixel inset, a 28 pixel icon column and a gap of 8. In a
            // list 300 wide the row spans x 6 to 293, so the text starts at 48 and has 239 pixels.
            // shownTitle() repeats this sum to cut the title to the same width.
            const double left = r.rect.left() + 6 + 28 + 8;
            const double w = r.rect.right() - 6 - left;
            p.setFont(titleFont);
            p.setPen(ui::Palette::ink.current());
            p.drawText(QRectF(left, r.rect.top() + 4, w, tf.height()), Qt::AlignLeft | Qt::AlignVCenter, shownTitle(r));
            if (g.detail) {
                p.setFont(detailFont);
                p.setPen(ui::Palette::inkMuted.current());
                p.drawText(QRectF(left, r.rect.top() + 4 + tf.height() + 2, w, df.height()), Qt::AlignLeft | Qt::AlignVCenter,
                           df.elidedText(*g.detail, Qt::ElideMiddle, w));
            }
        }
    }
}

// Common suggestions have an address for a title, so they are shortened with their port kept;
// titles from the history lose their end instead. The font has to match the one paintEvent() draws
// with, or the measured width would be wrong.
QString BrowserSuggestionList::shownTitle(const Row &row) const
{
    const BrowserSuggestions::Suggestion &g = row.suggestion;
    const QFontMetricsF tf(g.isCommon ? ui::Typography::monoMedium.font() : ui::Typography::body.font());
    const double w = row.rect.right() - 6 - (row.rect.left() + 6 + 28 + 8);
    return g.isCommon ? elidedAddress(tf, g.title, w) : tf.elidedText(g.title, Qt::ElideRight, w);
}

void BrowserSuggestionList::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    for (const Row &r : m_rows)
        if (r.rect.contains(e->position().toPoint())) {
            emit chosen(r.suggestion.url);
            // Ends the walk after the signal, because whoever answers it may have the list
            // rebuilt, which clears m_rows under this loop.
            return;
        }
}

void BrowserSuggestionList::removeFromHistory(const BrowserSuggestions::Suggestion &suggestion)
{
    if (m_context && !suggestion.isCommon)
        m_context->history()->remove(suggestion.url);
}

void BrowserSuggestionList::contextMenuEvent(QContextMenuEvent *e)
{
    for (const Row &r : m_rows)
        if (r.rect.contains(e->pos()) && !r.suggestion.isCommon) {
            QMenu menu(this);
            // A copy and not a reference: exec() runs its own event loop, and a history change
            // during it rebuilds m_rows through refreshList().
            const auto suggestion = r.suggestion;
            menu.addAction(QStringLiteral("Remove from History"), this, [this, suggestion] { removeFromHistory(suggestion); });
            menu.exec(e->globalPos());
            return;
        }
}

// ---- the address bar ----------------------------------------------------------------------------

BrowserAddressBar::BrowserAddressBar(BrowserContext *context, BrowserPage *page, QString group, ToolTab tab, QWidget *parent)
    : QWidget(parent), m_context(context), m_page(page), m_group(std::move(group)), m_tab(std::move(tab))
{
    setFixedHeight(30);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 2, 0);
    row->setSpacing(6);
    m_globe = new AddressGlobe(context, page, m_group, m_tab, this);
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("localhost:3000"));
    m_field->setAccessibleName(QStringLiteral("Address"));
    m_field->setObjectName(QStringLiteral("BrowserAddress"));
    m_field->setFont(ui::Typography::monoMedium.font());
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    ui::setThemedColors(m_field, {{QPalette::Text, ui::Palette::ink}, {QPalette::PlaceholderText, ui::Palette::inkFaint}});
    // The field's focus changes and its Return, arrow and Escape keys are handled in
    // eventFilter(), so no subclass of QLineEdit is needed.
    m_field->installEventFilter(this);
    m_reload = new HeaderIconButton(int(Iconoir::refresh), this, QSize(28, 30));
    m_reload->setObjectName(QStringLiteral("BrowserReload"));
    m_reload->setAccessibleName(QStringLiteral("Reload"));
    row->addWidget(m_globe);
    row->addWidget(m_field, 1);
    row->addWidget(m_reload);
    // The list is a child of the given parent and not of the bar, since a child is clipped to its
    // parent and the bar is only 30 pixels high. placeList() therefore has to move it along by
    // hand.
    m_list = new BrowserSuggestionList(context, parent ? parent : this);
    connect(m_list, &BrowserSuggestionList::chosen, this, [this](const QUrl &url) { go(url); });
    connect(m_reload, &QAbstractButton::clicked, this, [this] {
        if (!m_page)
            return;
        if (m_page->isLoading())
            m_page->stop();
        else
            m_page->reload();
    });
    // Only changes typed or pasted by the person count as edits; showAddress() raises
    // m_settingText around its own setText().
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        if (!m_settingText)
            textEdited();
    });
    if (page) {
        connect(page, &WebPage::urlChanged, this, &BrowserAddressBar::pageAddressChanged);
        connect(page, &BrowserPage::loadingChanged, this, &BrowserAddressBar::pageAddressChanged);
    }
    connect(context, &BrowserContext::addressBarRequestChanged, this, &BrowserAddressBar::takeFocusRequest);
    connect(context, &BrowserContext::historyChanged, this, &BrowserAddressBar::refreshList);
    // The test below is true in two cases: the list is visible and covered, so it has to go, or it
    // is hidden and uncovered, so it may return. In the other two the list already agrees with the
    // window.
    connect(context, &BrowserContext::changed, this, [this] {
        // A layer over the window covers the list; it comes back once uncovered, if still focused.
        if (m_list->isVisible() == isCovered())
            refreshList();
        m_reload->setToolTip(ui::plainTip(m_page && m_page->isLoading() ? QStringLiteral("Stop")
                                                           : QStringLiteral("Reload") + m_context->menuHint(QStringLiteral("browser.reload"))));
    });
    ui::tagComponent(this, QStringLiteral("BrowserAddressBar"));
    showAddress();
    pageAddressChanged();
}

void BrowserAddressBar::showAddress()
{
    // setText() emits textChanged before it returns. Without the flag that would run textEdited(),
    // which drops the highlight and unfolds the list.
    m_settingText = true;
    m_field->setText(shownAddress());
    // Out of focus the field shows where the address starts: its host and port.
    m_field->setCursorPosition(0);
    m_settingText = false;
}

QString BrowserAddressBar::shownAddress() const
{
    return m_page && !m_page->url().isEmpty() ? browserAddress::displayString(m_page->url()) : QString();
}

// Until the person edits the text the query is empty, so on focus the suggestions aren't narrowed
// down to the address of the page already shown.
std::vector<BrowserSuggestions::Section> BrowserAddressBar::sections() const
{
    if (!m_context)
        return {};
    return BrowserSuggestions::sections(m_edited ? m_field->text() : QString(), m_context->history()->entries());
}

// Derived from the state and not from the widget's visibility, so that commit() and the Escape key
// see the same answer that refreshList() acts on.
bool BrowserAddressBar::isListShown() const
{
    return m_focused && !m_folded && !isCovered() && !sections().empty();
}

bool BrowserAddressBar::isCovered() const
{
    return m_context && m_context->coversContent(window());
}

bool BrowserAddressBar::isOwnMenu(const QFocusEvent *event) const
{
    // The list's own menu (Remove from History) takes the focus while it is open; the list
    // stays for it. Any other loss of the focus closes the list.
    if (event->reason() != Qt::PopupFocusReason)
        return false;
    // The menu was created with the list as its parent, so the walk up from the open popup reaches
    // m_list. A popup that belongs to something else ends the walk at null, and the loss of focus
    // then counts.
    for (const QWidget *w = QApplication::activePopupWidget(); w; w = w->parentWidget())
        if (w == m_list)
            return true;
    return false;
}

// Puts the list 4 pixels below the 30 pixel high bar, in the coordinates of the list's parent.
// mapTo() requires that parent to be an ancestor of the bar, which holds in the pane: pane,
// header, bar. The height is left as show() computed it.
void BrowserAddressBar::placeList()
{
    QWidget *host = m_list->parentWidget();
    const QPoint at = mapTo(host, QPoint(0, 34));
    m_list->move(at);
    m_list->resize(width(), m_list->height());
}

void BrowserAddressBar::refreshList()
{
    if (!m_focused || m_folded || isCovered()) {
        m_list->hide();
        return;
    }
    // Placed first, because show() lays out the rows at the width the list has at that moment.
    placeList();
    m_list->show(sections(), m_highlighted);
}

void BrowserAddressBar::go(const QUrl &url)
{
    if (m_context)
        m_context->openInBrowser(url);
    // Clearing the focus normally reaches focusChanged(false) through the event filter. If the
    // field didn't really hold the focus, no event comes, and the call below ends the state
    // instead; focusChanged() ignores a repeated value, so both may happen.
    m_field->clearFocus();
    if (m_focused)
        focusChanged(false);
}

// Opens the highlighted suggestion if the list is shown, else what the text stands for. If the
// highlighted id is no longer among the suggestions, the text is used as well. Text that gives no
// address changes nothing, and the field keeps the focus for another try.
void BrowserAddressBar::commit()
{
    if (isListShown() && m_highlighted) {
        for (const auto &section : sections())
            for (const auto &g : section.suggestions)
                if (g.id() == *m_highlighted) {
                    go(g.url);
                    return;
                }
    }
    const auto url = browserAddress::browserURL(m_field->text());
    if (!url)
        return;
    // The words are kept only when the text turned into a search. This is the place where they
    // enter the history, as addressChanged() later passes none.
    const std::optional<QString> typed = browserAddress::isSearchAddress(*url)
        ? std::optional(m_field->text().trimmed())
        : std::nullopt;
    if (m_context)
        m_context->history()->record(*url, std::nullopt, typed, QDateTime::currentDateTimeUtc());
    go(*url);
}

// Moves through the suggestions as one flat list across sections, and unfolds a list that Escape
// had closed. The key counts as used even when there is nothing to highlight.
bool BrowserAddressBar::moveHighlight(int step)
{
    if (!m_focused)
        return false;
    m_folded = false;
    std::vector<BrowserSuggestions::Suggestion> flat;
    for (const auto &section : sections())
        for (const auto &g : section.suggestions)
            flat.push_back(g);
    if (flat.empty()) {
        refreshList();
        return true;
    }
    qsizetype at = -1;
    for (size_t i = 0; i < flat.size(); ++i)
        if (m_highlighted && flat[i].id() == *m_highlighted)
            at = qsizetype(i);
    // With three suggestions and none highlighted, down picks 0 and up picks 2. From there the
    // ends hold: down at 2 stays at 2, up at 0 stays at 0. A highlight whose suggestion has
    // vanished counts as none.
    const qsizetype next = at < 0 ? (step < 0 ? qsizetype(flat.size()) - 1 : 0)
                                  : std::clamp<qsizetype>(at + step, 0, qsizetype(flat.size()) - 1);
    m_highlighted = flat[size_t(next)].id();
    refreshList();
    return true;
}

// Takes the bar in and out of its editing state. Leaving puts the page's address back, so text
// that wasn't committed is dropped. The event filter, go() and takeFocusRequest() may all report
// the same change, and the early return keeps a repeat from clearing the highlight or folding
// state.
void BrowserAddressBar::focusChanged(bool focused)
{
    if (m_focused == focused)
        return;
    m_focused = focused;
    if (!focused) {
        showAddress();
    } else if (m_context && !m_context->isBrowserFocused()) {
        m_context->setBrowserFocused(true);
    }
    // Reset in both directions, so each visit to the field starts unfolded, without a highlight
    // and with an empty query. This comes before refreshList(), which reads all three.
    m_folded = false;
    m_edited = false;
    m_highlighted.reset();
    refreshList();
    update();
}

void BrowserAddressBar::textEdited()
{
    // Typing the page's own address back in counts as not edited, and the suggestions return to
    // those of an empty query.
    m_edited = m_field->text() != shownAddress();
    m_folded = false;
    m_highlighted.reset();
    refreshList();
}

void BrowserAddressBar::pageAddressChanged()
{
    // While the person is in the field, their text stays even if the page moves on;
    // focusChanged(false) shows the new address later.
    if (!m_focused)
        showAddress();
    // Loading counts too, so that a first load can be stopped before the page has an address.
    const bool has = m_page && (!m_page->url().isEmpty() || m_page->isLoading());
    m_reload->setVisible(has);
    if (m_page) {
        const bool loading = m_page->isLoading();
        m_reload->setIcon(int(loading ? Iconoir::xmark : Iconoir::refresh));
        m_reload->setToolTip(ui::plainTip(loading ? QStringLiteral("Stop") : QStringLiteral("Reload") + (m_context ? m_context->menuHint(QStringLiteral("browser.reload")) : QString())));
        m_reload->setAccessibleName(loading ? QStringLiteral("Stop") : QStringLiteral("Reload"));
    }
}

void BrowserAddressBar::takeFocusRequest()
{
    if (!m_context || !isVisible())
        return;
    // The context counts requests and answers, and the bars share both numbers. With request 4 and
    // answer 3 this bar takes the focus and sets the answer to 4; another bar then finds 4 < 4
    // false and stays out. A hidden bar leaves the request open, and showEvent() asks again.
    if (m_context->isBrowserFocused() && m_context->addressBarAnswered() < m_context->addressBarRequest()) {
        m_context->setAddressBarAnswered(m_context->addressBarRequest());
        m_field->setFocus(Qt::OtherFocusReason);
        // Called directly because setFocus() sends its focus event only once the window is active.
        // Where the event did arrive, this call does nothing.
        focusChanged(true);
        // The whole address is selected, so what the person types replaces it.
        m_field->selectAll();
    }
}

bool BrowserAddressBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::FocusIn)
            focusChanged(true);
        else if (event->type() == QEvent::FocusOut && !isOwnMenu(static_cast<QFocusEvent *>(event)))
            focusChanged(false);
        else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it
            // there claims the key, which then arrives as a KeyPress; the action runs only on that
            // second event, and returning true keeps it from the line edit.
            const bool press = event->type() == QEvent::KeyPress;
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (press)
                    commit();
                event->accept();
                return press;
            case Qt::Key_Up:
            case Qt::Key_Down:
                if (!m_focused)
                    return false;
                if (press)
                    moveHighlight(key->key() == Qt::Key_Up ? -1 : 1);
                event->accept();
                return press;
            case Qt::Key_Escape:
                // Escape is taken only while there is a list to fold, and folding keeps the text
                // and the focus. A second Escape passes through for others to use. Typing or an
                // arrow key unfolds the list again.
                if (!isListShown())
                    return false;
                if (press) {
                    m_folded = true;
                    m_highlighted.reset();
                    refreshList();
                }
                event->accept();
                return press;
            default:
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserAddressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(shape, ui::Palette::sunken.current());
    QColor border = m_focused ? ui::Palette::gold.color() : ui::Palette::lineStrong.current();
    if (m_focused)
        border.setAlphaF(0.45f);
    p.setPen(QPen(border, 1));
    p.drawPath(shape);
}

void BrowserAddressBar::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // The address is set before the focus request is answered, since setText() would undo the
    // selection that takeFocusRequest() makes.
    if (!m_focused)
        showAddress();
    takeFocusRequest();
}

void BrowserAddressBar::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placeList();
}

void BrowserAddressBar::moveEvent(QMoveEvent *e)
{
    QWidget::moveEvent(e);
    placeList();
}

// ---- tool controls ------------------------------------------------------------------------------

ToolControls::ToolControls(BrowserContext *context, BrowserPage *page, QString group, ToolTab tab, QWidget *parent)
    : QWidget(parent), m_context(context), m_page(page), m_group(std::move(group)), m_tab(std::move(tab))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_scheme = new HeaderIconButton(int(Iconoir::sunLight), this);
    m_scheme->setCheckable(true);
    m_scheme->setAccessibleName(QStringLiteral("Page appearance"));
    m_scheme->setObjectName(QStringLiteral("BrowserPageAppearance"));
    m_inspect = new HeaderIconButton(int(Iconoir::cursorPointer), this);
    m_inspect->setCheckable(true);
    m_inspect->setAccessibleName(QStringLiteral("Inspect"));
    m_inspect->setObjectName(QStringLiteral("BrowserInspect"));
    auto *more = new ui::MenuButton(this);
    more->setIcon(ui::icons::icon(Iconoir::moreHoriz, 15));
    more->setAutoRaise(true);
    more->setFixedSize(28, 28);
    more->setPopupMode(QToolButton::InstantPopup);
    more->setStyleSheet(QStringLiteral("QToolButton { border: none; } QToolButton::menu-indicator { image: none; width: 0; }"));
    more->setAccessibleName(QStringLiteral("More"));
    more->setObjectName(QStringLiteral("More"));
    m_more = more;
    m_menu = new QMenu(more);
    more->setMenu(m_menu);
    row->addWidget(m_scheme);
    row->addWidget(m_inspect);
    row->addWidget(more);
    // A checkable button has already flipped its own checked state when clicked arrives. refresh()
    // sets it again from the stored scheme, which is what the button has to show.
    connect(m_scheme, &QAbstractButton::clicked, this, [this] {
        if (!m_context)
            return;
        // The next scheme follows from what the page shows now, not from what is stored, so a tab
        // that merely follows the application also changes its look on the first click.
        const bool dark = pageScheme::shownDark(m_context->browsers()->scheme(m_tab.id, m_group), m_context->appIsDark());
        m_context->browsers()->setScheme(pageScheme::next(dark), m_tab.id, m_group);
        refresh();
    });
    connect(m_inspect, &QAbstractButton::clicked, this, [this] {
        if (m_context)
            m_context->toggleDesign();
        refresh();
    });
    connect(m_menu, &QMenu::aboutToShow, this, &ToolControls::refresh);
    connect(context, &BrowserContext::changed, this, &ToolControls::refresh);
    connect(context, &BrowserContext::historyChanged, this, &ToolControls::refresh);
    if (page)
        connect(page, &WebPage::urlChanged, this, &ToolControls::refresh);
    ui::tagComponent(this, QStringLiteral("ToolControls"));
    refresh();
}

void ToolControls::refresh()
{
    if (!m_context)
        return;
    const bool appDark = m_context->appIsDark();
    const BrowserScheme stored = m_context->browsers()->scheme(m_tab.id, m_group);
    const bool dark = pageScheme::shownDark(stored, appDark);
    m_scheme->setIcon(int(dark ? Iconoir::halfMoon : Iconoir::sunLight));
    m_scheme->setChecked(pageScheme::forced(stored, appDark));
    m_scheme->setToolTip(dark ? QStringLiteral("Page shown dark \u00B7 Click for light") : QStringLiteral("Page shown light \u00B7 Click for dark"));
    m_scheme->setAccessibleDescription(dark ? QStringLiteral("Dark") : QStringLiteral("Light"));
    const bool hasAddress = m_page && !m_page->url().isEmpty();
    const bool designing = m_context->isDesigningInKeyWindow();
    m_inspect->setChecked(designing);
    m_inspect->setEnabled(hasAddress);
    m_inspect->setToolTip(designing ? QStringLiteral("Stop inspecting") : QStringLiteral("Inspect: click an element to attach it"));

    // The menu is rebuilt on each refresh. clear() deletes the actions it owns, so none of the
    // pointers below may be kept past this method.
    m_menu->clear();
    QPointer<BrowserContext> ctx = m_context;
    QPointer<BrowserPage> page = m_page;
    // The address is read when the entry is chosen, not when the menu was built, so a page that
    // has moved on since then opens where it is now.
    QAction *open = m_menu->addAction(QStringLiteral("Open in Browser"), this, [ctx, page] {
        if (ctx && page && !page->url().isEmpty())
            ctx->openExternally(page->url());
    });
    open->setEnabled(hasAddress);
    QAction *clear = m_menu->addAction(QStringLiteral("Clear History"), this, [ctx] {
        if (!ctx)
            return;
        ctx->history()->setEntries({});
        ctx->history()->save();
    });
    clear->setEnabled(!m_context->history()->entries().empty());
    QAction *inspector = m_menu->addAction(QStringLiteral("Show Web Inspector"), this, [ctx] {
        if (ctx)
            ctx->toggleWebInspector();
    });
    inspector->setEnabled(hasAddress);
    m_menu->addSeparator();
    // Copies for the queued call below, which must not reach into this widget: by the time it
    // runs, the controls may be gone.
    const QString group = m_group;
    const ToolTab tab = m_tab;
    m_menu->addAction(QStringLiteral("Close Browser"), this, [ctx, tab, group] {
        // After the menu is done: closing the tab takes this pane and its menu away.
        QMetaObject::invokeMethod(ctx, [ctx, tab, group] {
            if (ctx)
                ctx->closeTab(tab, group);
        }, Qt::QueuedConnection);
    });
    m_scheme->update();
    m_inspect->update();
}

// ---- the empty page -----------------------------------------------------------------------------

void BrowserEmpty::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), ui::Palette::background.current());
    const QFont body = ui::Typography::body.font(), caption = ui::Typography::caption.font();
    const QFontMetricsF fb(body), fc(caption);
    const double icon = 22;
    const double total = icon + 8 + fb.height() + 8 + fc.height();
    // Centres icon, gaps and both lines as one block. With line heights of 20 and 16 the block is
    // 22 + 8 + 20 + 8 + 16 = 74 high, so in a height of 474 it starts at y 200.
    double y = (height() - total) / 2;
    drawIcon(p, int(Iconoir::globe), QRectF(0, y, width(), icon), icon, ui::Palette::inkMuted.current());
    y += icon + 8;
    p.setFont(body);
    p.setPen(ui::Palette::inkSecondary.current());
    p.drawText(QRectF(0, y, width(), fb.height()), Qt::AlignHCenter | Qt::AlignVCenter, line1());
    y += fb.height() + 8;
    p.setFont(caption);
    p.setPen(ui::Palette::inkMuted.current());
    p.drawText(QRectF(0, y, width(), fc.height()), Qt::AlignHCenter | Qt::AlignVCenter, line2());
}

// ---- the pane -----------------------------------------------------------------------------------

BrowserPane::BrowserPane(BrowserContext *context, QString group, ToolTab tab, QWidget *parent)
    : QWidget(parent), m_context(context), m_group(std::move(group)), m_tab(std::move(tab))
{
    // May be null, as when the web engine cannot start. The pane is then built all the same, and
    // each use of the page tests for it.
    m_page = context->page(m_group, m_tab);
    setAccessibleName(QStringLiteral("Browser"));
    m_header = new QWidget(this);
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(12, 0, 16, 0);
    row->setSpacing(8);
    m_nav = new BrowserNavButtons(context, m_page, m_header);
    m_empty = new BrowserEmpty(this);
    // Created with the pane as parent so that its suggestion list hangs on the pane and can lie
    // over the content. The next line moves only the bar into the header, and the list stays where
    // it is.
    m_bar = new BrowserAddressBar(context, m_page, m_group, m_tab, this);
    m_bar->setParent(m_header);
    m_controls = new ToolControls(context, m_page, m_group, m_tab, m_header);
    row->addWidget(m_nav);
    row->addWidget(m_bar, 1);
    row->addWidget(m_controls);
    if (m_page) {
        connect(m_page, &WebPage::urlChanged, this, &BrowserPane::addressChanged);
        // The title often arrives after the address, so addressChanged() may have recorded the
        // visit with an older one. This puts the right title on the entry for the current address.
        connect(m_page, &WebPage::titleChanged, this, [this](const QString &title) {
            if (m_context && m_page && !m_page->url().isEmpty())
                m_context->history()->setTitle(title, m_page->url());
        });
        connect(m_page, &BrowserPage::loadingChanged, this, &BrowserPane::refresh);
        // Queued, so refresh() runs from the event loop after the handlers connected directly to
        // this signal are done, and reads the view's message then.
        connect(m_page, &WebPage::processEnded, this, &BrowserPane::refresh, Qt::QueuedConnection);
        connect(m_page, &BrowserPage::windowRefused, this, &BrowserPane::refresh);
    }
    // Why a window the page asked for did not open, over the page's foot.
    m_windowRefusal = new QLabel(this);
    m_windowRefusal->setObjectName(QStringLiteral("BrowserWindowRefusal"));
    m_windowRefusal->setTextFormat(Qt::PlainText);
    m_windowRefusal->setWordWrap(true);
    m_windowRefusal->setAlignment(Qt::AlignCenter);
    m_windowRefusal->setFont(ui::Typography::caption.font());
    m_windowRefusal->setContentsMargins(12, 6, 12, 6);
    ui::setThemedStyleSheet(m_windowRefusal, QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; }"),
                            {ui::Palette::goldText, ui::Palette::goldWash});
    m_windowRefusal->hide();
    connect(context, &BrowserContext::changed, this, &BrowserPane::refresh);
    // Installed on the application because presses and keys go to the widgets inside the page and
    // not to the pane. The filter thus sees the events of the whole program and has to tell by
    // parentage which concern it.
    qApp->installEventFilter(this);
    ui::tagComponent(this, QStringLiteral("BrowserPane"));
    // Last, because refresh() ends in layoutContent(), which uses the header, the bar and the
    // empty state without testing them.
    refresh();
}

BrowserPane::~BrowserPane()
{
    qApp->removeEventFilter(this);
}

bool BrowserPane::isInsidePage(QObject *object) const
{
    if (!m_web)
        return false;
    for (QObject *o = object; o; o = o->parent())
        if (o == m_web)
            return true;
    return false;
}

bool BrowserPane::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseButtonDblClick
        || type == QEvent::MouseMove || type == QEvent::Wheel || type == QEvent::ContextMenu || type == QEvent::TouchBegin
        || type == QEvent::TouchUpdate || type == QEvent::TouchEnd || type == QEvent::DragEnter || type == QEvent::DragMove
        || type == QEvent::Drop;
    const bool keys = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride
        || type == QEvent::InputMethod;
    // While the shield covers the page, nothing of the pointer or the keyboard reaches it.
    if (m_shield && (mouse || keys) && isInsidePage(watched)) {
        // Returning true keeps the event from the page's widget, and accepting it keeps Qt from
        // offering it to the parents of that widget.
        event->accept();
        return true;
    }
    // Any press within the pane makes the browser the focused part. Presses are also reported for
    // native windows, which aren't widgets, and those are skipped. The event isn't consumed, so
    // the widget below still gets its click.
    if (type == QEvent::MouseButtonPress && watched->isWidgetType()) {
        for (QObject *o = watched; o; o = o->parent())
            if (o == this) {
                if (m_context && !m_context->isBrowserFocused())
                    m_context->setBrowserFocused(true);
                break;
            }
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserPane::addressChanged(const QUrl &url)
{
    if (!m_context || url.isEmpty())
        return;
    ToolboxStore *store = m_context->browsers();
    const auto tabs = store->state(m_group).layout().allTabs();
    // A page can still report an address after its tab has left the layout; that address isn't
    // stored for the tab, though the visit is recorded below. A tab without an id counts as held.
    const bool held = !m_tab.id || std::find(tabs.begin(), tabs.end(), m_tab) != tabs.end();
    if (held)
        store->setURL(url, m_tab.id, m_group);
    m_context->history()->record(url, m_page ? std::optional(m_page->title()) : std::nullopt, std::nullopt, QDateTime::currentDateTimeUtc());
    runDesignPick();
}

// Starts or cancels picking an element when design mode, the address or the loading state changes.
// Both refresh() and addressChanged() call it often, and the stored key keeps one state from
// starting a second pick. With design mode on, (on, A, loading) only stores the key, (on, A,
// loaded) starts a pick, and going to B repeats both steps, so the pick follows the person to the
// new page.
void BrowserPane::runDesignPick()
{
    if (!m_context || !m_page)
        return;
    const bool on = m_context->designGroup() == m_group;
    const std::tuple<bool, QUrl, bool> key {on, m_page->url(), m_page->isLoading()};
    if (m_designKey == key)
        return;
    // True if design mode was on at the last key, even if no pick had started yet, for example
    // while loading. The script therefore first tests that its object exists.
    const bool wasPicking = m_designKey && std::get<0>(*m_designKey);
    m_designKey = key;
    // Design mode ended elsewhere: the running pick settles with nothing.
    if (!on && wasPicking)
        m_page->runJavaScript(QStringLiteral("window.__quorvelInspect && window.__quorvelInspect.cancel()"), web::applicationWorld);
    if (on && !m_page->url().isEmpty() && !m_page->isLoading())
        m_context->pickDesignElement(m_page, m_group);
}

void BrowserPane::refresh()
{
    if (!m_context)
        return;
    // Without a page (the web engine cannot start) or with a page whose process ended, the
    // view stands in the page's place and says why.
    const bool showPage = (m_page && (!m_page->url().isEmpty() || m_page->isLoading())) || (!m_page && webEngine::problem())
        || (m_web && !m_web->message().isEmpty());
    // The view is created the first time there is something to show. After that it is only hidden
    // and shown, so the page isn't taken out of its view.
    if (showPage && !m_web) {
        m_web = new OnePlaceWebView(m_context, m_page, this);
        m_web->show();
    }
    m_empty->setVisible(!showPage);
    if (m_web)
        m_web->setVisible(showPage);
    const QString refusedWindow = m_page ? m_page->refusedWindow() : QString();
    if (m_windowRefusal && (refusedWindow != m_windowRefusal->text() || m_windowRefusal->isHidden() != refusedWindow.isEmpty())) {
        m_windowRefusal->setText(refusedWindow);
        m_windowRefusal->setAccessibleName(refusedWindow);
        m_windowRefusal->setVisible(!refusedWindow.isEmpty());
        layoutContent();
    }
    // The page's own appearance: the tab's scheme against the application's.
    if (m_page) {
        const QString scheme = schemeWord(pageScheme::shownDark(m_context->browsers()->scheme(m_tab.id, m_group), m_context->appIsDark()));
        // refresh() runs on every change of the context, so the page is told only when the word
        // differs from the last one sent.
        if (scheme != m_appliedScheme) {
            m_appliedScheme = scheme;
            m_page->setScheme(scheme);
        }
    }
    const auto driver = m_context->drivingSession(m_group, m_tab);
    if (driver != m_driver) {
        m_driver = driver;
        // Not deleted at once: the shield's own button may be what changed the driver.
        if (m_shield) {
            m_shield->hide();
            m_shield->deleteLater();
            // Cleared at once although the widget lives until the event loop deletes it.
            // eventFilter() stops blocking input from here on, and the shield's own callback can
            // tell by it that control was handed back.
            m_shield = nullptr;
        }
        if (driver) {
            QPointer<BrowserContext> ctx = m_context;
            const QString group = m_group;
            const ToolTab tab = m_tab;
            // Guarded pointers and copies, since taking control changes the context and the pane
            // might not outlive that call. The focus goes to the page only if the shield was
            // removed meanwhile; if another driver put up a new one, the keyboard stays away.
            QPointer<BrowserPane> self(this);
            m_shield = new AgentBrowserShield(driver->agent, driver->session, [ctx, group, tab, self] {
                if (ctx)
                    ctx->takeControl(group, tab);
                // The page has the keyboard once the person took it back.
                if (self && !self->m_shield && self->m_web && self->m_web->webView())
                    self->m_web->webView()->setFocus(Qt::OtherFocusReason);
            }, this);
            m_shield->show();
            // The keyboard leaves the page with the shield up.
            if (QWidget *focus = QApplication::focusWidget(); focus && isInsidePage(focus))
                m_shield->setFocus(Qt::OtherFocusReason);
        } else if (m_web && m_web->webView() && m_context->isBrowserFocused()) {
            m_web->webView()->setFocus(Qt::OtherFocusReason);
        }
    }
    // Comes after the view and the shield may have been created above, as both get their geometry
    // and their place in the stack here.
    layoutContent();
    runDesignPick();
}

void BrowserPane::resizeEvent(QResizeEvent *)
{
    layoutContent();
}

// The header takes y 0 to 43, paintEvent() draws the line at 44 and the content starts at 45. Each
// raise() puts a widget on top of those before it, so the order of calls is the stacking: shield,
// refusal notice, header and last the suggestion list, which has to lie over the page.
void BrowserPane::layoutContent()
{
    m_header->setGeometry(0, 0, width(), 44);
    const QRect content(0, 45, width(), std::max(0, height() - 45));
    m_empty->setGeometry(content);
    if (m_web)
        m_web->setGeometry(content);
    if (m_shield) {
        m_shield->setGeometry(content);
        m_shield->raise();
    }
    if (m_windowRefusal && !m_windowRefusal->isHidden()) {
        // At most 520 wide, with at least 16 free on each side: a content width of 800 gives 520
        // at x 140, one of 400 gives 368 at x 16. The text wraps, so the height can be asked for
        // only once the width is known.
        const int w = std::min(content.width() - 32, 520);
        const int h = m_windowRefusal->heightForWidth(w);
        m_windowRefusal->setGeometry(content.x() + (content.width() - w) / 2, content.bottom() - h - 16, w, h);
        m_windowRefusal->raise();
    }
    m_header->raise();
    // The bar's own moveEvent() fires only when it moves within the header, so the list is placed
    // again whenever the pane lays itself out.
    m_bar->placeList();
    m_bar->list()->raise();
}

void BrowserPane::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ui::Palette::background.current());
    p.fillRect(QRect(0, 44, width(), 1), ui::Palette::line.current());
}

} // namespace quorvel
