#pragma once

// The live page of one canvas tab. Each page has a profile of its own, off the record and
// without an HTTP cache, whose canvas-scheme handler serves only this page's canvas folder,
// so that one canvas's page cannot load another's boards; the browser tabs' profile has no
// handler for the scheme at all. The page's bridge is made before anything loads.

#include "Features/Browser/Views/WebPage.h"
#include "Features/Canvas/Views/PluginBridge.h"

#include <QObject>

#include <functional>
#include <optional>

namespace quorvel {

// Answers the canvas scheme from one canvas folder and the application's plug-ins.
class CanvasSchemeHandler : public QObject, public web::SchemeHandler {
    Q_OBJECT
public:
    // A board page's HTML from elsewhere (another computer's service), answered once, or with
    // nothing when it cannot be had.
    using BoardSource = std::function<void(const QString &file, std::function<void(std::optional<QByteArray>)> answer)>;

    CanvasSchemeHandler(QString folder, QString plugins, QObject *parent = nullptr);
    // Boards come from `source` instead of a folder on this disk; only board pages are served.
    CanvasSchemeHandler(BoardSource source, QString plugins, QObject *parent = nullptr);
    void request(const QUrl &url, std::function<void(Answer)> reply) override;
    const QString &folder() const { return m_folder; }

private:
    const QString m_folder;
    const QString m_plugins;
    BoardSource m_source;
};

namespace Canvas {
// Makes the scheme known to the web engine, which takes it when it starts with the first page;
// before the application object exists.
void registerScheme();
} // namespace Canvas

class CanvasPage : public WebPage {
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
    bool acceptNavigation(const QUrl &url, web::Navigation type, bool isMainFrame) override;
    // A canvas page asks for nothing of the person's.
    bool refuses(web::Feature) override { return true; }

private:
    // The handler becomes the page's child, so that it goes after the engine's page.
    CanvasPage(CanvasSchemeHandler *handler, const QString &folder, QObject *parent);
    QString m_folder;
    PluginBridge *m_bridge = nullptr;
};

} // namespace quorvel
