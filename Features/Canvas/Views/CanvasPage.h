#pragma once

// The live page of one canvas tab. Each page has a profile of its own, off the record and
// without an HTTP cache, whose canvas-scheme handler serves only this page's canvas folder,
// so that one canvas's page cannot load another's boards; the browser tabs' profile has no
// handler for the scheme at all. The page's bridge is made before anything loads.

#include "Features/Canvas/Views/PluginBridge.h"

#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>

#include <functional>
#include <optional>

class QWebEngineProfile;

namespace quorvel {

// Answers the canvas scheme from one canvas folder and the application's plug-ins.
class CanvasSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // A board page's HTML from elsewhere (another computer's service), answered once, or with
    // nothing when it cannot be had.
    using BoardSource = std::function<void(const QString &file, std::function<void(std::optional<QByteArray>)> answer)>;

    CanvasSchemeHandler(QString folder, QString plugins, QObject *parent = nullptr);
    // Boards come from `source` instead of a folder on this disk; only board pages are served.
    CanvasSchemeHandler(BoardSource source, QString plugins, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;
    const QString &folder() const { return m_folder; }

private:
    const QString m_folder;
    const QString m_plugins;
    BoardSource m_source;
};

namespace Canvas {
// Makes the scheme known to the web engine; before the application object exists.
void registerScheme();
} // namespace Canvas

class CanvasPage : public QWebEnginePage {
    Q_OBJECT
public:
    // `folder` is the canvas folder this page's boards come from; nothing is loaded yet.
    explicit CanvasPage(const QString &folder, QObject *parent = nullptr);
    // A page whose boards come from another computer's service.
    CanvasPage(CanvasSchemeHandler::BoardSource source, QObject *parent = nullptr);
    ~CanvasPage() override;

    PluginBridge *bridge() const { return m_bridge; }
    const QString &folder() const { return m_folder; }
    // Loads the canvas page.
    void start();

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    CanvasPage(QWebEngineProfile *profile, const QString &folder, QObject *parent);
    QString m_folder;
    PluginBridge *m_bridge = nullptr;
};

} // namespace quorvel
