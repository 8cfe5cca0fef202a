/*
 * Draws a dashed frame and a name label over each tagged widget, on a see-through child widget
 * laid over the whole window. The switch is a dynamic property that a widget's descendants inherit
 * until one sets its own value. Setting it refreshes the window's overlay, which filters the
 * application's events while any switch in reach is on. Layout changes seen there are gathered
 * into one delayed update, and each paint walks the widget tree afresh, so no list of tags can go
 * stale.
 */
#include "UI/Controls/ComponentOutline.h"

#include "UI/Typography.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <cmath>
#include <functional>

namespace quorvel::ui {

namespace {

constexpr const char *kSwitch = "showsComponents";
// The overlay's object name, by which find() recognises it among the window's children.
constexpr const char *kOverlay = "quorvel.componentOutline";

bool isTagged(const QWidget *w)
{
    return w->property("quorvel.component").isValid() && !componentName(w).isEmpty();
}

// Whether w is root or lies under it, across window boundaries.
bool insideOf(const QWidget *w, const QWidget *root)
{
    for (; w; w = w->parentWidget())
        if (w == root)
            return true;
    return false;
}

} // namespace

QColor componentColor(int depth)
{
    // The remainder of a negative number is negative in C++, so 3 is added: -1 becomes 2, not a
    // missed case.
    switch (((depth % 3) + 3) % 3) {
    case 0: return QColor::fromRgbF(0.91f, 0.18f, 0.62f);
    case 1: return QColor::fromRgbF(0.49f, 0.34f, 0.96f);
    default: return QColor::fromRgbF(0.05f, 0.62f, 0.66f);
    }
}

// The result is relative to the view's top edge, negative above it. A view 40 high holds an inside
// tag at 0; one 20 high is too low for it, so the tag moves up by its whole height.
double componentTagTop(ComponentTagPlace place, double h)
{
    switch (place) {
    case ComponentTagPlace::inside: return h >= 32 ? 0 : -kComponentTagHeight;
    case ComponentTagPlace::above: return -kComponentTagHeight;
    case ComponentTagPlace::onEdge: return -kComponentTagHeight / 2;
    case ComponentTagPlace::below: return h;
    case ComponentTagPlace::bottom: return h - kComponentTagHeight;
    case ComponentTagPlace::onBottomEdge: return h - kComponentTagHeight / 2;
    }
    // Reached when the place is none of the listed values, which can happen because tags() casts
    // it from an integer property.
    return 0;
}

int componentDepth(const QWidget *view)
{
    int depth = 0;
    for (const QWidget *w = view->parentWidget(); w; w = w->parentWidget())
        if (isTagged(w))
            ++depth;
    return depth;
}

bool showsComponents(const QWidget *view)
{
    for (const QWidget *w = view; w; w = w->parentWidget()) {
        // The nearest value set wins, even when it is false, so a part can be switched off inside
        // a root that is on.
        const QVariant v = w->property(kSwitch);
        if (v.isValid())
            return v.toBool();
    }
    return false;
}

void setShowsComponents(QWidget *root, bool on)
{
    // Must come before the refreshes, which read the property again to decide whether to show.
    // Switching off uses find() rather than of(), so it creates no overlay just to hide it.
    root->setProperty(kSwitch, on);
    QWidget *window = root->window();
    if (ComponentOutline *outline = on ? ComponentOutline::of(window) : ComponentOutline::find(window))
        outline->refresh();
    // Windows opened from inside root (pop-overs, menus' panels) draw their own tags.
    for (QWidget *other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || !insideOf(other, root))
            continue;
        if (ComponentOutline *outline = on ? ComponentOutline::of(other) : ComponentOutline::find(other))
            outline->refresh();
    }
}

