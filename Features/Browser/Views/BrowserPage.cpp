#include "Features/Browser/Views/BrowserPage.h"
#include "Features/System/Model/SchemeHandler.h"

#include "Link/PendingRequests.h"
#include "Features/System/Model/RegularFile.h"
#include "Protocol/Characters.h"
#include "UI/PlainText.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <algorithm>

namespace quorvel {

QString browserScript(const QString &name)
{
    QFile file(QStringLiteral(":/Browser/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool BrowserPage::isPageScheme(const QString &scheme)
{
    // A canvas board opens in a tab from its file; web pages cannot reach files (the engine
    // refuses them that). The canvas scheme is not among them: a tab's profile has no handler.
    static const QStringList schemes {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("about"),
                                      QStringLiteral("data"), QStringLiteral("blob"),  QStringLiteral("file")};
    return schemes.contains(scheme.toLower());
}

std::optional<QString> BrowserPage::programFor(const QString &scheme)
{
    return schemeHandler::programFor(scheme);
}

bool BrowserPage::isRefused(web::Feature feature)
{
    switch (feature) {
    case web::Feature::camera:
    case web::Feature::microphone:
    case web::Feature::cameraAndMicrophone:
    case web::Feature::location:
    case web::Feature::notifications:
    case web::Feature::screen:
    case web::Feature::screenAndAudio:
    case web::Feature::mouseLock:
    case web::Feature::other:
        return true;
    }
    return true;
}

BrowserPage::BrowserPage(QObject *parent) : BrowserPage(sharedProfile(), parent) {}

BrowserPage::BrowserPage(web::Profile profile, QObject *parent) : WebPage(web::PageSetup {profile, {}, nullptr, {}}, parent), m_profile(profile)
{
    installScripts();
    m_windowClock.start();
    connect(this, &WebPage::newWindowRequested, this, [this](const QUrl &url, bool userInitiated) {
        const QString scheme = url.scheme().toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
            return;
        // A page opening windows in a loop would fill the toolbox and the machine with tabs.
        if (const QString refusal = windowRefusal(userInitiated); !refusal.isEmpty()) {
            m_refusedWindow = refusal;
            emit windowRefused();
            return;
        }
        m_windowsOpened.push_back(m_windowClock.elapsed());
        emit newWindowAsked(url);
    });

}

BrowserPage::~BrowserPage() = default;

QString BrowserPage::windowRefusal(bool userInitiated) const
{
    // An agent drives its tabs with scripts, never with a gesture: its own clicks count as one.
    if (!userInitiated && m_profile != agentProfile())
        return QStringLiteral("This page tried to open a window on its own. Windows open only when you click.");
    if (int(m_windowsOpened.size()) >= windowsPerPage)
        return QStringLiteral("This page has opened %1 windows. It can open no more until you go to another page.").arg(windowsPerPage);
    const qint64 now = m_windowClock.elapsed();
    const auto recent = std::count_if(m_windowsOpened.begin(), m_windowsOpened.end(), [now](qint64 at) { return now - at < 1000; });
    if (recent >= windowsPerSecond)
        return QStringLiteral("This page is opening windows too quickly. Try again in a moment.");
    return {};
}

void BrowserPage::installScripts()
{
    putScript({QStringLiteral("quorvel-window-open"), browserScript(QStringLiteral("window-open.js")), web::mainWorld, true});
    setScheme(m_scheme);
}

void BrowserPage::setScheme(const QString &scheme)
{
    m_scheme = scheme;
    putScript({QStringLiteral("quorvel-scheme"), browserScript(QStringLiteral("scheme.js")).replace(QStringLiteral("%SCHEME%"), scheme),
               web::mainWorld, true});
    // The document already shown follows at once.
    runJavaScript(QStringLiteral("window.__quorvelSetScheme && window.__quorvelSetScheme('%1');").arg(scheme), web::mainWorld);
}

bool BrowserPage::acceptNavigation(const QUrl &url, web::Navigation type, bool isMainFrame)
{
    if (isPageScheme(url.scheme())) {
        // Each page gone to starts with its own allowance of windows (asked here, before any
        // script of it runs); a page loading itself again keeps its count.
        if (isMainFrame && type != web::Navigation::reload && url.adjusted(QUrl::RemoveFragment) != m_windowsPage) {
            m_windowsPage = url.adjusted(QUrl::RemoveFragment);
            m_windowsOpened.clear();
            if (!m_refusedWindow.isEmpty()) {
                m_refusedWindow.clear();
                emit windowRefused();
            }
        }
        return true;
    }
    // Any other scheme would start the program that handles it. Only a link the person
    // clicked may, and only once they confirm; redirects, forms and scripts get nothing.
    if (type == web::Navigation::linkClicked)
        offerProgram(url);
    return false;
}

void BrowserPage::offerProgram(const QUrl &url)
{
    // The engine may ask twice for one click; one question is enough.
    if (m_offering || m_lookingUp)
        return;
    const QString scheme = url.scheme().toLower();
    // The lookup runs a program and waits for it: off the main thread, the question after.
    m_lookingUp = true;
    schemeHandler::lookUp(scheme).then(this, [this, url, scheme](std::optional<QString> program) {
        m_lookingUp = false;
        if (program)
            askToOpen(url, scheme, *program);
    });
}

void BrowserPage::askToOpen(const QUrl &url, const QString &scheme, const QString &programName)
{
    if (m_offering)
        return;
    const std::optional<QString> program = programName;
    QWidget *shown = view();
    auto *box = ui::plainMessageBox(QMessageBox::Question, QStringLiteral("Open %1?").arg(*program),
                                QStringLiteral("This page wants to open a \u201c%1:\u201d link in %2.").arg(scheme, *program),
                                QMessageBox::NoButton, shown ? shown->window() : nullptr);
    box->setObjectName(QStringLiteral("browserProgramQuestion"));
    ui::setPlainInformativeText(box, firstCharacters(url.toDisplayString(), 300));
    box->addButton(QStringLiteral("Open %1").arg(*program), QMessageBox::AcceptRole);
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_offering = box;
    connect(box, &QMessageBox::finished, this, [this, box, url] {
        if (box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole)
            QDesktopServices::openUrl(url);
    });
    box->open();
}

QCoro::Task<BrowserPage::Outcome> BrowserPage::runScript(QString body, quint32 world, std::chrono::milliseconds deadline,
                                                         QString timeoutMessage, std::chrono::milliseconds poll)
{
    QPointer<BrowserPage> self(this);
    QElapsedTimer clock;
    clock.start();
    // Every call into the page counts against the one deadline, the first included: a script
    // that never awaits holds the page from its first line.
    const auto left = [&] { return deadline - std::chrono::milliseconds(clock.elapsed()); };
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString start = browserScript(QStringLiteral("run.js")).replace(QStringLiteral("%TOKEN%"), token).replace(QStringLiteral("%BODY%"), body);
    const std::optional<QVariant> started = co_await evaluateWithin(start, world, left());
    if (!self)
        co_return Outcome {false, {}, QStringLiteral("the page went away")};
    // Queued behind the script itself, the clean-up runs once the page is free again.
    const auto giveUp = [&] {
        runJavaScript(QStringLiteral("window.__quorvelResults && window.__quorvelResults.delete('%1');").arg(token), world);
        return Outcome {false, {}, timeoutMessage};
    };
    if (!started)
        co_return giveUp();
    if (started->toBool() != true) {
        // It did not compile: ask for the syntax error's own words.
        const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray {body}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        const std::optional<QVariant> why = co_await evaluateWithin(
            browserScript(QStringLiteral("compile.js")).replace(QStringLiteral("%BODY_JSON%"), quoted), world, left());
        if (!self)
            co_return Outcome {false, {}, QStringLiteral("the page went away")};
        if (!why)
            co_return Outcome {false, {}, timeoutMessage};
        const QString message = why->toString();
        co_return Outcome {false, {}, message.isEmpty() ? QStringLiteral("the script did not start") : message};
    }
    const QString take = browserScript(QStringLiteral("take.js")).replace(QStringLiteral("%TOKEN%"), token);
    while (true) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(poll);
        co_await qCoro(&timer, &QTimer::timeout);
        if (!self)
            co_return Outcome {false, {}, QStringLiteral("the page went away")};
        const std::optional<QVariant> taken = co_await evaluateWithin(take, world, std::max(left(), poll));
        if (!self)
            co_return Outcome {false, {}, QStringLiteral("the page went away")};
        if (!taken)
            co_return giveUp();
        const QVariant &outcome = *taken;
        if (outcome.typeId() == QMetaType::QVariantMap) {
            const QVariantMap map = outcome.toMap();
            if (map.value(QStringLiteral("ok")).toBool()) {
                const QVariant json = map.value(QStringLiteral("value"));
                QJsonValue value = QJsonValue::Null;
                if (json.typeId() == QMetaType::QString) {
                    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray("[") + json.toString().toUtf8() + QByteArray("]"));
                    value = doc.array().isEmpty() ? QJsonValue::Null : doc.array().at(0);
                }
                co_return Outcome {true, value, {}};
            }
            co_return Outcome {false, {}, map.value(QStringLiteral("message")).toString()};
        }
        if (outcome.toString() == QLatin1String("gone"))
            co_return Outcome {false, {}, QStringLiteral("the page moved on before the script answered")};
        if (left() <= std::chrono::milliseconds(0))
            co_return giveUp();
    }
}

} // namespace quorvel
