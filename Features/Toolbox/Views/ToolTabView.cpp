/*
 * Reads what one tab shows from the context, fits it to the width the tab is given, paints it and
 * passes user input on. refresh() fills m_content through contentOf(); labelWidth() adds up the
 * row from it and sizeFor() adds the room of the close button. shown() compares that with the real
 * width and decides what has to go, and painting, marks() and the tips work from its answer, so
 * drawing and hit areas agree. Clicks, keys, menu entries and accessibility actions go to the
 * store, the context or, by signal, to whoever listens, and the visible result comes back through
 * setState() or refresh().
 */
#include "Features/Toolbox/Views/ToolTabView.h"

#include "Features/Toolbox/Drag/TabPress.h"
#include "Features/Toolbox/Drag/ToolDragGhost.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "Features/Toolbox/Views/TabPlacement.h"
#include "Features/Toolbox/Views/ToolboxContext.h"
#include "Features/Toolbox/Views/ToolboxRules.h"
#include "UI/Controls/MiniSpinner.h"
#include "UI/Controls/SegmentWell.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/PlainText.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace quorvel {

using namespace ui;

namespace {

// These lengths are shared by labelWidth(), leastWidth(), marks(), shown() and paintEvent(), which
// each walk the row from the left. A part that gains or loses width in one of them must do so in
// the others, or the text is cut at the wrong place and the marks drift from it.
constexpr qreal kLead = 10;
constexpr qreal kTrailFront = 2;
constexpr qreal kTrail = 10;
// The icon and the spinner share this box, so the title does not shift when the tab becomes busy.
constexpr qreal kIconBox = 16;
constexpr qreal kGap = 6;
constexpr qreal kCloseSide = 20;
constexpr qreal kClosePad = 6;
constexpr qreal kPartGap = 2;
// The fade reaches 26 back from the end of the label; its first 12 are the ramp and the other 14
// are blank.
constexpr qreal kFade = 26;
constexpr qreal kFadeRamp = 12;
constexpr qreal kBadgeMin = 16;
constexpr qreal kMarkSide = 10 * 4.0 / 3.0;
// The characters of its title a tab narrowed for room keeps before the ellipsis.
constexpr qsizetype kTitleHead = 3;

QFont titleFont() { return Typography::captionStrong.font(); }
QFont secondaryFont() { return Typography::caption.font(); }
QFont badgeFont() { return FontSpec {"IBMPlexSans-SmBld", 10, TextStyle::caption2}.font(); }

// The close button: an xmark in a 20-point square, named for the tool.
class CloseButton : public QAbstractButton {
public:
    // Reached with Tab after its tab; a click leaves the keyboard where it was.
    CloseButton(QWidget *parent) : QAbstractButton(parent) { setFocusPolicy(Qt::TabFocus); }
    QSize sizeHint() const override { return {int(kCloseSide), int(kCloseSide)}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal side = 10 * 4.0 / 3.0;
        icons::paint(p, Iconoir::xmark, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                     Palette::inkMuted.current(), icons::strokeWidthForWeight(QFont::DemiBold));
    }
};

// The tab to accessibility: a page tab named for its tool, selected while in front, with the
// press as its default action and its moves as named actions, offered whatever its position.
class TabAccessible : public QAccessibleWidget {
public:
    // The cast in view() relies on this constructor taking nothing but a ToolTabView.
    explicit TabAccessible(ToolTabView *tab) : QAccessibleWidget(tab, QAccessible::PageTab) {}

    QAccessible::State state() const override
    {
        // Starts from the widget's own state, so focus, visibility and the like are still
        // reported.
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.selected = view()->isFront();
        return s;
    }
    QStringList actionNames() const override
    {
        // Names are offered even where a move has no effect, so doAction() must accept each of
        // them at any position.
        return {pressAction(), moveLeft(), moveRight(), moveToNewWindow()};
    }
    void doAction(const QString &name) override
    {
        // The press goes through select(), so mayClick can refuse it just as it refuses a click.
        // An unknown name does nothing.
        ToolTabView *tab = view();
        if (name == pressAction())
            tab->select();
        else if (name == moveLeft())
            tab->moveBy(-1);
        else if (name == moveRight())
            tab->moveBy(1);
        else if (name == moveToNewWindow())
            tab->moveToNewWindow();
    }

