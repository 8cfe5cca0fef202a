/*
 * Wraps one engine page for the application: it picks or makes the page's profile, passes the
 * engine's signals and decisions to PageEvents, and answers requests of the application's own
 * scheme. Such a request takes one of two paths. On a page's own profile a SchemeAdapter hands it
 * straight to the handler; on the tabs' profile the page's SchemeTagger adds a tag header, by
 * which the profile's SchemeRouter finds that page's handler. A still's requests meet a
 * StillBlocker instead. Teardown has a fixed order: events cut, tag removed, page deleted, and the
 * page's own profile last.
 */
#include "WebEngine/Part/PartPage.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineView>

#include <utility>

namespace quorvel::web {

// World numbers pass unconverted from the application to the engine in runJavaScript and
// putScript, so the two sets of constants must agree; a difference stops the build here.
static_assert(mainWorld == QWebEngineScript::MainWorld && applicationWorld == QWebEngineScript::ApplicationWorld);

void SchemeAdapter::requestStarted(QWebEngineUrlRequestJob *job)
{
    answer(job, m_handler);
}

// Shared by the adapter and the router. The handler may call back at once or later, so the job is
// held through a QPointer and looked at only inside the callback. An empty answer ends as
// UrlNotFound; otherwise its first part is the content type and its second the body.
void SchemeAdapter::answer(QWebEngineUrlRequestJob *job, SchemeHandler *handler)
{
    QPointer<QWebEngineUrlRequestJob> waiting(job);
    handler->request(job->requestUrl(), [waiting](SchemeHandler::Answer answer) {
        // The engine deletes a job whose page went away.
        if (!waiting)
            return;
        if (!answer) {
            waiting->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // A child of the job: the engine reads the buffer after this callback has returned, and
        // the buffer goes when the job does.
        auto *buffer = new QBuffer(waiting);
        buffer->setData(std::move(answer->second));
        buffer->open(QIODevice::ReadOnly);
        waiting->reply(answer->first, buffer);
    });
}

const QByteArray SchemeRouter::tagHeader = QByteArrayLiteral("X-Quorvel-Page");

void SchemeRouter::requestStarted(QWebEngineUrlRequestJob *job)
{
    // A request without the header looks up an empty tag. That is never added, since a tag is made
    // of two printed numbers, so value() gives null as it does for an unknown tag.
    SchemeHandler *handler = m_pages.value(job->requestHeaders().value(tagHeader));
    if (!handler) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    SchemeAdapter::answer(job, handler);
}

void SchemeTagger::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    // Only the served scheme's requests carry the tag; what the page asks of other hosts goes out
    // without it.
    if (info.requestUrl().scheme().toLatin1() == m_scheme)
        info.setHttpHeader(SchemeRouter::tagHeader, m_tag);
}

void StillBlocker::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    // setHtml reaches the engine as a data address, so this one navigation is the document itself.
    // The flag then stays set: a second data navigation of the main frame is counted and blocked
    // like everything else.
    if (!m_documentLoaded && info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
        && info.requestUrl().scheme() == QLatin1String("data")) {
        m_documentLoaded = true;
        return;
    }
    ++refused;
    info.block(true);
}

namespace {

Navigation navigation(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return Navigation::linkClicked;
    case QWebEnginePage::NavigationTypeTyped:
        return Navigation::typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return Navigation::formSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return Navigation::backForward;
    case QWebEnginePage::NavigationTypeReload:
        return Navigation::reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return Navigation::redirect;
    case QWebEnginePage::NavigationTypeOther:
        break;
    }
    // Reached by NavigationTypeOther and by a value the switch does not list.
    return Navigation::other;
}

// A permission without a case here becomes Feature::other, so PageEvents::refuses is still asked
// about it.
Feature feature(QWebEnginePage::Feature asked)
{
    switch (asked) {
    case QWebEnginePage::MediaVideoCapture:
        return Feature::camera;
    case QWebEnginePage::MediaAudioCapture:
        return Feature::microphone;
    case QWebEnginePage::MediaAudioVideoCapture:
        return Feature::cameraAndMicrophone;
    case QWebEnginePage::Geolocation:
        return Feature::location;
    case QWebEnginePage::Notifications:
        return Feature::notifications;
    case QWebEnginePage::DesktopVideoCapture:
        return Feature::screen;
    case QWebEnginePage::DesktopAudioVideoCapture:
        return Feature::screenAndAudio;
    case QWebEnginePage::MouseLock:
        return Feature::mouseLock;
    }
    return Feature::other;
}

