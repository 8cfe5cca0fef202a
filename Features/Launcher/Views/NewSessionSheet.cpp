/*
 * Hosts a folder launcher for the application's shown link and finishes the job once a session has
 * been created. The constructor builds the model first and the launcher on top of it, both owned
 * by the sheet. The launcher's created signal leads to created(), which separates the session from
 * a group if needed, then selects it and closes the sheet through the host.
 */
#include "Features/Launcher/Views/NewSessionSheet.h"

#include "Features/Launcher/Views/FolderLauncher.h"
#include "Features/Launcher/Views/FolderLauncherModel.h"
#include "Features/Launcher/Views/LauncherHost.h"
#include "Link/MacLink.h"
#include "UI/Palette.h"
#include "UI/Typography.h"
#include "UI/ThemedPalette.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quorvel {

NewSessionSheet::NewSessionSheet(LauncherHost *host, QWidget *parent)
    : QWidget(parent), m_host(host), m_startsGroup(host->startsGroup())
{
    setObjectName(QStringLiteral("NewSessionSheet"));
    setFixedWidth(600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("New Session"), this);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("NewSessionTitle"));
    title->setFont(ui::Typography::title);
    ui::setThemedColor(title, QPalette::WindowText, ui::Palette::ink);
    title->setContentsMargins(16, 16, 16, 4);
    layout->addWidget(title);

    MacLink *link = host->shownLink();
    // Without a link the sheet shows only its title, and model() and launcher() stay null.
    if (!link)
        return;
    // A sheet that starts a group passes no joining session, so the create request names no group.
    m_model = new FolderLauncherModel(link, host->folders(), m_startsGroup ? std::nullopt : host->joiningSession(),
                                      host->daemonFor(link), this);
    m_launcher = new FolderLauncher(m_model, host, true, this);
    layout->addWidget(m_launcher);
    connect(m_launcher, &FolderLauncher::cancelled, host, &LauncherHost::closeNewSession);
    connect(m_launcher, &FolderLauncher::created, this, &NewSessionSheet::created);
}

void NewSessionSheet::created(const QString &sessionId)
{
    MacLink *link = m_model->link();
    if (m_startsGroup && link) {
        // The service may have put it beside live sessions of a group: it gets one of its own.
        const std::optional<Session> made = link->session(sessionId);
        if (made && made->group) {
            // Moves the session only if another live one shares its group; alone, or with only
            // gone sessions beside it, it keeps the group it was given.
            for (const Session &s : link->sessions())
                if (s.id != sessionId && s.group == made->group && s.status != SessionStatus::gone) {
                    link->moveSession(sessionId, std::nullopt, std::nullopt);
                    break;
                }
        }
    }
    m_host->select(sessionId);
    // Closing comes last, and nothing here uses the sheet after it.
    m_host->closeNewSession();
}

} // namespace quorvel
