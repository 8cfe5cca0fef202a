#pragma once

// The running state with the shelf's real windows against the stand-in service, on the private
// desktop of WindowManager.h: starting it with scripted sessions, waiting for the strip to
// settle, and pictures grabbed from the X screen.

#include "../application/ApplicationPeers.h"
#include "TestApplication.h"
#include "../shelf/ShelfSessions.h"
#include "TestArtifacts.h"
#include "WindowManager.h"

#include "App/Application.h"
#include "App/Runtime.h"
#include "App/AppViews.h"
#include "Features/Shelf/Model/ShelfController.h"
#include "Features/Shelf/Views/ShelfWindow.h"
#include "Features/Shelf/Views/ShelfWindows.h"
#include "Link/MacLink.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace quorvel::test {

inline quint32 windowId(QWidget *w) { return quint32(w->winId()); }

// The X screen as the server shows it, around `rect` by `margin`, left in the artefacts folder.
inline QImage saveScreen(const QRect &rect, const QString &name, int margin = 24)
{
    const QRect around = rect.adjusted(-margin, -margin, margin, margin);
    const QImage image = QGuiApplication::primaryScreen()
                             ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
                             .toImage();
    image.save(artifactsDir() + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

// A picture with something drawn in it: more than a handful of colours.
inline bool isDrawn(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (colours.size() <= 16)
                colours.insert(image.pixel(x, y));
    return !image.isNull() && colours.size() > 16;
}

// The state, its stand-in service and the shelf's windows made as the application makes them.
class ShelfRun {
public:
    // Entries as the stand-in's script takes them ({"session": …, "prompts": […]}); `daemon`
    // replaces the script's daemon record when given.
    bool startScripted(const QJsonArray &scripted, const QJsonObject &daemon = {})
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QJsonObject script = standinScript(scripted);
        if (!daemon.isEmpty())
            script.insert(QStringLiteral("daemon"), daemon);
        const auto environment = startStandinFor(m_dir->path(), QStringLiteral("0.2.0"), script, m_service);
        if (!environment)
            return false;
        m_state = std::make_unique<Application>(*environment);
        m_windows = qobject_cast<ShelfWindows *>(makeShelfWindows(m_state.get(), m_state.get()));
        m_windows->setNoticeTimes(std::chrono::milliseconds(60000), std::chrono::milliseconds(50));
        m_state->start();
        return QTest::qWaitFor([&] {
            MacLink *link = m_state->links().localLink();
            return link && link->isConnected() && link->sessions().size() == size_t(scripted.size()) && m_state->runtime().phase().isReady();
        }, 15000);
    }
    bool start(const QList<QJsonObject> &sessions)
    {
        QJsonArray scripted;
        for (const QJsonObject &s : sessions)
            scripted.append(QJsonObject {{QStringLiteral("session"), s}});
        return startScripted(scripted);
    }
    void reset()
    {
        endApplication(m_state);
        m_service.reset();
        m_dir.reset();
    }

    Application *state() const { return m_state.get(); }
    StandinProcess &service() const { return *m_service; }
    ShelfWindows *windows() const { return m_windows; }
    ShelfController *shelf() const { return m_state->shelf(); }
    ShelfStripView *strip() const { return m_windows ? m_windows->strip() : nullptr; }

    // The strip's window stands where the controller placed it, settled.
    bool stripSettled(const WindowManager &desktop) const
    {
        QWidget *s = strip();
        if (!s || m_windows->isAnimating())
            return false;
        const WindowInfo info = desktop.xwininfo(windowId(s));
        return info.viewable && info.frame == ShelfWindow::toQtWindow(shelf()->stripFrame());
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandinProcess> m_service;
    std::unique_ptr<Application> m_state;
    QPointer<ShelfWindows> m_windows;
};

} // namespace quorvel::test