// The router of `scheme` on `profile`, installed with the first page that needs it.
SchemeRouter *schemeRouter(QWebEngineProfile *profile, const QByteArray &scheme)
{
    // The downcast relies on this function alone installing handlers for the scheme on a shared
    // profile. A SchemeAdapter goes only on a page's own profile, which never comes here.
    if (const auto *installed = profile->urlSchemeHandler(scheme))
        return const_cast<SchemeRouter *>(static_cast<const SchemeRouter *>(installed));
    // Installing a handler does not pass its ownership on, so the router is made a child of the
    // profile and serves later pages until the profile goes.
    auto *router = new SchemeRouter(profile);
    profile->installUrlSchemeHandler(scheme, router);
    return router;
}

// Whether this is the first page of a served scheme in the process: it alone goes on the tabs'
// profile. Every page of such a scheme asks for the same addresses (the canvas page, its
// boards), and a renderer's memory cache answers a second page at an address with what the
// first was given there, whatever its own handler would serve; pages of different profiles
// never share a renderer, nor its cache.
bool firstServedPage()
{
    // The first call finds false and returns true; later calls find true and return false. Nothing
    // resets it, so the place stays taken after the first page is gone.
    static bool taken = false;
    return !std::exchange(taken, true);
}

} // namespace

// Each handler checks m_events because detach() clears it while the page can still send signals.
EnginePage::EnginePage(QWebEngineProfile *profile, PageEvents *events) : QWebEnginePage(profile), m_events(events)
{
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl &url) {
        if (m_events)
            m_events->urlChanged(url);
    });
    connect(this, &QWebEnginePage::titleChanged, this, [this](const QString &title) {
        if (m_events)
            m_events->titleChanged(title);
    });
    connect(this, &QWebEnginePage::loadStarted, this, [this] {
        if (m_events)
            m_events->loadStarted();
    });
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (m_events)
            m_events->loadFinished(ok);
    });
    connect(this, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &info) {
        // The start is left out, as loadStarted already reports it. A stopped load arrives as not
        // failed, with an empty text.
        if (!m_events || info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        const bool failed = info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
        m_events->loadEnded(failed, failed ? info.errorString() : QString());
    });
    connect(this, &QWebEnginePage::renderProcessTerminated, this, [this](RenderProcessTerminationStatus status, int code) {
        if (m_events)
            m_events->processEnded(status != NormalTerminationStatus, code);
    });
    connect(this, &QWebEnginePage::renderProcessPidChanged, this, [this](qint64 pid) {
        // A pid of 0 means there is no renderer process, so only a new one counts as a start.
        if (m_events && pid > 0)
            m_events->processStarted();
    });
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        // The request is given no page to open in, so the engine opens no window itself; the
        // application gets the address and decides.
        if (m_events)
            m_events->newWindowRequested(request.requestedUrl(), request.isUserInitiated());
    });
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl &origin, Feature asked) {
        if (m_events && m_events->refuses(feature(asked)))
            setFeaturePermission(origin, asked, PermissionDeniedByUser);
    });
}

bool EnginePage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // After detach() every navigation is refused, since the null check comes first.
    return m_events && m_events->acceptNavigation(url, navigation(type), isMainFrame);
}

