#pragma once

// The "+" button that ends every strip: a menu, built afresh each time it opens, that adds a
// new tab of each kind registered for it (browser, canvas, terminal, then any a feature
// brings) to its box or reopens a canvas of the group that no tab shows. It also answers the "Add to Toolbox…" command's request for its box, once it is
// visible in its window.

#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QAbstractButton>
#include <QPointer>
#include <QUuid>

#include <QMenu>

namespace quorvel {

class ToolboxContext;

class AddToolMenu : public QAbstractButton {
    Q_OBJECT
public:
    AddToolMenu(ToolboxContext *context, QString group, BoxRef box, QWidget *parent = nullptr);

    // The menu as it would open now; the caller owns it.
    QMenu *makeMenu(QWidget *parent);
    // The menu opened last, while it is open.
    QMenu *openMenu() const { return m_open; }
    // Opens the menu under the button; nothing while the button is in no window.
    void popUp();
    // Answers a pending add request for this box (with up to 10 tries 50 ms apart while the
    // button is not yet visible).
    void answerRequest();

    QSize sizeHint() const override { return {side, side}; }

    static constexpr int side = 28;
    static constexpr int tries = 10;
    static constexpr int tryMs = 50;

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;

private:
    bool isVisibleInWindow() const;
    void tryAnswer(QUuid id, int left);

    ToolboxContext *m_context;
    QString m_group;
    BoxRef m_box;
    QPointer<QMenu> m_open;
};

} // namespace quorvel
