// The command center's wiring: the linked computers and the voice tools' folders for the
// controller (the gallery's demo computer among them while it shows), dictation pausing a live
// talk and the talk toggle.

#include "App/AppCommandCenterHost.h"
#include "App/Application.h"
#include "App/Presentation.h"

#include "Features/CommandCenter/Model/MacCommandCenterThread.h"
#include "Features/CommandCenter/Views/CommandCenterController.h"
#include "Features/Launcher/Model/RecentFolderStore.h"
#include "Features/Voice/Model/Dictation.h"
#include "Link/MacLink.h"

#include <algorithm>

namespace quorvel {

void Application::wireCommandCenter()
{
    QPointer<Application> self(this);
    VoiceToolRunner::Folders folders {m_folders};
    if (!m_commandCenterHost)
        m_commandCenterHost = new AppCommandCenterHost(this);
    m_commandCenter->setHost(m_commandCenterHost, std::move(folders));
    m_dictation->onCapture = [self] {
        if (self)
            self->pauseTalkForDictation();
    };
}

MacLink *Application::galleryLink() const { return m_galleryLink; }

void Application::setGalleryLink(MacLink *link)
{
    if (m_galleryLink == link)
        return;
    if (m_galleryLink)
        QObject::disconnect(m_galleryLink, &QObject::destroyed, this, nullptr);
    m_galleryLink = link;
    if (link) {
        QPointer<Application> self(this);
        // The gallery ends its link when it hides or goes, the pointer already empty by then;
        // the wiring waits a turn, since the window may be coming apart around the gallery.
        QObject::connect(link, &QObject::destroyed, this, [self] {
            if (!self)
                return;
            QMetaObject::invokeMethod(self, [self] {
                if (self)
                    self->wireCommandCenter();
            }, Qt::QueuedConnection);
        });
    }
    // A demo computer joining or leaving ends a live talk: a conversation is either the
    // scripted one or a real one, never both.
    wireCommandCenter();
}

void Application::pauseTalkForDictation()
{
    CommandCenterController *center = m_commandCenter;
    if (!center->phase().isLive() || center->phase().kind == VoicePhaseKind::paused || center->isDemo())
        return;
    center->pause(std::nullopt, center->environment().timings.pauseLimit);
}

void Application::toggleTalk()
{
    CommandCenterController *center = m_commandCenter;
    if (center->phase().isLive()) {
        center->end();
        return;
    }
    // What the title said may be a moment old: the key's reach is asked afresh.
    center->refreshHasKey();
    if (center->hasKey())
        center->start();
    else
        m_presentation->setCommandCenterSettingsOpen(true);
}

QString Application::talkTitle() const
{
    const CommandCenterController *center = m_commandCenter;
    if (center->phase().isLive())
        return QStringLiteral("Stop talking");
    // After a failure, what choosing it does now (toggleTalk): another try while a key is in
    // reach (or the talk is the gallery's), else the settings, named as at rest. A menu item
    // says what it tries: "Try again" alone names nothing in the View menu.
    if (center->phase().kind == VoicePhaseKind::failed && (center->hasKey() || center->isDemo()))
        return QStringLiteral("Try talking again");
    return center->hasKey() ? QStringLiteral("Start talking") : QStringLiteral("Set up voice");
}


} // namespace quorvel