    static QString moveLeft() { return QStringLiteral("Move left"); }
    static QString moveRight() { return QStringLiteral("Move right"); }
    static QString moveToNewWindow() { return QStringLiteral("Move to new window"); }

private:
    ToolTabView *view() const { return static_cast<ToolTabView *>(widget()); }
};

// Qt asks a factory for an object by class name. The name must match the meta-object's, namespace
// included: after a rename without a change here, the tab would fall back to the plain widget
// interface. Null for other classes lets Qt go on looking.
QAccessibleInterface *tabAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("quorvel::ToolTabView") && object && object->isWidgetType())
        return new TabAccessible(static_cast<ToolTabView *>(object));
    return nullptr;
}

} // namespace

// Builds the content from nothing but its arguments, so it can be called without a tab view. Parts
// a kind does not set keep their defaults: no secondary text, not busy, not published, no
// comments.
ToolTabView::Content ToolTabView::contentOf(const ToolboxContext &context, const QString &group, const ToolTab &tab)
{
    Content c;
    const QString key = toolMoves::pageKey(group, tab.id);
    // The session is looked up just for the three kinds that read it below; for the others it
    // stays empty.
    const std::optional<Session> session = tab.tool == Tool::plan || tab.tool == Tool::terminal || tab.tool == Tool::changes
        ? context.tabSession(tab)
        : std::nullopt;
    switch (tab.tool) {
    case Tool::browser: {
        // Without a store there is no address, and title and port are then worked out from an
        // empty one.
        const std::optional<QUrl> url = context.browsers() ? context.browsers()->url(tab.id, group) : std::nullopt;
        c.title = toolboxRules::tabTitle(context.livePageTitle(key), url);
        c.secondary = toolboxRules::localPort(url);
        c.busy = context.isPageLoading(key);
        break;
    }
    case Tool::canvas:
        c.title = toolboxRules::tabTitle(context.canvasName(group, tab));
        // A count that is unknown or zero leaves the secondary text out rather than showing a
        // zero.
        if (const auto boards = context.canvasBoardCount(key); boards && *boards > 0)
            c.secondary = toolboxRules::boardsText(*boards);
        c.busy = context.isCanvasBusy(key);
        c.published = context.isPublished(group, tab);
        break;
    case Tool::plan:
        c.title = toolboxRules::tabTitle(context.planTitle(tab));
        c.busy = session && session->plan && session->plan->writing;
        // A plan tab without an id is never asked about and counts as not published.
        c.published = tab.id && context.isPublished(group, tab);
        break;
    case Tool::terminal:
        c.title = toolboxRules::tabTitle(context.terminalTitle(tab));
        c.busy = session && session->status == SessionStatus::working;
        break;
    case Tool::changes:
        // Falls back in steps: the fixed word without a session, then the session's title, then
        // its name if it has no title.
        c.title = toolboxRules::tabTitle(!session ? QStringLiteral("Changes") : session->title ? *session->title : session->name);
        if (session && session->changes)
            c.secondary = toolboxRules::filesText(session->changes->files);
        c.busy = session && session->changes && session->changes->pushing;
        break;
    default:
        // A kind a feature registered later is titled by its kind.
        c.title = toolboxRules::toolTitle(tab.tool);
        break;
    }
    // A browser tab keeps a count of 0, so it never gets a badge.
    if (tab.tool != Tool::browser)
        c.comments = context.commentCount(group, tab);
    return c;
}

