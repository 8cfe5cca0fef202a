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

#include <QCoroTask>
#include <QJsonValue>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <chrono>
#include <functional>
#include <optional>

class QMessageBox;
class QWebEngineProfile;

namespace quorvel {

class BrowserPage : public QWebEnginePage {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY loadingChanged)

public:
    // The profile of the person's tabs, off the record: nothing of the browser tabs is downloaded.
    static QWebEngineProfile *sharedProfile();
    // The profile of the tabs agents drive: another one, off the record too.
    static QWebEngineProfile *agentProfile();
    // Whether a tab loads addresses of this scheme itself.
    static bool isPageScheme(const QString &scheme);
    // The name of the program that opens links of this scheme here, none without one. It
    // waits for a program of the desktop's: call it off the main thread.
    static std::optional<QString> programFor(const QString &scheme);
    // What a page may ask for and is refused.
    static bool isRefused(Feature feature);

    explicit BrowserPage(QObject *parent = nullptr);
    BrowserPage(QWebEngineProfile *profile, QObject *parent);
    ~BrowserPage() override;

    bool isLoading() const { return m_loading; }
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
    // runJavaScript awaited; an invalid value when the page goes first.
    QCoro::Task<QVariant> evaluate(QString script, quint32 world);
    // The same with a deadline: none when the page has not answered in time (its scripts hold
    // it), an invalid value when it went first.
    QCoro::Task<std::optional<QVariant>> evaluateWithin(QString script, quint32 world, std::chrono::milliseconds deadline);

    // Deletes the page once no view shows it.
    static void dispose(QWebEnginePage *page);

signals:
    // A new-window request whose scheme is http or https.
    void newWindowAsked(const QUrl &url);
    void loadingChanged();

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void installScripts();
    void offerProgram(const QUrl &url);
    void askToOpen(const QUrl &url, const QString &scheme, const QString &program);
    QPointer<QMessageBox> m_offering;
    bool m_lookingUp = false;
    QString m_scheme;
    bool m_loading = false;
};

// The text of a resource file of the browser's scripts.
QString browserScript(const QString &name);

} // namespace quorvel
