/*
 * Moves tabs between windows and groups from menu entries, and draws the end piece of a strip and
 * the drop caret. The entries are decided from the context's state while the menu is being built
 * and act on copies of the tab and group once chosen, so a menu should be filled afresh for each
 * opening. The full-screen widget asks the context whether it is on. Its owner has to call
 * refresh() after that changes, since the widget listens to no context signal.
 */
#include "Features/Toolbox/Views/TabPlacement.h"

#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Views/ToolboxContext.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/PlainText.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace quorvel {

using namespace ui;

void addToolPlaceItems(QMenu *menu, ToolboxContext *context, const QString &group, const ToolTab &tab)
{
    // Without a store, or for a tab the layout does not hold, there is no place to compare, and
    // only the new-window entry is added.
    const std::optional<BoxRef> ref = context->browsers() ? context->browsers()->state(group).layout().ref(tab) : std::nullopt;
    if (ref && !ref->place.isMain())
        menu->addAction(QStringLiteral("Move to Main Window"), menu,
                        [context, group, tab] { context->moveToMainWindow(tab, group); });
    // Offered for a tab in a tool window too, not just for one in the main window.
    menu->addAction(QStringLiteral("Move to New Window"), menu, [context, group, tab] { context->moveToNewWindow(tab, group); });
}

void addMoveToGroupItems(QMenu *menu, ToolboxContext *context, const QString &group, const ToolTab &tab)
{
    const std::vector<ToolboxContext::GroupChoice> groups = context->toolMoveGroups(group);
    // Holds the reason why the tab may not move, or nothing when it may. It governs the move
    // alone; copying is not held back by it.
    const std::optional<QString> refusal = context->moveRefusal(tab, group);
    // Capturing by reference is fine for this helper, which runs only inside this function. The
    // entries it creates run later, so they take copies, including the target group's id.
    auto submenu = [&](const QString &title, bool copy) {
        QMenu *sub = menu->addMenu(title);
        sub->setToolTipsVisible(true);
        for (const ToolboxContext::GroupChoice &choice : groups)
            sub->addAction(choice.name, sub, [context, tab, group, to = choice.id, copy] { context->moveTool(tab, group, to, copy); });
        return sub;
    };
    // QMenu does not show its entries' tips unless told to, and the refusal is readable only as
    // the tip of the greyed "Move to Group" entry.
    menu->setToolTipsVisible(true);
    QMenu *move = submenu(QStringLiteral("Move to Group"), false);
    move->menuAction()->setEnabled(!refusal && !groups.empty());
    move->menuAction()->setToolTip(ui::plainTip(refusal.value_or(QString())));
    // A canvas without an id is the group's shared one and gets no copy entry.
    if (tab.tool == Tool::canvas && tab.id) {
        QMenu *copy = submenu(QStringLiteral("Copy to Group"), true);
        copy->menuAction()->setEnabled(!groups.empty());
    }
}

namespace {

// The square full-screen button: expand, or collapse on a gold wash while on.
class FullScreenSquare : public QAbstractButton {
public:
    FullScreenSquare(ToolboxFullScreenButton *owner) : QAbstractButton(owner), m_owner(owner) { setFocusPolicy(Qt::TabFocus); }
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Asks the owner instead of isChecked(), because a click flips the checked flag of a
        // checkable button before the context has changed anything.
        const bool on = m_owner->isOn();
        if (on) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 8, 8);
            p.fillPath(shape, Palette::goldWash.current());
        }
        const qreal side = 13 * 4.0 / 3.0;
        icons::paint(p, on ? Iconoir::collapse : Iconoir::expand, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                     on ? Palette::gold.color() : Palette::inkSecondary.current(), icons::strokeWidthForWeight(QFont::DemiBold));
    }

private:
    ToolboxFullScreenButton *m_owner;
};

constexpr int kLeadPad = 4;
constexpr int kTrailPad = 10;
constexpr int kGap = 4;

} // namespace

