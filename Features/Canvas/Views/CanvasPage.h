#pragma once

// The live page of one canvas tab. Each page has a profile of its own, off the record and
// without an HTTP cache, whose canvas-scheme handler serves only this page's canvas folder,
// so that one canvas's page cannot load another's boards; the browser tabs' profile has no
// handler for the scheme at all. The page's bridge is made before anything loads.

#include "Features/Canvas/Views/PluginBridge.h"

#include <QWebEnginePage>
#include <QWebEngineUrlSchemeHandler>

class QWebEngineProfile;

namespace quorvel {

// Answers the canvas scheme from one canvas folder and the application's plug-ins.
class CanvasSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    CanvasSchemeHandler(QString folder, QString plugins, QObject *parent = nullptr);
    void requestStarted(QWebEngineUrlRequestJob *job) override;
    const QString &folder() const { return m_folder; }

private:
    const QString m_folder;
    const QString m_plugins;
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
