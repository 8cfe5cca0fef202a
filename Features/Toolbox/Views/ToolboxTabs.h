#pragma once

// The strip of tabs over one box of a group's toolbox: the box's tabs in their stored order
// with the front one marked, the add-tool button, and the full-screen controls when its box
// carries them. It starts a tab's drag, publishes its tabs' midpoints as a drop zone, and
// draws where a dragged tab would land (a caret and a blue wash) or that it may not (gold).
// Dropped web addresses become browser tabs of its box. It keeps no stored data: everything
// is derived from the toolbox store and the drag in progress on every refresh.

#include "Features/Toolbox/Drag/ToolDropZones.h"
#include "Features/Toolbox/Model/ToolboxLayout.h"

#include <QDateTime>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <map>
#include <optional>
#include <vector>

namespace quorvel {

class AddToolMenu;
class ToolboxContext;
class ToolboxFullScreenButton;
class ToolTabView;

class ToolboxTabs : public QWidget {
    Q_OBJECT
public:
    ToolboxTabs(ToolboxContext *context, QString group, BoxRef ref, qreal lead, bool carriesFullScreen,
                QWidget *parent = nullptr);
    ~ToolboxTabs() override;

    const QString &group() const { return m_group; }
    const BoxRef &ref() const { return m_ref; }
    void setLead(qreal lead);
    void setCarriesFullScreen(bool carries);

    // ---- derived, as last refreshed ------------------------------------------------------------
    std::vector<ToolTab> shownTabs() const { return m_shown; }
    std::optional<ToolTab> frontTab() const { return m_front; }
    std::optional<qsizetype> dropIndex() const { return m_dropIndex; }
    bool isRefusedHere() const { return m_refused; }
    bool showsCompact() const { return m_showsCompact; }
    bool hasLeftStrip() const { return m_leftStrip; }
    std::vector<ToolTabView *> tabViews() const;
    ToolTabView *tabView(const ToolTab &tab) const;
    AddToolMenu *addButton() const { return m_add; }
    ToolboxFullScreenButton *fullScreenButton() const { return m_fullScreen; }
    // The midpoints last published, by tab.
    const std::map<QString, qreal> &publishedMids() const { return m_mids; }
    // The caret's rectangle while one shows.
    std::optional<QRectF> caretRect() const;

    // Clicks count again this long after a drag from this strip ended.
    static constexpr int clickPauseMs = 300;
    bool mayClick() const;

    // Opens the http and https addresses as browser tabs at the end of this box; whether
    // any was kept.
    bool dropURLs(const QList<QUrl> &urls);

    // Reads the box and the drag again and lays the row out.
    void refresh();

    // The row's Tab stops as it reads: each tab with its close button, the add button, then
    // the full-screen controls.
    QList<QWidget *> tabStops() const;

signals:
    // The row's stops changed (a tab came or went).
    void stopsChanged();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void dragEnterEvent(QDragEnterEvent *) override;
    void dragMoveEvent(QDragMoveEvent *) override;
    void dropEvent(QDropEvent *) override;

private:
    void startDrag(const ToolTab &tab);
    // The arrow keys on a tab: the tab beside it comes to the front with the keyboard.
    void step(ToolTabView *from, int by);
    void endDrag();
    QString dragTitle(const ToolTab &tab) const;
    void layoutRow();
    // The row's width from the leading padding to the end of the add button.
    qreal rowWidth(bool compact) const;
    void registerMids();
    ToolDropZones::Key stripKey() const;

    ToolboxContext *m_context;
    QString m_group;
    BoxRef m_ref;
    qreal m_lead;
    bool m_carriesFullScreen;

    std::vector<ToolTab> m_boxTabs;
    std::vector<ToolTab> m_shown;
    std::optional<ToolTab> m_front;
    std::optional<qsizetype> m_dropIndex;
    bool m_refused = false;
    bool m_showsCompact = false;
    bool m_leftStrip = false;
    bool m_hadDrag = false;
    QDateTime m_dragEnded;

    std::vector<ToolTabView *> m_tabs;
    AddToolMenu *m_add;
    QWidget *m_dragArea = nullptr;
    ToolboxFullScreenButton *m_fullScreen = nullptr;
    std::map<QString, qreal> m_mids;
    bool m_midsPublished = false;
    // Each tab's frame as last measured, in the full (false) and the compact (true) row.
    std::map<bool, std::map<QString, QRectF>> m_frames;
    // The caret's opening, 0 to 1, and the slot it opens before.
    QVariantAnimation m_caret;
    qreal m_caretOpen = 0;
    std::optional<qsizetype> m_caretSlot;
};

} // namespace quorvel