ToolboxFullScreenButton::ToolboxFullScreenButton(ToolboxContext *context, ToolPlace place, QWidget *parent)
    : QWidget(parent), m_context(context), m_place(std::move(place))
{
    setObjectName(QStringLiteral("ToolboxFullScreenButton"));
    ui::tagComponent(this, QStringLiteral("ToolboxFullScreenButton"), ui::ComponentTagPlace::below, Qt::RightEdge);
    m_button = new FullScreenSquare(this);
    m_button->setObjectName(QStringLiteral("ToolboxFullScreenSquare"));
    m_button->setAccessibleName(QStringLiteral("Full screen toolbox"));
    connect(m_button, &QAbstractButton::clicked, this, [this] {
        if (m_place.isMain())
            m_context->toggleToolboxAnimated();
        else
            m_context->toggleWindowFullScreen(*m_place.window);
    });
    // Stays null in a tool window; the size and the layout below both test for that.
    if (m_place.isMain())
        m_toggle = m_context->makeToolboxToggle(this);
    // Comes last because it works on m_button.
    refresh();
}

bool ToolboxFullScreenButton::isOn() const
{
    // A tool window never reads as on here, so its button keeps the expand icon and has no wash.
    return m_place.isMain() && m_context->isBrowserFullScreen();
}

QString ToolboxFullScreenButton::helpText() const
{
    const QString text = !m_place.isMain() ? QStringLiteral("Fill the screen with this window")
        : isOn()                            ? QStringLiteral("Show the panes again")
                                            : QStringLiteral("Fill the window with the toolbox");
    return text + m_context->menuHint(QStringLiteral("toolbox.fullScreen"));
}

void ToolboxFullScreenButton::refresh()
{
    m_button->setToolTip(ui::plainTip(helpText()));
    m_button->setCheckable(true);
    // Brings the flag back in line after a click has flipped it. For a tool window that means
    // unchecked every time.
    m_button->setChecked(isOn());
    m_button->update();
}

QSize ToolboxFullScreenButton::sizeHint() const
{
    // The fade counts towards the width: 16 + 4 + 28 + 10 gives 58, and the toggle adds 4 + 28 for
    // 90. resizeEvent() places the buttons by the same numbers, so change both together.
    int w = fade + kLeadPad + 28 + kTrailPad;
    if (m_toggle)
        w += kGap + 28;
    return {w, 28};
}

void ToolboxFullScreenButton::resizeEvent(QResizeEvent *)
{
    // The square starts at 20 and the toggle at 52, ending at 80, which leaves the trailing 10
    // free at the hinted width.
    int x = fade + kLeadPad;
    const int y = (height() - 28) / 2;
    m_button->setGeometry(x, y, 28, 28);
    if (m_toggle)
        m_toggle->setGeometry(x + 28 + kGap, y, 28, 28);
}

void ToolboxFullScreenButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Runs from the background at zero opacity to the full background over the first 16 pixels;
    // the rest is filled solid so that tabs beneath do not show behind the buttons.
    QLinearGradient fadeIn(0, 0, fade, 0);
    fadeIn.setColorAt(0, Palette::background.opacity(0));
    fadeIn.setColorAt(1, Palette::background.current());
    p.fillRect(QRectF(0, 0, fade, height()), fadeIn);
    p.fillRect(QRectF(fade, 0, width() - fade, height()), Palette::background.current());
}

void Caret::paint(QPainter &painter, const QRectF &slot, qreal opacity)
{
    if (opacity <= 0)
        return;
    // The painter belongs to the caller, so its hints and opacity are put back afterwards. The
    // opacity set here replaces the caller's and is not multiplied with it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    // Centred in the slot: in one 34 wide starting at 0, the bar covers 16 to 18.
    const QRectF bar(slot.center().x() - barWidth / 2, slot.center().y() - barHeight / 2, barWidth, barHeight);
    QPainterPath shape;
    shape.addRoundedRect(bar, 1, 1);
    painter.fillPath(shape, Palette::blue.color());
    painter.restore();
}

} // namespace quorvel