ToolTabView::ToolTabView(ToolboxContext *context, QString group, ToolTab tab, QWidget *parent)
    : QWidget(parent), m_context(context), m_group(std::move(group)), m_tab(std::move(tab))
{
    // A function-local static runs its initializer once, on the first tab built, and that one
    // factory serves all later tabs.
    static const bool installed = (QAccessible::installFactory(&tabAccessible), true);
    (void)installed;
    setObjectName(QStringLiteral("ToolTabView"));
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    // Each tab is a Tab stop, as the kit's tabs are; a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    m_close = new CloseButton(this);
    m_close->setObjectName(QStringLiteral("ToolTabClose"));
    const QString closeTitle = QStringLiteral("Close ") + toolboxRules::toolTitle(m_tab.tool);
    m_close->setToolTip(ui::plainTip(closeTitle));
    m_close->setAccessibleName(closeTitle);
    // Hidden explicitly, since a child that was never hidden would appear together with its
    // parent. From here on placeChildren() decides.
    m_close->hide();
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_context->closeTab(m_tab, m_group); });
    m_spinner = new MiniSpinner(int(kIconBox), 2, this);
    m_spinner->hide();
    // The press tracker tells a click from a drag and hands both on.
    m_press = new TabPress(this);
    connect(m_press, &TabPress::clicked, this, [this] { select(); });
    connect(m_press, &TabPress::dragged, this, [this] { emit dragged(); });
    connect(m_press, &TabPress::dragEnded, this, &ToolTabView::dragEnded);
    // The press tracker reports hover apart from the enter and leave events. isHovered() is true
    // while either of them says so, hence the second flag instead of a call to setHovering().
    connect(m_press, &TabPress::hoverChanged, this, [this](bool inside) {
        m_hoveringLabel = inside;
        placeChildren();
        update();
    });
    // Comes last because it shows, hides and places the spinner and the close button, which must
    // exist by then.
    refresh();
}

void ToolTabView::setState(std::vector<ToolTab> tools, bool isFront, bool compact)
{
    // The list is stored before the early return: the order of the tabs can change while front and
    // compact stay as they are, and the context menu works out its move entries from it.
    m_tools = std::move(tools);
    if (isFront == m_isFront && compact == m_compact)
        return;
    m_isFront = isFront;
    m_compact = compact;
    refresh();
}

void ToolTabView::refresh()
{
    // Everything below depends on the new content. updateGeometry() is needed because the size
    // hint is computed from it; without that call a layout would keep the width of the old title.
    m_content = contentOf(*m_context, m_group, m_tab);
    const QString name = toolboxRules::toolTitle(m_tab.tool);
    // A compact tab draws no title, so the title moves into the accessible name and the tip.
    setAccessibleName(m_compact ? name + QStringLiteral(", ") + m_content.title : name);
    setToolTip(ui::plainTip(m_compact ? m_content.title : QString()));
    m_spinner->setVisible(m_content.busy);
    updateGeometry();
    placeChildren();
    update();
}

void ToolTabView::setHovering(bool on)
{
    if (on == m_hovering)
        return;
    m_hovering = on;
    placeChildren();
    update();
}

// The width of the pill: the number plus 8, but at least 16. A number 6 wide gives 14 and is
// raised to 16, which makes a circle; one 14 wide gives 22.
qreal ToolTabView::badgeWidth() const
{
    if (m_content.comments < 1)
        return 0;
    return std::max(kBadgeMin, QFontMetricsF(badgeFont()).horizontalAdvance(QString::number(m_content.comments)) + 8);
}

// The full width of the row without the close button, before any cutting. Each optional part
// brings its own gap, so a missing part leaves no hole. A back tab with a title 30 wide and
// nothing else takes 10 + 16 + 10 + 6 + 30 = 72; a compact one takes 36.
qreal ToolTabView::labelWidth(bool isFront, bool compact) const
{
    qreal w = kLead + kIconBox + (isFront ? kTrailFront : kTrail);
    if (compact)
        return w;
    w += kGap + QFontMetricsF(titleFont()).horizontalAdvance(m_content.title);
    if (m_content.secondary)
        w += kGap + QFontMetricsF(secondaryFont()).horizontalAdvance(*m_content.secondary);
    if (m_content.published)
        w += kGap + kMarkSide;
    if (m_content.comments > 0)
        w += kGap + badgeWidth();
    return w;
}

// A front tab holds 2 + 20 + 6 = 28 more for its close button. A back tab gets no such room,
// because there the button lies over the label and hovering must not change the width. Rounding up
// keeps a fraction of a pixel from cutting the text.
QSize ToolTabView::sizeFor(bool isFront, bool compact) const
{
    qreal w = labelWidth(isFront, compact);
    if (isFront && !compact)
        w += kPartGap + kCloseSide + kClosePad;
    return {int(std::ceil(w)), height};
}