PartPage::PartPage(const PageSetup &setup, PageEvents *events)
{
    QWebEngineProfile *profile = nullptr;
    switch (setup.profile) {
    case Profile::tabs:
    case Profile::agents:
        profile = sharedProfile(setup.profile);
        break;
    case Profile::own:
        // The order of the two conditions matters: asking firstServedPage() uses up the single
        // place, so a page without a scheme must not reach it.
        if (setup.scheme && firstServedPage()) {
            // The tabs' renderer then draws it too (PartEngine: one renderer a profile). Its
            // storage stays apart by origin, the scheme's own; the tabs' pages reach none of it.
            profile = sharedProfile(Profile::tabs);
            m_router = schemeRouter(profile, setup.schemeName);
            // The tag is the page's key in the router, so two pages must not share one: two 64-bit
            // numbers from the system's generator, written in hex, at most 32 digits.
            m_tag = QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
            m_router->add(m_tag, setup.scheme);
            break;
        }
        // Off the record (no storage name), without a cache: a board rewritten on disk shows
        // at its next load.
        profile = m_ownProfile = new QWebEngineProfile();
        profile->setHttpCacheType(QWebEngineProfile::NoCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        if (setup.scheme)
            profile->installUrlSchemeHandler(setup.schemeName, new SchemeAdapter(setup.scheme, profile));
        break;
    case Profile::still:
        profile = m_ownProfile = new QWebEngineProfile();
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_blocker = new StillBlocker(profile);
        if (setup.blocking) {
            // The application may set up the blocking itself, given the profile and the blocker;
            // its result decides whether load() and setHtml() do anything.
            m_canLoad = setup.blocking(profile, m_blocker);
        } else {
            profile->setUrlRequestInterceptor(m_blocker);
            m_canLoad = profile->isOffTheRecord();
        }
        break;
    }
    // Made only once the profile has its scheme handler or interceptor, so the page's first
    // request already meets them.
    m_page = new EnginePage(profile, events);
    if (m_router)
        m_page->setUrlRequestInterceptor(new SchemeTagger(setup.schemeName, m_tag, m_page));
    QWebEngineSettings *settings = m_page->settings();
    if (setup.profile == Profile::tabs || setup.profile == Profile::agents) {
        // A window a script opens becomes the application's tab (newWindowRequested).
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    } else {
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    }
    if (setup.profile == Profile::still)
        m_page->setBackgroundColor(Qt::transparent);
}

PartPage::~PartPage()
{
    // Comes first because deleting the page can still send signals, which then end at the null
    // check.
    m_page->detach();
    // Its requests still under way are not found from now on.
    if (m_router)
        m_router->remove(m_tag);
    // The page before its profile, which the engine would otherwise keep for it.
    delete m_page;
    // Null for a page on a shared profile, where the delete does nothing and the profile lives on
    // for the other pages.
    delete m_ownProfile;
}

QUrl PartPage::url() const
{
    return m_page->url();
}

QString PartPage::title() const
{
    return m_page->title();
}

void PartPage::load(const QUrl &url)
{
    if (m_canLoad)
        m_page->load(url);
}

void PartPage::setHtml(const QString &html, const QUrl &base)
{
    if (m_canLoad)
        m_page->setHtml(html, base);
}

bool PartPage::canGoBack() const
{
    return m_page->history()->canGoBack();
}

bool PartPage::canGoForward() const
{
    return m_page->history()->canGoForward();
}

void PartPage::back()
{
    m_page->history()->back();
}

void PartPage::forward()
{
    m_page->history()->forward();
}

void PartPage::reload()
{
    m_page->triggerAction(QWebEnginePage::Reload);
}

void PartPage::stop()
{
    m_page->triggerAction(QWebEnginePage::Stop);
}

void PartPage::runJavaScript(const QString &script, quint32 world, std::function<void(const QVariant &)> done)
{
    // Calling an empty std::function throws, so a script without a callback takes the overload
    // that has none.
    if (done)
        m_page->runJavaScript(script, world, [done = std::move(done)](const QVariant &value) { done(value); });
    else
        m_page->runJavaScript(script, world);
}

void PartPage::putScript(const Script &script)
{
    QWebEngineScriptCollection &scripts = m_page->scripts();
    // The name is the key: putting a script again replaces the earlier one. find() returns a list
    // of its own, so removing from the collection does not disturb the loop.
    for (const QWebEngineScript &old : scripts.find(script.name))
        scripts.remove(old);
    QWebEngineScript s;
    s.setName(script.name);
    s.setSourceCode(script.source);
    // Runs as a document is created, before the page's own scripts, so a script put now takes
    // effect from the next document.
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s.setWorldId(script.world);
    s.setRunsOnSubFrames(script.subFrames);
    scripts.insert(s);
}

void PartPage::publish(const QString &name, QObject *object)
{
    QWebChannel *channel = m_page->webChannel();
    // One channel serves every published object; it is made at the first call, belongs to the
    // page, and sits in the main world, where the page's own scripts can reach it.
    if (!channel) {
        channel = new QWebChannel(m_page);
        m_page->setWebChannel(channel, QWebEngineScript::MainWorld);
    }
    channel->registerObject(name, object);
}

void PartPage::setZoomFactor(qreal factor)
{
    m_page->setZoomFactor(factor);
}

void PartPage::setBackgroundColor(const QColor &colour)
{
    m_page->setBackgroundColor(colour);
}

QWidget *PartPage::view() const
{
    // Null while no view shows the page.
    return QWebEngineView::forPage(m_page);
}

QWidget *PartPage::makeView(QWidget *parent)
{
    auto *view = new QWebEngineView(parent);
    // The view does not take the page over; it stays the profile's child until PartPage deletes
    // it.
    view->setPage(m_page);
    return view;
}

QWidget *PartPage::makeInspector()
{
    // A dev-tools page in a window of the application, never a debugging port.
    auto *view = new QWebEngineView;
    view->setAttribute(Qt::WA_DeleteOnClose);
    // The tools use the tabs' profile whatever the inspected page has, so a still's blocker does
    // not stop them. As a child of the view, the tools page goes when the window closes.
    auto *tools = new QWebEnginePage(sharedProfile(Profile::tabs), view);
    view->setPage(tools);
    m_page->setDevToolsPage(tools);
    return view;
}

} // namespace quorvel::web
