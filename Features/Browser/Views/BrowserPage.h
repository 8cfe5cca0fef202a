#pragma once

// The web page of one browser tab. Every frame gets the window-opening script at document
// creation; a request for a new window never opens one: an http or https address goes to
// `openNewWindow` (the application makes a tab of it), anything else is dropped. Requests for
// the camera, the microphone, the location, notifications and screen capture are refused.
// Only http, https, about, data, blob and file addresses load; a clicked link of any other scheme
// opens its program only once the person confirms it, and every other navigation to one is
// dropped. Tabs an agent drives have an off-the-record profile of their own, so they see
// nothing of what the person's tabs keep (cookies, storage).
// The page scheme ("dark", "light" or the application's) is a document-creation script in
// the page's own world. Scripts report through one result channel of the project's own
// (`runScript`), because runJavaScript does not wait for a promise. No web channel and no
// application object is ever put in the page's own world.

#include "Features/Browser/Views/WebPage.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonValue>
#include <QPointer>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QMessageBox;

namespace quorvel {

class BrowserPage : public WebPage {
    Q_OBJECT

public:
    // The profile of the person's tabs, off the record: nothing of the browser tabs is downloaded.
    static constexpr web::Profile sharedProfile() { return web::Profile::tabs; }
    // The profile of the tabs agents drive: another one, off the record too.
    static constexpr web::Profile agentProfile() { return web::Profile::agents; }
    // Whether a tab loads addresses of this scheme itself.
    static bool isPageScheme(const QString &scheme);
    // The name of the program that opens links of this scheme here, none without one. It
    // waits for a program of the desktop's: call it off the main thread.
    static std::optional<QString> programFor(const QString &scheme);
    // What a page may ask for and is refused.
    static bool isRefused(web::Feature feature);

    explicit BrowserPage(QObject *parent = nullptr);
    BrowserPage(web::Profile profile, QObject *parent);
    ~BrowserPage() override;

    web::Profile profile() const { return m_profile; }

    // New windows a page may open: only on the person's own click or key (in an agent's tab, on
    // the agent's), at most this many in any one second, and at most this many in all for each
    // page it goes to.
    static constexpr int windowsPerSecond = 3;
    static constexpr int windowsPerPage = 10;
    // The words for the last window refused on the page shown now, empty when none was.
    const QString &refusedWindow() const { return m_refusedWindow; }

    // "dark", "light" or "" (the application's appearance).
    void setScheme(const QString &scheme);
    const QString &scheme() const { return m_scheme; }

    // What a script answered: its return value as JSON (null for undefined), or the message of
    // what it threw, or of why it gave no answer.
    struct Outcome {
        bool ok = false;
        QJsonValue value;
        QString message;
    };
    // Runs `body` as the body of an asynchronous function in the world and answers once it
    // settles, or with `timeoutMessage` after `deadline`, also when the page never answers at
    // all. Polls every `poll`.
    QCoro::Task<Outcome> runScript(QString body, quint32 world, std::chrono::milliseconds deadline,
                                   QString timeoutMessage, std::chrono::milliseconds poll = std::chrono::milliseconds(25));

signals:
    // A new-window request whose scheme is http or https.
    void newWindowAsked(const QUrl &url);
    // A window the page asked for was not opened; `refusedWindow()` says why.
    void windowRefused();

protected:
    bool acceptNavigation(const QUrl &url, web::Navigation type, bool isMainFrame) override;
    bool refuses(web::Feature feature) override { return isRefused(feature); }

private:
    void installScripts();
    void offerProgram(const QUrl &url);
    void askToOpen(const QUrl &url, const QString &scheme, const QString &program);
    QPointer<QMessageBox> m_offering;
    web::Profile m_profile;
    bool m_lookingUp = false;
    QString m_scheme;
    // The windows opened for the page shown now: when each was, in milliseconds of the clock.
    std::vector<qint64> m_windowsOpened;
    QUrl m_windowsPage;
    QElapsedTimer m_windowClock;
    QString m_refusedWindow;
    // Empty when a window may open now, else the words saying why not.
    QString windowRefusal(bool userInitiated) const;
};

// The text of a resource file of the browser's scripts.
QString browserScript(const QString &name);

} // namespace quorvel
