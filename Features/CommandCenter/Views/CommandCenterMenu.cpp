/*
 * Paints a small round-cornered button and opens a menu under it on a click. The menu is built
 * anew for each click by fill, which reads the clock, the controller and the page flag at that
 * moment and lets CommandCenterPageWords choose the entries and their order. The entries act
 * through copies of the hooks and a guarded pointer to the controller, so they do not reach back
 * into the button.
 */
#include "Features/CommandCenter/Views/CommandCenterMenu.h"

#include "Features/CommandCenter/Model/CommandCenterPageWords.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "UI/Icons.h"
#include "UI/Palette.h"
#include "UI/Controls/ComponentTag.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace quorvel {

CommandCenterMenu::CommandCenterMenu(CommandCenterController *controller, Actions actions, QWidget *parent)
    : QAbstractButton(parent), m_controller(controller), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("CommandCenterMenu"));
    ui::tagComponent(this, QStringLiteral("CommandCenterMenu"));
    setToolTip(QStringLiteral("Command Center"));
    setAccessibleName(QStringLiteral("Command Center menu"));
    setFixedSize(32, 32);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The menu lives on the stack: exec blocks until it closes, and it is gone when the click
        // handler returns. It opens with its corner at the button's lower left.
        QMenu menu(this);
        fill(&menu);
        menu.exec(mapToGlobal(QPoint(0, height())));
    });
}

void CommandCenterMenu::fill(QMenu *menu) const
{
    using Kind = CommandCenterPageWords::MenuEntry::Kind;
    const QDateTime now = m_actions.now ? m_actions.now() : QDateTime::currentDateTime();
    // Without a controller the menu is still filled, with a cost of 0 and a default phase.
    const double today = m_controller ? CommandCenterPageWords::todayDollars(m_controller->transcript(), now) : 0;
    const VoicePhase phase = m_controller ? m_controller->phase() : VoicePhase();
    const bool shows = m_actions.showsCommandCenter && m_actions.showsCommandCenter();
    // A menu can stay open while the controller is destroyed. The guarded pointer then turns null,
    // and ending the conversation does nothing.
    QPointer<CommandCenterController> controller = m_controller;
    const Actions actions = m_actions;
    for (const auto &entry : CommandCenterPageWords::menuEntries(today, shows, phase)) {
        switch (entry.kind) {
        case Kind::cost:
            // The cost is there to be read, so its entry cannot be chosen.
            menu->addAction(entry.text)->setEnabled(false);
            break;
        case Kind::divider:
            menu->addSeparator();
            break;
        case Kind::toggleCommandCenter:
            // The flag is captured as it was when the entry was worded, so choosing it does what
            // its text says even if the page has opened or closed since.
            menu->addAction(entry.text, [actions, shows] {
                if (actions.setShowsCommandCenter)
                    actions.setShowsCommandCenter(!shows);
            });
            break;
        case Kind::endConversation:
            menu->addAction(entry.text, [controller] {
                if (controller)
                    controller->end();
            });
            break;
        case Kind::settings: {
            QAction *a = menu->addAction(entry.text, [actions] {
                if (actions.openSettings)
                    actions.openSettings();
            });
            a->setEnabled(bool(actions.openSettings));
            break;
        }
        }
    }
}

void CommandCenterMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(path, ui::ThemedColor(ui::Palette::line).current());
    }
    const QColor ink = ui::ThemedColor(m_hovered ? ui::ThemedColor(ui::Palette::ink) : ui::ThemedColor(ui::Palette::inkMuted)).current();
    // The side comes to about 17.33, which leaves (32 − 17.33) / 2 ≈ 7.33 free around the icon.
    const qreal side = 13 * 4.0 / 3.0;
    ui::icons::paint(p, ui::Iconoir::moreHoriz, QRectF((width() - side) / 2, (height() - side) / 2, side, side), ink,
                     ui::icons::strokeWidthForWeight(QFont::DemiBold));
}

void CommandCenterMenu::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CommandCenterMenu::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace quorvel
