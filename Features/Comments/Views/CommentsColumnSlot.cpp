/*
 * Keeps the pane's comments column in step with the application. refresh() makes the decision: it
 * looks up the tab's link, follows that link's comments client, and builds, keeps or drops the
 * column; the constructor, a tab change and the signals of the context and the client lead back to
 * it. The slot holds the plan text itself, so a column built later starts with it.
 */
#include "Features/Comments/Views/CommentsColumnSlot.h"

#include <QHBoxLayout>

namespace quorvel::views {

CommentsColumnSlot::CommentsColumnSlot(CommentsContext *context, QString group, ToolTab tab, QWidget *parent)
    : QWidget(parent), m_context(context), m_group(std::move(group)), m_tab(std::move(tab))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    if (context)
        connect(context, &CommentsContext::changed, this, &CommentsColumnSlot::refresh);
    refresh();
}

void CommentsColumnSlot::setTab(const QString &group, const ToolTab &tab)
{
    if (group == m_group && tab == m_tab)
        return;
    m_group = group;
    m_tab = tab;
    // The column takes its group and tab at construction, so a new tab needs a new column;
    // clearing the pointer lets refresh() build one at once.
    if (m_column) {
        m_column->hide();
        m_column->deleteLater();
        m_column = nullptr;
    }
    refresh();
}

void CommentsColumnSlot::setPlanText(std::optional<QString> text)
{
    m_planText = std::move(text);
    if (m_column)
        m_column->setPlanText(m_planText);
}

void CommentsColumnSlot::refresh()
{
    const auto link = m_context ? m_context->publishedLink(m_tab, m_group) : std::nullopt;
    MacComments *comments = link ? link->comments.data() : nullptr;
    // Reconnects when the client differs, so repeated refreshes do not pile up connections.
    if (comments != m_watched) {
        disconnect(m_offered);
        m_watched = comments;
        if (comments)
            m_offered = connect(comments, &MacComments::isOfferedChanged, this, &CommentsColumnSlot::refresh);
    }
    const bool wanted = link && comments && comments->isOffered() && m_context->columnShown(link->published.token);
    if (wanted && !m_column) {
        m_column = new CommentsColumn(m_context, m_group, m_tab, m_planText, this);
        layout()->addWidget(m_column);
    } else if (!wanted && m_column) {
        // Later: the column may be inside its own hide button's click.
        m_column->hide();
        m_column->deleteLater();
        m_column = nullptr;
    }
    setVisible(wanted);
}

} // namespace quorvel::views
