#pragma once

// The switch between activity feeds and terminals for every pane at once: two icon segments,
// terminal first, bound to the stored "sessionViewMode".

#include "Features/Session/Model/SessionViewMode.h"

#include <QWidget>

namespace quorvel {

class SettingsStore;
namespace ui {
class SegmentSwitch;
}

class ViewModeSwitch : public QWidget {
    Q_OBJECT
public:
    explicit ViewModeSwitch(QWidget *parent = nullptr, SettingsStore *store = nullptr);
    ui::SegmentSwitch *segments() const { return m_switch; }
    SessionViewMode shownMode() const;

private:
    void refresh();
    SettingsStore *m_store;
    ui::SegmentSwitch *m_switch;
};

} // namespace quorvel