ComponentOutline *ComponentOutline::find(const QWidget *window)
{
    // Direct children only: a deeper search could return the overlay of another window parented
    // inside this one.
    return window ? window->findChild<ComponentOutline *>(QString::fromLatin1(kOverlay), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

ComponentOutline *ComponentOutline::of(QWidget *window)
{
    if (ComponentOutline *found = find(window))
        return found;
    return new ComponentOutline(window);
}

ComponentOutline::ComponentOutline(QWidget *window) : QWidget(window), m_window(window)
{
    setObjectName(QString::fromLatin1(kOverlay));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

QFont ComponentOutline::labelFont()
{
    // Fixed size: the label does not follow the text-size setting.
    QFont font = fontForPostScriptName(QStringLiteral("JetBrainsMono-Regular"), 9);
    font.setBold(true);
    return font;
}

QRectF ComponentOutline::labelRect(const QRectF &frame, ComponentTagPlace place, Qt::Edge side, const QString &name)
{
    // The extra 8 is the 4 pixels either side that paintEvent takes off again around the text.
    const double width = QFontMetricsF(labelFont()).horizontalAdvance(name) + 8;
    double left = frame.left();
    if (side == Qt::RightEdge)
        left = frame.right() - width;
    else if (side != Qt::LeftEdge)
        left = frame.left() + (frame.width() - width) / 2;
    return QRectF(left, frame.top() + componentTagTop(place, frame.height()), width, kComponentTagHeight);
}

bool ComponentOutline::anyOn() const
{
    if (!m_window)
        return false;
    // Covers a switch on the window or on a parent beyond it; the loop below looks for one set
    // further down.
    if (showsComponents(m_window))
        return true;
    const auto all = m_window->findChildren<QWidget *>();
    for (const QWidget *w : all)
        if (w->property(kSwitch).toBool())
            return true;
    return false;
}

void ComponentOutline::refresh()
{
    if (!m_window)
        return;
    const bool on = anyOn();
    // The filter sees every event of the application, so it is installed only while needed, and
    // changed only when the state flips.
    if (on != m_watching) {
        m_watching = on;
        if (on)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }
    setVisible(on);
    if (on) {
        setGeometry(m_window->rect());
        raise();
        update();
    }
}

void ComponentOutline::scheduleUpdate()
{
    if (m_pending)
        return;
    m_pending = true;
    // Runs once control is back in the event loop, so a burst of moves and resizes costs one
    // update. The switch may have gone off by then, hence the second check.
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        if (m_watching) {
            setGeometry(m_window->rect());
            // Siblings added or raised since would otherwise cover the overlay.
            raise();
            update();
        }
    });
}

bool ComponentOutline::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::ZOrderChange:
    case QEvent::DynamicPropertyChange:
        // The overlay's own events are left out, because scheduleUpdate() resizes and raises it
        // and would otherwise set itself off again.
        if (watched != this && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_window)
            scheduleUpdate();
        // A window opened from this one while its switch is on gets an overlay of its own.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *opened = static_cast<QWidget *>(watched);
            if (opened->isWindow() && opened != m_window && !find(opened) && insideOf(opened, m_window)
                && showsComponents(opened))
                of(opened)->refresh();
        }
        break;
    default:
        break;
    }
    // Nothing is swallowed: the event goes on to its receiver.
    return false;
}

std::vector<ComponentOutline::Tag> ComponentOutline::tags() const
{
    std::vector<Tag> out;
    if (!m_window)
        return out;
    // Children before their parent: an enclosing view's tag lies over what it encloses.
    std::function<void(QWidget *, int, bool, const QRect &)> walk = [&](QWidget *w, int depth, bool shows,
                                                                       const QRect &clip) {
        const QVariant own = w->property(kSwitch);
        if (own.isValid())
            shows = own.toBool();
        const QRect frame(w->mapTo(m_window, QPoint(0, 0)), w->size());
        QRect inner = clip;
        // Scroll areas cut what they hold; other views let tags reach past them.
        if (w->parentWidget() && qobject_cast<QAbstractScrollArea *>(w->parentWidget())
            && static_cast<QAbstractScrollArea *>(w->parentWidget())->viewport() == w)
            inner = clip & frame;
        const bool tagged = isTagged(w);
        const int childDepth = depth + (tagged ? 1 : 0);
        for (QObject *o : w->children()) {
            auto *child = qobject_cast<QWidget *>(o);
            // A skipped widget takes its whole subtree with it. Child windows are left to overlays
            // of their own.
            if (!child || child->isWindow() || child == this || !child->isVisible())
                continue;
            walk(child, childDepth, shows, inner);
        }
        if (tagged && shows && frame.width() >= 1 && frame.height() >= 1) {
            Tag tag;
            tag.view = w;
            tag.name = componentName(w);
            tag.place = ComponentTagPlace(w->property("quorvel.componentPlace").toInt());
            tag.side = Qt::Edge(w->property("quorvel.componentSide").toInt());
            // A missing property reads as 0, which is no edge, and labelRect() would centre the
            // label.
            if (!w->property("quorvel.componentSide").isValid())
                tag.side = Qt::LeftEdge;
            tag.depth = depth;
            tag.frame = frame;
            tag.label = labelRect(frame, tag.place, tag.side, tag.name);
            // Uses the clip from outside, not the one narrowed for the children, so a viewport's
            // own label may reach past it. The spare pixel leaves room for antialiased edges.
            tag.clip = clip & (QRectF(frame).united(tag.label).toAlignedRect().adjusted(-1, -1, 1, 1));
            if (!tag.clip.isEmpty())
                out.push_back(tag);
        }
    };
    // Depth and switch start from the parents beyond the window, so a pop-over opened inside two
    // tagged views starts at depth 2 and carries on their colours.
    walk(m_window, componentDepth(m_window), showsComponents(m_window), m_window->rect());
    return out;
}

void ComponentOutline::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QFont font = labelFont();
    p.setFont(font);
    for (const Tag &tag : tags()) {
        p.save();
        p.setClipRect(tag.clip);
        const QColor color = componentColor(tag.depth);
        QPen pen(color, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        // Dashes count in pen widths, here 1: 4 drawn, 3 left open.
        pen.setDashPattern({4, 3});
        pen.setDashOffset(0);
        pen.setMiterLimit(10);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(tag.frame).adjusted(0.5, 0.5, -0.5, -0.5));
        p.fillRect(tag.label, color);
        p.setPen(Qt::white);
        p.drawText(tag.label.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, tag.name);
        p.restore();
    }
}

} // namespace quorvel::ui
