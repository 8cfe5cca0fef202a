/*
 * Keeps the selection, expansion, pane weights, window flags and links that session panes read,
 * and announces every change through one general signal. Base-class helpers work only through the
 * virtual getters and setters, so they hold for any host, while the sample host stores plain
 * values. Setters write the value before they emit, so a slot that reads the host back sees the
 * new state.
 */
#include "Features/Feed/Views/PaneHost.h"

#include "Link/MacLink.h"
#include "Features/Session/Model/SessionTurn.h"

namespace quorvel {

// The three specific signals are forwarded here, so a setter that emits one of them must not emit
// changed() as well, or listeners would run twice.
PaneHost::PaneHost(QObject *parent) : QObject(parent)
{
    connect(this, &PaneHost::selectionChanged, this, &PaneHost::changed);
    connect(this, &PaneHost::expandedPaneChanged, this, &PaneHost::changed);
    connect(this, &PaneHost::paneWeightsChanged, this, &PaneHost::changed);
}

void SamplePaneHost::setSelection(const std::optional<QString> &id)
{
    if (m_selection == id)
        return;
    // Stored before the expansion ends, so slots of expandedPaneChanged() already see the new
    // selection. Clearing the selection also ends an expansion.
    m_selection = id;
    // A selection that moves to another session ends the expansion.
    if (m_expanded && id != m_expanded)
        setExpandedPane(std::nullopt);
    Q_EMIT selectionChanged();
}

void SamplePaneHost::select(const std::optional<QString> &id)
{
    // Does nothing for the session already selected, yet the focus request below still goes out.
    setSelection(id);
    ++m_focusRequests;
    Q_EMIT composerFocusRequested();
}

void PaneHost::focusPane(const QString &id)
{
    if (isSearching() || selection() == id)
        return;
    setSelection(id);
}

void SamplePaneHost::setExpandedPane(const std::optional<QString> &id)
{
    if (m_expanded == id)
        return;
    m_expanded = id;
    Q_EMIT expandedPaneChanged();
}

void PaneHost::clearExpandedPane()
{
    if (expandedPane())
        setExpandedPane(std::nullopt);
}

// With a=1 and b=3 stored, the ids a, b, c give a mean of 2 and the result {1, 3, 2}. An empty id
// list gives none, which also keeps the division from meeting zero.
std::optional<std::vector<double>> PaneHost::weightsOf(const std::map<QString, double> &stored, const std::vector<QString> &ids)
{
    double sum = 0;
    int known = 0;
    for (const QString &id : ids) {
        if (auto it = stored.find(id); it != stored.end()) {
            sum += it->second;
            ++known;
        }
    }
    if (known == 0)
        return std::nullopt;
    const double mean = sum / known;
    std::vector<double> out;
    out.reserve(ids.size());
    for (const QString &id : ids) {
        auto it = stored.find(id);
        out.push_back(it != stored.end() ? it->second : mean);
    }
    return out;
}

void SamplePaneHost::setPaneWeights(const std::vector<double> &weights, const std::vector<QString> &ids)
{
    clearExpandedPane();
    // Surplus weights or ids are ignored, and ids not listed keep their stored weight.
    const size_t n = std::min(weights.size(), ids.size());
    for (size_t i = 0; i < n; ++i)
        m_weights[ids[i]] = weights[i];
    Q_EMIT paneWeightsChanged();
}

void SamplePaneHost::resetPaneWeights(const std::vector<QString> &ids)
{
    clearExpandedPane();
    for (const QString &id : ids)
        m_weights.erase(id);
    Q_EMIT paneWeightsChanged();
}

void SamplePaneHost::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT changed();
}

void SamplePaneHost::setBrowserFullScreen(bool on)
{
    if (m_browserFullScreen == on)
        return;
    m_browserFullScreen = on;
    Q_EMIT changed();
}

void SamplePaneHost::setToolboxShown(bool on)
{
    if (m_toolboxShown == on)
        return;
    m_toolboxShown = on;
    Q_EMIT changed();
}

void SamplePaneHost::setSearching(bool on)
{
    if (m_searching == on)
        return;
    m_searching = on;
    Q_EMIT changed();
}

void SamplePaneHost::setLocalLink(MacLink *link)
{
    // Kept as a bare pointer that computerName() dereferences, so the link must outlive its use
    // here or be replaced with null.
    m_localLink = link;
    Q_EMIT changed();
}

void SamplePaneHost::setShownLink(MacLink *link)
{
    m_shownLink = link;
    Q_EMIT changed();
}

TurnKind SamplePaneHost::designState(const Session &session) const
{
    return sessionTurn(shownLink(), session);
}

std::optional<QString> PaneHost::designWord(const Session &session) const
{
    return turnKind::designWord(session, designState(session));
}

QString SamplePaneHost::computerName(const QString &computerId) const
{
    // The local link is asked first; a null link, another id or an empty name moves on to the
    // next.
    for (MacLink *link : {m_localLink, m_shownLink})
        if (link && link->id() == computerId && !link->daemon().name.isEmpty())
            return link->daemon().name;
    return QStringLiteral("Computer");
}

} // namespace quorvel