// Has to run after each change of width, front, compact or hover, as all four enter into it. The
// button takes the same place in both cases: in a tab 150 wide it starts at 150 - 6 - 20 = 124.
void ToolTabView::placeChildren()
{
    const bool inRow = m_isFront && !m_compact;
    const bool over = !m_isFront && isHovered() && !m_compact;
    m_close->setVisible(inRow || over);
    const int x = int(width() - kClosePad - kCloseSide);
    m_close->setGeometry(x, (height - int(kCloseSide)) / 2, int(kCloseSide), int(kCloseSide));
    m_spinner->setGeometry(int(kLead), (height - int(kIconBox)) / 2, int(kIconBox), int(kIconBox));
}

void ToolTabView::resizeEvent(QResizeEvent *)
{
    placeChildren();
}

void ToolTabView::enterEvent(QEnterEvent *)
{
    setHovering(true);
}

void ToolTabView::leaveEvent(QEvent *)
{
    setHovering(false);
}

void ToolTabView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, 8, 8);
    if (m_isFront)
        p.fillPath(shape, Palette::sunken.current());
    else if (isHovered())
        p.fillPath(shape, Palette::sunken.opacity(0.5));
    // The outline is inset by half its pen width so that the whole line falls inside the widget;
    // the radius shrinks by the same half to stay parallel to the fill.
    if (m_isFront) {
        QPainterPath inner;
        inner.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
        p.setPen(QPen(m_context->isBrowserFocused() ? Palette::gold.opacity(0.45) : Palette::lineStrong.current(), 1));
        p.drawPath(inner);
    }

    // The label's content, faded over its last 26 points while a hovered tab shows its close
    // button over it.
    const qreal labelEnd = labelWidth(m_isFront, m_compact);
    const bool fades = !m_isFront && isHovered() && !m_compact;
    // The label gets a layer of its own because the fade below erases pixels: done straight on the
    // widget, it would take the background with it. The layer is sized in device pixels and told
    // its ratio, so drawing stays in the tab's coordinates and sharp on dense screens.
    QImage layer(size() * devicePixelRatioF(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(devicePixelRatioF());
    // A new QImage holds undefined pixels, so it must be cleared before anything is drawn.
    layer.fill(Qt::transparent);
    {
        QPainter l(&layer);
        l.setRenderHint(QPainter::Antialiasing);
        l.setRenderHint(QPainter::TextAntialiasing);
        qreal x = kLead;
        const qreal mid = height / 2.0;
        // While the tab is busy the spinner, a child widget, fills this box instead.
        if (!m_content.busy) {
            const QColor iconColor = !m_isFront ? Palette::inkMuted.current()
                : m_tab.tool == Tool::browser  ? Palette::ink.current()
                                               : Palette::gold.color();
            const qreal side = 13 * 4.0 / 3.0;
            icons::paint(l, toolIcon(m_tab.tool), QRectF(x + (kIconBox - side) / 2, mid - side / 2, side, side), iconColor,
                         icons::strokeWidthForWeight(QFont::DemiBold));
        }
        x += kIconBox;
        if (!m_compact) {
            x += kGap;
            const QFont tf = titleFont();
            const QFontMetricsF tm(tf);
            l.setFont(tf);
            l.setPen(m_isFront ? Palette::ink.current() : Palette::inkSecondary.current());
            const Shown shown = this->shown();
            // drawText() at a point takes the baseline, not the top. With a line height of 16 and
            // an ascent of 12 it lies at 16 - 8 + 12 = 20.
            l.drawText(QPointF(x, mid - tm.height() / 2 + tm.ascent()), shown.title);
            if (shown.secondary) {
                // Advances by the title as drawn, which may be cut, so the secondary text follows
                // it closely. marks() measures the same way.
                x += tm.horizontalAdvance(shown.title) + kGap;
                const QFont sf = secondaryFont();
                const QFontMetricsF sm(sf);
                l.setFont(sf);
                l.setPen(Palette::inkFaint.current());
                l.drawText(QPointF(x, mid - sm.height() / 2 + sm.ascent()), *shown.secondary);
            }
            const Marks marks = this->marks();
            if (marks.published)
                icons::paint(l, Iconoir::globe, *marks.published, Palette::green.color(), icons::strokeWidthForWeight(QFont::DemiBold));
            if (marks.comments) {
                const QRectF badge = *marks.comments;
                QPainterPath pill;
                pill.addRoundedRect(badge, 8, 8);
                l.fillPath(pill, Palette::blue.color());
                l.setFont(badgeFont());
                l.setPen(Palette::nearBlack.color());
                l.drawText(badge, Qt::AlignCenter, QString::number(m_content.comments));
            }
        }
        if (fades) {
            // Full strength up to a 12-point ramp, then 14 points gone, inside the padding.
            const qreal end = labelEnd - kTrail;
            // For a label that ends at 120, end is 110: the text is whole up to 84, fades until 96
            // and is gone from there on.
            QLinearGradient mask(end - kFade, 0, end - kFade + kFadeRamp, 0);
            mask.setColorAt(0, Qt::black);
            mask.setColorAt(1, Qt::transparent);
            // DestinationIn keeps what is already drawn in proportion to the alpha of what is
            // painted over it, so black keeps it and transparent erases it. It affects just the
            // filled rectangles, which is why the part left of the ramp stays untouched.
            l.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            l.fillRect(QRectF(end - kFade, 0, kFadeRamp, height), mask);
            l.fillRect(QRectF(end - kFade + kFadeRamp, 0, width(), height), Qt::transparent);
        }
    }
    p.drawImage(QPointF(0, 0), layer);
}

// Starts with everything and takes parts away until the shortfall is covered. lacking is what is
// still missing, and each part removed gives back its width and the gap before it, the same sums
// that labelWidth() added.
ToolTabView::Shown ToolTabView::shown() const
{
    Shown out {m_content.title, m_content.secondary, m_content.published, m_content.comments > 0};
    // A tab placed narrower than its content gives up its secondary text first, cut in its
    // middle and then left out; then its published mark and comment badge, which the pane's
    // header under the front tab shows too; and only then the end of its title, whose head it
    // keeps.
    qreal lacking = sizeFor(m_isFront, m_compact).width() - width();
    if (m_compact || lacking <= 0)
        return out;
    // A local page's port is what tells it from the page beside it ("localhost :3000" and
    // "localhost :3001"): the end of the title goes before it, down to the title's head.
    if (isPort(out.secondary)) {
        const QFontMetricsF tm(titleFont());
        const qreal whole = tm.horizontalAdvance(m_content.title);
        const qreal spare = whole - tm.horizontalAdvance(titleHead());
        // The head with its ellipsis can be as wide as a short title of narrow letters or wider;
        // then there is nothing to gain and the title stays whole.
        if (spare > 0) {
            // Takes no more than is needed. With a title 70 wide, a head 25 wide and 30 lacking,
            // the title is cut to 40 and the port stays whole; with 60 lacking it goes down to the
            // head and 15 are still to be found.
            const qreal cut = std::min(spare, lacking);
            out.title = cut >= spare ? titleHead() : tm.elidedText(m_content.title, Qt::ElideRight, whole - cut);
            lacking -= cut;
            // Widths are whole pixels: less than one left over cuts nothing more.
            if (lacking < 1)
                return out;
        }
    }
    if (out.secondary) {
        const QFontMetricsF sm(secondaryFont());
        const qreal whole = sm.horizontalAdvance(*out.secondary);
        // For a text 60 wide with no port and 20 lacking, 40 are kept and the rest of the tab
        // stays whole. With 80 lacking, kept is -20, so the text goes and gives back 66; the
        // remaining 14 are covered by a badge 16 wide with its gap, and the published mark stays.
        const qreal kept = whole - lacking;
        // Cut to less than a character each side of its ellipsis it says nothing: it goes.
        if (kept >= sm.horizontalAdvance(QStringLiteral("0\u20260"))) {
            out.secondary = sm.elidedText(*out.secondary, Qt::ElideMiddle, kept);
            return out;
        }
        out.secondary.reset();
        lacking -= kGap + whole;
    }
    if (lacking > 0 && out.comments) {
        out.comments = false;
        lacking -= kGap + badgeWidth();
    }
    if (lacking > 0 && out.published) {
        out.published = false;
        lacking -= kGap + kMarkSide;
    }
    if (lacking <= 0)
        return out;
    const QFontMetricsF tm(titleFont());
    out.title = tm.elidedText(m_content.title, Qt::ElideRight, std::max<qreal>(0, tm.horizontalAdvance(m_content.title) - lacking));
    return out;
}

// A lower bound for whoever lays the tabs out, worked out for the present front and compact state.
// It changes with the content, so it must be asked again after a refresh.
int ToolTabView::leastWidth() const
{
    // The icon, the head of the title and, in front, the close button.
    const QFontMetricsF tm(titleFont());
    qreal w = kLead + kIconBox + (m_isFront ? kTrailFront : kTrail);
    if (!m_compact)
        w += kGap + tm.horizontalAdvance(titleHead());
    // A local page keeps its port.
    if (!m_compact && isPort(m_content.secondary))
        w += kGap + QFontMetricsF(secondaryFont()).horizontalAdvance(*m_content.secondary);
    if (m_isFront && !m_compact)
        w += kPartGap + kCloseSide + kClosePad;
    // The head of a short title can come out wider than the title itself, so the result is held at
    // the full width.
    return std::min(int(std::ceil(w)), sizeHint().width());
}

QString ToolTabView::titleHead() const
{
    // A title of four characters stays whole, since an ellipsis in place of one character saves
    // nothing: "Plan" stays, "Canvas" becomes "Can" and an ellipsis.
    return m_content.title.size() > kTitleHead + 1 ? m_content.title.left(kTitleHead) + QChar(0x2026) : m_content.title;
}

bool ToolTabView::isPort(const std::optional<QString> &secondary)
{
    // Goes by the leading colon alone, so a secondary text of another kind must not begin with
    // one.
    return secondary && secondary->startsWith(QLatin1Char(':'));
}

QString ToolTabView::shownTitle() const
{
    return shown().title;
}

// Walks the row as paintEvent() does, over the texts as cut by shown(), and returns rectangles in
// the tab's coordinates. Painting and tips both use them, so a tip belongs to the mark that is
// seen. A compact tab has no marks.
ToolTabView::Marks ToolTabView::marks() const
{
    Marks out;
    if (m_compact)
        return out;
    const Shown shown = this->shown();
    qreal x = kLead + kIconBox + kGap + QFontMetricsF(titleFont()).horizontalAdvance(shown.title);
    if (shown.secondary)
        x += kGap + QFontMetricsF(secondaryFont()).horizontalAdvance(*shown.secondary);
    const qreal mid = height / 2.0;
    if (shown.published) {
        x += kGap;
        out.published = QRectF(x, mid - kMarkSide / 2, kMarkSide, kMarkSide);
        x += kMarkSide;
    }
    if (shown.comments) {
        x += kGap;
        // The height of 16 equals the least badge width and is twice the corner radius used in
        // painting, which gives the pill its round ends.
        out.comments = QRectF(x, mid - 8, badgeWidth(), 16);
    }
    return out;
}

QString ToolTabView::commentsTip(int count)
{
    return count == 1 ? QStringLiteral("1 new comment on the share link")
                      : QString::number(count) + QStringLiteral(" new comments on the share link");
}

QString ToolTabView::toolTipAt(QPointF point) const
{
    // The marks carry their own tips; the close button over them has its own.
    if (!m_close->isVisible() || !m_close->geometry().contains(point.toPoint())) {
        const Marks marks = this->marks();
        if (marks.published && marks.published->contains(point))
            return QStringLiteral("Published to a secret link");
        if (marks.comments && marks.comments->contains(point))
            return commentsTip(m_content.comments);
    }
    return toolTip();
}

bool ToolTabView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const QString tip = toolTipAt(help->pos());
        // With nothing to say, a tip still open from a mark is taken down instead of being left
        // over the wrong part.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The tip goes when the pointer leaves the part it is about.
            const Marks marks = this->marks();
            // Starts as the whole tab and is narrowed to a mark under the pointer. The aligned
            // rectangle is the smallest whole-pixel one around the mark, so its edges are not lost
            // to rounding.
            QRect area = rect();
            if (marks.published && marks.published->contains(help->pos()))
                area = marks.published->toAlignedRect();
            else if (marks.comments && marks.comments->contains(help->pos()))
                area = marks.comments->toAlignedRect();
            QToolTip::showText(help->globalPos(), ui::plainTip(tip), this, area);
        }
        return true;
    }
    return QWidget::event(event);
}

