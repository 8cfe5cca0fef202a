#pragma once

// The command center menu: a three-dot button whose menu tells today's spoken cost, shows or
// hides the page, ends a live conversation and opens the settings.

#include "Protocol/Required.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>

#include <functional>

class QMenu;

namespace quorvel {

class CommandCenterController;

class CommandCenterMenu : public QAbstractButton {
    Q_OBJECT
public:
    // What the entries read and do; the hooks are required.
    struct Actions {
        Required<bool()> showsCommandCenter;
        Required<void(bool)> setShowsCommandCenter;
        // nullptr while there is no settings sheet: the entry is disabled.
        Required<void()> openSettings;
        // A clock, for today's cost the menu names: the dock's.
        std::function<QDateTime()> now;
    };

    CommandCenterMenu(CommandCenterController *controller, Actions actions, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {32, 32}; }
    // The entries as they stand now, filled into `menu`.
    void fill(QMenu *menu) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPointer<CommandCenterController> m_controller;
    Actions m_actions;
    bool m_hovered = false;
};

} // namespace quorvel
