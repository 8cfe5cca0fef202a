#pragma once

// Where a canvas or plan pane keeps the comments column: it builds the column while the
// tab's share link has its column shown and its computer offers comments, and drops it
// otherwise, so each showing starts afresh.

#include "Features/Comments/Views/CommentsColumn.h"

#include <QPointer>
#include <QWidget>

namespace quorvel::views {

class CommentsColumnSlot : public QWidget {
    Q_OBJECT
public:
    CommentsColumnSlot(CommentsContext *context, QString group, ToolTab tab, QWidget *parent = nullptr);
    void setTab(const QString &group, const ToolTab &tab);
    void setPlanText(std::optional<QString> text);
    CommentsColumn *column() const { return m_column; }
    void refresh();

private:
    QPointer<CommentsContext> m_context;
    QString m_group;
    ToolTab m_tab;
    std::optional<QString> m_planText;
    QPointer<CommentsColumn> m_column;
    QPointer<MacComments> m_watched;
    QMetaObject::Connection m_offered;
};

} // namespace quorvel::views