// Does nothing when the context has no store.
void ToolTabView::moveBy(int offset)
{
    if (ToolboxStore *store = m_context->browsers())
        store->moveTab(m_tab, offset, m_group);
}

void ToolTabView::moveToNewWindow()
{
    m_context->moveToNewWindow(m_tab, m_group);
}

// Shared by the mouse click, the Space and Enter keys and the accessibility press, so all of them
// obey mayClick. An unset callback allows the click; a refusal also leaves the toolbox focus as it
// was.
void ToolTabView::select()
{
    if (mayClick && !mayClick())
        return;
    if (ToolboxStore *store = m_context->browsers())
        store->show(m_tab, m_group);
    m_context->setBrowserFocused(true);
}

QMenu *ToolTabView::makeContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    ToolboxStore *store = m_context->browsers();
    const auto at = std::find(m_tools.begin(), m_tools.end(), m_tab);
    // A tab missing from the list passed to setState() is treated as the first.
    const qsizetype index = at == m_tools.end() ? 0 : at - m_tools.begin();
    const qsizetype count = qsizetype(m_tools.size());
    const toolboxRules::OrderItems order = toolboxRules::orderItems(index, count);
    // The entries capture copies of the group and the tab instead of this view, so running one
    // does not depend on the view's members.
    const QString group = m_group;
    const ToolTab tab = m_tab;
    if (order.shown) {
        auto moveTo = [store, group, tab](qsizetype to) {
            // The tab's place is looked up when the entry is chosen, not when the menu is built;
            // if the tab has left the layout by then, nothing is moved.
            store->setLayout(group, [&](ToolboxLayout &layout) {
                if (const auto ref = layout.ref(tab))
                    layout.reorder(tab, *ref, to);
            });
        };
        menu->addAction(QStringLiteral("Move Left"), menu, [store, group, tab] { store->moveTab(tab, -1, group); })
            ->setEnabled(order.left);
        menu->addAction(QStringLiteral("Move Right"), menu, [store, group, tab] { store->moveTab(tab, 1, group); })
            ->setEnabled(order.right);
        menu->addAction(QStringLiteral("Move to Start"), menu, [moveTo] { moveTo(0); })->setEnabled(order.start);
        // The target is an index counted from 0 and fixed when the menu is made: with four tabs it
        // is 3.
        menu->addAction(QStringLiteral("Move to End"), menu, [moveTo, count] { moveTo(count - 1); })->setEnabled(order.end);
        menu->addSeparator();
    }
    addToolPlaceItems(menu, m_context, m_group, m_tab);
    addMoveToGroupItems(menu, m_context, m_group, m_tab);
    menu->addSeparator();
    ToolboxContext *context = m_context;
    menu->addAction(QStringLiteral("Close ") + toolboxRules::toolTitle(m_tab.tool), menu,
                    [context, group, tab] { context->closeTab(tab, group); });
    return menu;
}

void ToolTabView::keyPressEvent(QKeyEvent *event)
{
    // The keypad's Enter arrives with the keypad modifier set, so that one is let through; with
    // Ctrl, Alt or Shift held the keys do not select.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (plain && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        select();
        event->accept();
        return;
    }
    // The layout direction is passed along so that the step can follow the reading order. The tab
    // does not know its neighbours on screen and just signals the wish.
    if (const int step = ui::segmentArrowStep(event, layoutDirection()); step != 0) {
        emit stepRequested(step);
        // At either end the key is still the strip's: it does not move the focus elsewhere.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ToolTabView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu(this);
    // popup() returns at once, so the menu cannot be deleted here; it deletes itself on closing,
    // otherwise each right click would leave one behind until the tab goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace quorvel
