/*
 * Shows the stored session view mode as a segmented switch and writes a chosen segment back to the
 * store. The widget keeps no mode of its own: a choice goes to the store, and the watch on the
 * setting calls refresh(), which selects the stored mode's segment. The store is not owned and
 * must outlive the switch, since the lambda and refresh() read m_store later.
 */
#include "Features/Session/Views/Pane/ViewModeSwitch.h"

#include "Features/System/Model/SettingsStore.h"
#include "UI/Controls/ComponentTag.h"
#include "UI/Controls/SegmentSwitch.h"

#include <QHBoxLayout>

namespace quorvel {

ViewModeSwitch::ViewModeSwitch(QWidget *parent, SettingsStore *store)
    : QWidget(parent), m_store(store ? store : SettingsStore::standard())
{
    setObjectName(QStringLiteral("ViewModeSwitch"));
    ui::tagComponent(this, QStringLiteral("ViewModeSwitch"));
    setToolTip(QStringLiteral("Show every session's activity or its terminal"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QList<ui::SegmentOption> options;
    for (SessionViewMode mode : sessionViewMode::allCases)
        options << ui::SegmentOption::of(sessionViewMode::rawValue(mode), sessionViewMode::optionText(mode),
                                         sessionViewMode::symbolName(mode));
    m_switch = new ui::SegmentSwitch(QStringLiteral("View"), options, this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_switch);
    connect(m_switch, &ui::SegmentSwitch::chosen, this, [this](const QVariant &value) {
        if (auto mode = sessionViewMode::fromRawValue(value.toString()))
            sessionViewMode::write(*mode, m_store);
    });
    settings::sessionViewMode.watch(this, [this] { refresh(); }, m_store);
    refresh();
}

SessionViewMode ViewModeSwitch::shownMode() const
{
    // Reads the segment on display, not the store; a selection that names no known mode counts as
    // activity.
    return sessionViewMode::fromRawValue(m_switch->selection().toString()).value_or(SessionViewMode::activity);
}

void ViewModeSwitch::refresh()
{
    m_switch->setSelection(sessionViewMode::rawValue(sessionViewMode::read(m_store)));
}

} // namespace quorvel
