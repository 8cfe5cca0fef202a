#pragma once

// A tool kind whose every action goes through the tool table, as a feature's controller would
// bring one: the kind registered once, its pane, and its controller's row of the tool actions
// for show, new tab, close and move. Each tab's live page is kept where every tab's is (the
// application's live pages), made when its pane first asks, carried when the tab moves and let
// go when it closes. The application adds it with one line (`addLedger`); nothing else names it.

#include "App/LivePages.h"
#include "App/ToolActions.h"
#include "App/ToolboxController.h"
#include "Features/Toolbox/Model/ToolboxStore.h"
#include "Features/Toolbox/Model/ToolKinds.h"
#include "Features/Toolbox/Model/ToolMoves.h"
#include "Features/Toolbox/Views/ToolMakers.h"

#include <QLabel>
#include <QPointer>
#include <QStringList>
#include <QUuid>

namespace quorvel::test {

inline Tool ledgerTool()
{
    static const Tool tool = *toolKinds::add(ToolKind {QStringLiteral("ledger"), QStringLiteral("Ledger"),
                                                     QStringLiteral("notes"), QStringLiteral("tool.ledger"), true});
    return tool;
}

// What a ledger tab's page is: the object its pane shows, kept across moves.
class LedgerPage : public QObject {
public:
    using QObject::QObject;
};

class LedgerPane : public QLabel {
public:
    LedgerPane(const ToolTab &tab, QObject *page, QWidget *parent) : QLabel(parent), page(page)
    {
        setObjectName(QStringLiteral("LedgerPane"));
        setTextFormat(Qt::PlainText);
        setText(QStringLiteral("Ledger ") + tab.id.value_or(QString()));
        setAutoFillBackground(true);
    }
    QPointer<QObject> page;
};

// The kind's controller: everything the toolbox does with its tabs.
class LedgerController {
public:
    LedgerController(ToolboxStore &store, ToolboxController &toolbox, LivePages &pages)
        : m_store(store), m_toolbox(toolbox), m_pages(pages)
    {
    }

    // The tab's page, made the first time its pane asks.
    QObject *page(const QString &group, const ToolTab &tab)
    {
        if (QObject *page = m_pages.page(LivePages::Key::of(group, tab)))
            return page;
        auto *page = new LedgerPage(&m_pages);
        m_pages.add(group, tab, page);
        return page;
    }

    ToolKindActions toolActions()
    {
        ToolKindActions actions;
        actions.show = [this](const QString &group) {
            const auto tabs = m_store.state(group).layout().allTabs();
            const auto first = std::find_if(tabs.begin(), tabs.end(), [](const ToolTab &t) { return t.tool == ledgerTool(); });
            const ToolTab tab = first != tabs.end() ? *first : ToolTab {ledgerTool(), QUuid::createUuid().toString(QUuid::WithoutBraces)};
            m_store.show(tab, group);
            m_toolbox.reveal(tab, group);
        };
        actions.newTab = [this](const QString &group, const std::optional<BoxRef> &) {
            const ToolTab tab {ledgerTool(), QUuid::createUuid().toString(QUuid::WithoutBraces)};
            m_store.show(tab, group);
            return std::optional(tab);
        };
        actions.close = [this](const ToolTab &tab, const QString &group) {
            delete m_pages.take(group, tab).data();
            closed << group + QLatin1Char('/') + tab.id.value_or(QString());
        };
        actions.move.carry = [this](const ToolTab &tab, const QString &from, const QString &to, bool) {
            m_pages.carry(from, tab, to, tab);
            m_store.transfer(tab, from, to, tab);
            moved << from + QLatin1String(" -> ") + to;
            return ToolKindActions::Move::Result {tab, QString()};
        };
        return actions;
    }

    QStringList closed;
    QStringList moved;

private:
    ToolboxStore &m_store;
    ToolboxController &m_toolbox;
    LivePages &m_pages;
};

// The line the application adds: the pane to its toolbox context, the controller's row to the
// tool actions.
inline void addLedger(ToolMakers &makers, ToolActions &actions, LedgerController &controller)
{
    makers.add(ledgerTool(), [&controller](const QString &group, const ToolTab &tab, QWidget *parent) -> QWidget * {
        return new LedgerPane(tab, controller.page(group, tab), parent);
    });
    actions.set(ledgerTool(), controller.toolActions());
}

} // namespace quorvel::test
