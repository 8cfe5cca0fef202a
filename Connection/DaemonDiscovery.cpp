/*
 * Browses DNS-SD for daemons through avahi, on the Qt event loop, and keeps a name-sorted list
 * with the address at which a daemon accepted a TCP connection. Browser turns avahi's reports and
 * TXT records into snapshots; applyResults() merges these into the list and starts a Resolver for
 * entries that lack an address. Avahi and socket callbacks do not change that list or the set of
 * resolvers directly: they post queued calls to the owner, because those calls may destroy the
 * very object whose callback is running. The avahi client is shared by the browser and the
 * resolvers, so lookups have to be freed before it.
 */
#include "Connection/DaemonDiscovery.h"

#include "Protocol/Characters.h"
#include "Protocol/WireCoding.h"

#include <QHostAddress>
#include <QPointer>
#include <QSet>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/watch.h>

#include <net/if.h>
#include <sys/time.h>

#include <algorithm>
#include <utility>
#include <vector>

// ---- avahi's poll interface on the Qt event loop --------------------------------------------
//
// avahi asks its poll implementation for file descriptor watches and timeouts; here they are
// socket notifiers and single-shot timers of the thread that created the client. avahi may
// free a watch or timeout from inside its own callback, so nothing touches one after calling
// back, and Qt objects are released with deleteLater.

struct AvahiWatch {
    int fd = -1;
    AvahiWatchEvent wanted = AvahiWatchEvent(0);
    // Holds the last event passed to fire(), which is what watchGetEvents() reports; it is
    // separate from the events avahi asked for.
    AvahiWatchEvent happened = AvahiWatchEvent(0);
    AvahiWatchCallback callback = nullptr;
    void *userdata = nullptr;
    QSocketNotifier *read = nullptr;
    QSocketNotifier *write = nullptr;
};

struct AvahiTimeout {
    QTimer *timer = nullptr;
    AvahiTimeoutCallback callback = nullptr;
    void *userdata = nullptr;
};

namespace {

// Deletion waits for the event loop because the object may be emitting the signal that led here.
// Until then it must stay silent: its lambda captured a watch or timeout that the caller deletes
// straight after, so the connections are cut and the notifier or timer is stopped at once.
void releaseLater(QObject *object)
{
    if (!object)
        return;
    QObject::disconnect(object, nullptr, nullptr, nullptr);
    if (auto *n = qobject_cast<QSocketNotifier *>(object))
        n->setEnabled(false);
    if (auto *t = qobject_cast<QTimer *>(object))
        t->stop();
    object->deleteLater();
}

void fire(AvahiWatch *w, AvahiWatchEvent event)
{
    // Stored before the call, since avahi may ask for the current events from inside its callback.
    w->happened = event;
    // The callback may free w.
    w->callback(w, w->fd, event, w->userdata);
}

// Both notifiers exist for the whole life of the watch and are only switched on or off. A write
// notifier left on without need would fire again and again, as an idle socket is nearly always
// writable.
void applyWatchEvents(AvahiWatch *w, AvahiWatchEvent event)
{
    w->wanted = event;
    if (w->read)
        w->read->setEnabled(event & AVAHI_WATCH_IN);
    if (w->write)
        w->write->setEnabled(event & AVAHI_WATCH_OUT);
}

AvahiWatch *watchNew(const AvahiPoll *, int fd, AvahiWatchEvent event, AvahiWatchCallback callback, void *userdata)
{
    auto *w = new AvahiWatch;
    w->fd = fd;
    w->callback = callback;
    w->userdata = userdata;
    w->read = new QSocketNotifier(fd, QSocketNotifier::Read);
    w->write = new QSocketNotifier(fd, QSocketNotifier::Write);
    QObject::connect(w->read, &QSocketNotifier::activated, [w] { fire(w, AVAHI_WATCH_IN); });
    QObject::connect(w->write, &QSocketNotifier::activated, [w] { fire(w, AVAHI_WATCH_OUT); });
    // New notifiers start out enabled, so this switches off the direction avahi did not ask for
    // before the event loop can deliver it.
    applyWatchEvents(w, event);
    return w;
}

void watchUpdate(AvahiWatch *w, AvahiWatchEvent event)
{
    applyWatchEvents(w, event);
}

AvahiWatchEvent watchGetEvents(AvahiWatch *w)
{
    return w->happened;
}

void watchFree(AvahiWatch *w)
{
    releaseLater(w->read);
    releaseLater(w->write);
    delete w;
}

// Turns avahi's absolute wall-clock deadline into a delay from now; a null deadline leaves the
// timeout allocated but stopped. Restarting a running timer replaces its old delay.
void armTimeout(AvahiTimeout *t, const struct timeval *tv)
{
    if (!tv) {
        t->timer->stop();
        return;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    const qint64 deltaUs = (qint64(tv->tv_sec) - now.tv_sec) * 1000000 + (qint64(tv->tv_usec) - now.tv_usec);
    // Rounds up so that the timer does not fire ahead of the deadline: 1500 µs becomes (1500 +
    // 999) / 1000 = 2 ms. A deadline already past gives 0, which fires on the next pass of the
    // event loop, not from inside this call.
    const qint64 ms = deltaUs <= 0 ? 0 : (deltaUs + 999) / 1000;
    t->timer->start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}

AvahiTimeout *timeoutNew(const AvahiPoll *, const struct timeval *tv, AvahiTimeoutCallback callback, void *userdata)
{
    auto *t = new AvahiTimeout;
    t->callback = callback;
    t->userdata = userdata;
    t->timer = new QTimer;
    // One deadline gives one callback; avahi arms the timeout again through timeoutUpdate() when
    // it wants another.
    t->timer->setSingleShot(true);
    t->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(t->timer, &QTimer::timeout, [t] { t->callback(t, t->userdata); });
    armTimeout(t, tv);
    return t;
}

void timeoutUpdate(AvahiTimeout *t, const struct timeval *tv)
{
    armTimeout(t, tv);
}

void timeoutFree(AvahiTimeout *t)
{
    releaseLater(t->timer);
    delete t;
}

// The poll's own userdata stays null because each watch and timeout carries its callback and
// context itself.
AvahiPoll qtPoll()
{
    AvahiPoll p {};
    p.userdata = nullptr;
    p.watch_new = watchNew;
    p.watch_update = watchUpdate;
    p.watch_get_events = watchGetEvents;
    p.watch_free = watchFree;
    p.timeout_new = timeoutNew;
    p.timeout_update = timeoutUpdate;
    p.timeout_free = timeoutFree;
    return p;
}

QString fromAvahi(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

quorvel::DaemonDiscovery::TxtRecord readTxt(AvahiStringList *list)
{
    quorvel::DaemonDiscovery::TxtRecord txt;
    // DNS-SD: when a key appears more than once, the first one counts.
    for (AvahiStringList *l = list; l; l = avahi_string_list_get_next(l)) {
        char *key = nullptr;
        char *value = nullptr;
        size_t size = 0;
        // A list entry that cannot be split is skipped; the frees below are for the strings that a
        // successful call allocates.
        if (avahi_string_list_get_pair(l, &key, &value, &size) != 0)
            continue;
        const QString k = QString::fromUtf8(key);
        // A key without a value is kept with a null string, so contains() still finds it. The
        // explicit size matters because a TXT value is raw bytes and need not end at a zero byte.
        const QString v = value ? QString::fromUtf8(value, qsizetype(size)) : QString();
        if (!k.isEmpty() && !txt.contains(k))
            txt.insert(k, v);
        avahi_free(key);
        avahi_free(value);
    }
    return txt;
}

} // namespace

namespace quorvel {

// ---- the browser -------------------------------------------------------------------------------

struct DaemonDiscovery::Browser {
    // One service instance on one interface; avahi reports it once per address family.
    struct Item {
        // Way back from onTxt(), which receives only the item as its userdata.
        Browser *browser = nullptr;
        ServiceEndpoint endpoint;
        // Address families that currently report the instance. With IPv4 and IPv6 both present,
        // losing IPv4 leaves one entry and the item stays; losing IPv6 as well removes it.
        QSet<int> protocols;
        AvahiServiceResolver *txtLookup = nullptr;
        // True once the TXT lookup has answered or failed. Until then resultsChanged() leaves the
        // item out, so a daemon is not listed under its fallback id and then again under its real
        // one.
        bool txtKnown = false;
        // Empty while txtKnown is true means that the lookup failed and the service counts as
        // having no TXT record.
        std::optional<TxtRecord> txt;

        ~Item()
        {
            if (txtLookup)
                avahi_service_resolver_free(txtLookup);
        }
    };

    DaemonDiscovery *owner = nullptr;
    // Tells this browser from an earlier or later one, so that a queued call can see whether it
    // still concerns the current browser.
    quint64 serial = 0;
    // The client keeps a pointer to this struct, so it lives in the browser and is destroyed only
    // after the destructor body has freed the client.
    AvahiPoll poll = qtPoll();
    AvahiClient *client = nullptr;
    AvahiServiceBrowser *services = nullptr;
    bool failed = false;
    std::vector<std::unique_ptr<Item>> items;

    ~Browser()
    {
        // avahi_client_free() also frees the lookups and browsers that belong to the client, so
        // these go first; the other way round they would be freed twice.
        items.clear();
        if (services)
            avahi_service_browser_free(services);
        if (client)
            avahi_client_free(client);
    }

    // Queued because the slots behind the change signal may call stop(), which would destroy the
    // client during its own callback. If browser 1 posts this and is replaced by browser 2 before
    // it runs, the serials differ and the stale state is dropped.
    void announceBrowsing(bool browsing)
    {
        QPointer<DaemonDiscovery> target(owner);
        const quint64 mine = serial;
        QMetaObject::invokeMethod(
            owner,
            [target, mine, browsing] {
                if (target && target->m_browser && target->m_browser->serial == mine)
                    target->setBrowsing(browsing);
            },
            Qt::QueuedConnection);
    }

    // The current result set, parsed, in the order the results came.
    void resultsChanged()
    {
        // Parsed into values here, so the queued call does not depend on the items still existing
        // when it runs.
        QList<ResultSnapshot> snapshots;
        for (const auto &item : items)
            if (item->txtKnown)
                snapshots.append(parseResult(item->endpoint, item->txt));
        QPointer<DaemonDiscovery> target(owner);
        QMetaObject::invokeMethod(
            owner,
            [target, snapshots] {
                if (target)
                    target->applyResults(snapshots);
            },
            Qt::QueuedConnection);
    }

    // A client whose daemon disconnected cannot be used again; it is replaced outside its own
    // callback, after the resolutions that used it.
    void reconnect()
    {
        QPointer<DaemonDiscovery> target(owner);
        const quint64 mine = serial;
        QMetaObject::invokeMethod(
            owner,
            [target, mine] {
                if (!target || !target->m_browser || target->m_browser->serial != mine)
                    return;
                // Lookups, then the service browser, then the client: freeing the client first
                // would leave the resolvers and items with dangling pointers to free later.
                target->m_resolvers.clear();
                Browser *b = target->m_browser.get();
                b->dropServices();
                if (b->client)
                    avahi_client_free(b->client);
                int error = 0;
                // NO_FAIL lets the new client wait for the daemon. Once it is back, onClient()
                // reaches createServices(), which works again because dropServices() cleared the
                // old browser pointer.
                b->client = avahi_client_new(&b->poll, AVAHI_CLIENT_NO_FAIL, &Browser::onClient, b, &error);
                if (!b->client)
                    b->failed = true;
            },
            Qt::QueuedConnection);
    }

    // Clearing the resolvers frees their lookups and also their ids; resolve() would otherwise
    // refuse to start again for an id that still has an entry.
    void abandonResolutions()
    {
        QPointer<DaemonDiscovery> target(owner);
        const quint64 mine = serial;
        QMetaObject::invokeMethod(
            owner,
            [target, mine] {
                if (target && target->m_browser && target->m_browser->serial == mine)
                    target->m_resolvers.clear();
            },
            Qt::QueuedConnection);
    }

    void dropServices()
    {
        items.clear();
        if (services) {
            avahi_service_browser_free(services);
            services = nullptr;
        }
    }

    // Takes the client as a parameter because avahi may report a state from within
    // avahi_client_new(), before the client member is set. The guard makes repeated states
    // harmless: REGISTERING followed by RUNNING creates one browser, not two.
    void createServices(AvahiClient *c)
    {
        if (services || failed)
            return;
        services = avahi_service_browser_new(c, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, kServiceType, nullptr,
                                             AvahiLookupFlags(0), &Browser::onBrowse, this);
        if (!services) {
            failed = true;
            announceBrowsing(false);
            return;
        }
        announceBrowsing(true);
    }

    // The three states of a reachable daemon are treated alike, since browsing does not depend on
    // whether the daemon has finished registering its own host name.
    static void onClient(AvahiClient *c, AvahiClientState state, void *userdata)
    {
        auto *self = static_cast<Browser *>(userdata);
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
        case AVAHI_CLIENT_S_REGISTERING:
        case AVAHI_CLIENT_S_COLLISION:
            self->createServices(c);
            break;
        case AVAHI_CLIENT_CONNECTING:
            // The daemon went away; it reports every service again when it is back.
            self->announceBrowsing(false);
            // Skipped when there was nothing to drop, so a client that is merely waiting for its
            // first daemon does not post empty result sets.
            if (self->services || !self->items.empty()) {
                self->dropServices();
                self->resultsChanged();
            }
            // Resolutions under way died with the daemon and would never report.
            self->abandonResolutions();
            break;
        case AVAHI_CLIENT_FAILURE:
            self->announceBrowsing(false);
            if (self->services || !self->items.empty()) {
                self->dropServices();
                self->resultsChanged();
            }
            if (avahi_client_errno(c) == AVAHI_ERR_DISCONNECTED) {
                // The daemon went away; a new client waits for it to come back.
                self->reconnect();
            } else {
                self->failed = true;
                self->abandonResolutions();
            }
            break;
        }
    }

    // Equality covers the interface too, so the same service seen on two interfaces gives two
    // items.
    Item *find(const ServiceEndpoint &endpoint)
    {
        for (const auto &item : items)
            if (item->endpoint == endpoint)
                return item.get();
        return nullptr;
    }

    static void onBrowse(AvahiServiceBrowser *, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                         const char *name, const char *type, const char *domain, AvahiLookupResultFlags, void *userdata)
    {
        auto *self = static_cast<Browser *>(userdata);
        switch (event) {
        case AVAHI_BROWSER_NEW: {
            const ServiceEndpoint endpoint {fromAvahi(name), fromAvahi(type), fromAvahi(domain), int(interface)};
            if (Item *item = self->find(endpoint)) {
                item->protocols.insert(protocol);
                break;
            }
            auto item = std::make_unique<Item>();
            item->browser = self;
            item->endpoint = endpoint;
            item->protocols.insert(protocol);
            // Asks for the TXT record alone, with no address, because addresses are looked up
            // later by a Resolver. The item's pointer is the userdata; it stays valid when the
            // vector grows, as the vector holds unique_ptrs and the item itself does not move.
            item->txtLookup = avahi_service_resolver_new(avahi_service_browser_get_client(self->services), interface,
                                                         protocol, name, type, domain, AVAHI_PROTO_UNSPEC,
                                                         AVAHI_LOOKUP_NO_ADDRESS, &Browser::onTxt, item.get());
            if (!item->txtLookup)
                item->txtKnown = true; // read as a result without a TXT record
            self->items.push_back(std::move(item));
            // Otherwise the item is not yet a result, and onTxt() announces it when the lookup
            // answers.
            if (self->items.back()->txtKnown)
                self->resultsChanged();
            break;
        }
        case AVAHI_BROWSER_REMOVE: {
            const ServiceEndpoint endpoint {fromAvahi(name), fromAvahi(type), fromAvahi(domain), int(interface)};
            Item *item = self->find(endpoint);
            if (!item)
                break;
            item->protocols.remove(protocol);
            if (!item->protocols.isEmpty())
                break;
            // Read before the erase, which destroys the item and with it frees its TXT lookup. An
            // item that never became a result can vanish without a new result set.
            const bool wasShown = item->txtKnown;
            std::erase_if(self->items, [item](const auto &i) { return i.get() == item; });
            if (wasShown)
                self->resultsChanged();
            break;
        }
        case AVAHI_BROWSER_FAILURE:
            self->failed = true;
            self->announceBrowsing(false);
            break;
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            break;
        }
    }

    static void onTxt(AvahiServiceResolver *resolver, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char *,
                      const char *, const char *, const char *, const AvahiAddress *, uint16_t, AvahiStringList *txt,
                      AvahiLookupResultFlags, void *userdata)
    {
        auto *item = static_cast<Item *>(userdata);
        if (event == AVAHI_RESOLVER_FOUND) {
            // The lookup stays open, so a changed TXT record is reported again.
            std::optional<TxtRecord> record = readTxt(txt);
            // Avahi may report the same record again; without a change there is nothing to
            // publish.
            if (item->txtKnown && item->txt == record)
                return;
            item->txt = std::move(record);
            item->txtKnown = true;
        } else {
            avahi_service_resolver_free(resolver);
            // Cleared so that the item's destructor does not free the lookup a second time.
            item->txtLookup = nullptr;
            // A lookup that fails after an earlier answer keeps the last TXT record, so the daemon
            // does not change its id or name.
            if (item->txtKnown)
                return;
            item->txtKnown = true;
            item->txt.reset();
        }
        item->browser->resultsChanged();
    }
};

// ---- one resolution ----------------------------------------------------------------------------

// Learns a service's host and port: avahi resolves the instance once per address family, and
// a short TCP connection to each address found confirms that the service answers there; the
// peer of the first connection made is the address. A host name carries an IPv4 and an IPv6
// address alike (avahi publishes both over either family), while a service may listen on only
// one of them, so the resolution fails only once every address has failed.
struct DaemonDiscovery::Resolver {
    // One address family: its avahi lookup, then its connection.
    struct Attempt {
        Resolver *resolver = nullptr;
        AvahiServiceResolver *lookup = nullptr;
        QTcpSocket *socket = nullptr;
        // Set when the lookup was refused or failed, or when the connection failed or was ended;
        // failOne() reads it to see whether the other family is still in play.
        bool over = false;
    };

    DaemonDiscovery *owner = nullptr;
    QString id;
    Attempt attempts[2];
    // Keeps the outcome single, since more than one path can reach handOver().
    bool handedOver = false;

    ~Resolver()
    {
        for (Attempt &attempt : attempts)
            end(attempt);
    }

    // May be called repeatedly on the same attempt, as the pointers are cleared once released.
    static void end(Attempt &attempt)
    {
        attempt.over = true;
        if (attempt.lookup) {
            avahi_service_resolver_free(attempt.lookup);
            attempt.lookup = nullptr;
        }
        if (attempt.socket) {
            // Cut before abort(), so that signals from the teardown cannot reach the lambdas and
            // count as another failure. The socket may be the one emitting right now, hence
            // deleteLater().
            QObject::disconnect(attempt.socket, nullptr, nullptr, nullptr);
            attempt.socket->abort();
            attempt.socket->deleteLater();
            attempt.socket = nullptr;
        }
    }

    // Starts one lookup per address family; false when avahi refused them all.
    bool start(AvahiClient *client, const ResultSnapshot &snapshot)
    {
        const QByteArray name = snapshot.endpoint.name.toUtf8();
        const QByteArray type = snapshot.endpoint.type.toUtf8();
        const QByteArray domain = snapshot.endpoint.domain.toUtf8();
        const AvahiProtocol families[2] = {AVAHI_PROTO_INET, AVAHI_PROTO_INET6};
        bool any = false;
        for (int i = 0; i < 2; ++i) {
            attempts[i].resolver = this;
            // The transport protocol is left open and only the address family is fixed. The
            // attempt is the userdata, so onResolved() knows which family answered.
            attempts[i].lookup = avahi_service_resolver_new(client, AvahiIfIndex(snapshot.endpoint.interfaceIndex), AVAHI_PROTO_UNSPEC,
                                                            name.constData(), type.constData(), domain.constData(), families[i],
                                                            AvahiLookupFlags(0), &Resolver::onResolved, &attempts[i]);
            // A refused lookup counts as finished. If IPv6 is refused here and IPv4 fails later,
            // failOne() finds both over and reports the failure instead of waiting for IPv6.
            attempts[i].over = !attempts[i].lookup;
            any = any || attempts[i].lookup;
        }
        return any;
    }

    // Ends the winner too: its connection was only a probe, and the address has already been
    // copied out of it.
    void succeed(std::optional<Endpoint> address)
    {
        for (Attempt &attempt : attempts)
            end(attempt);
        handOver(std::move(address), true);
    }

    // With IPv4 failed and IPv6 still connecting this returns without a word; the failure is
    // reported when IPv6 fails as well.
    void failOne(Attempt &attempt)
    {
        end(attempt);
        for (const Attempt &other : attempts)
            if (!other.over)
                return;
        handOver(std::nullopt, false);
    }

    // Queued because the receiver erases this resolver from m_resolvers, while the caller is still
    // running inside one of its callbacks.
    void handOver(std::optional<Endpoint> address, bool ok)
    {
        if (std::exchange(handedOver, true))
            return;
        QPointer<DaemonDiscovery> target(owner);
        const QString key = id;
        QMetaObject::invokeMethod(
            owner,
            [target, key, address, ok] {
                if (!target)
                    return;
                if (ok)
                    target->resolutionReady(key, address);
                else
                    target->resolutionFailed(key);
            },
            Qt::QueuedConnection);
    }

    static void onResolved(AvahiServiceResolver *lookup, AvahiIfIndex interface, AvahiProtocol, AvahiResolverEvent event,
                           const char *, const char *, const char *, const char *, const AvahiAddress *address,
                           uint16_t port, AvahiStringList *, AvahiLookupResultFlags, void *userdata)
    {
        auto *attempt = static_cast<Attempt *>(userdata);
        Resolver *self = attempt->resolver;
        // One answer is enough here, so the lookup is closed, unlike the TXT lookup that stays
        // open. The pointer is cleared before failOne(), whose end() would free it again.
        avahi_service_resolver_free(lookup);
        attempt->lookup = nullptr;
        if (event != AVAHI_RESOLVER_FOUND || !address) {
            self->failOne(*attempt);
            return;
        }
        char text[AVAHI_ADDRESS_STR_MAX] = {};
        avahi_address_snprint(text, sizeof text, address);
        QHostAddress host(QString::fromLatin1(text));
        // A link-local IPv6 address is ambiguous without its interface. With fe80::1 found on an
        // interface named eth0, the connection goes to fe80::1%eth0; if the index has no name, the
        // address is used without a scope.
        if (address->proto == AVAHI_PROTO_INET6 && host.isLinkLocal()) {
            char name[IF_NAMESIZE] = {};
            if (if_indextoname(unsigned(interface), name))
                host.setScopeId(QString::fromLatin1(name));
        }
        attempt->socket = new QTcpSocket;
        QTcpSocket *socket = attempt->socket;
        QObject::connect(socket, &QTcpSocket::connected, socket, [self, socket] {
            const QString peer = hostString(socket->peerAddress().toString());
            const quint16 peerPort = socket->peerPort();
            std::optional<Endpoint> endpoint;
            // With no peer address the resolution still ends as ready, but with an empty result,
            // and resolutionReady() then leaves the entry without an endpoint.
            if (!peer.isEmpty())
                endpoint = Endpoint {peer, qint64(peerPort)};
            self->succeed(std::move(endpoint));
        });
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [self, attempt, socket] {
            // Only a failure to connect counts against the address; an error on a connection
            // already made does not.
            if (socket->state() == QAbstractSocket::ConnectedState)
                return;
            self->failOne(*attempt);
        });
        socket->connectToHost(host, port);
    }
};

// ---- the discovery object ------------------------------------------------------------------

namespace {

// Gives the first match, or -1 when the id is not listed.
qsizetype indexOfId(const QList<DiscoveredDaemon> &list, const QString &id)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).id == id)
            return i;
    return -1;
}

} // namespace

DaemonDiscovery::DaemonDiscovery(QObject *parent) : QObject(parent) {}

DaemonDiscovery::~DaemonDiscovery()
{
    // Resolutions use the browser's client, so they go first.
    m_resolvers.clear();
    m_browser.reset();
}

void DaemonDiscovery::start()
{
    if (m_browser)
        return;
    static quint64 serials = 0;
    m_browser = std::make_unique<Browser>();
    // Owner and serial are set before the client is created, because onClient() may run inside
    // avahi_client_new() and uses both.
    m_browser->owner = this;
    m_browser->serial = ++serials;
    int error = 0;
    // NO_FAIL: with no avahi daemon yet, the client waits for one instead of failing.
    m_browser->client = avahi_client_new(&m_browser->poll, AVAHI_CLIENT_NO_FAIL, &Browser::onClient,
                                         m_browser.get(), &error);
    if (!m_browser->client) {
        // A browser that could not start stays, failed, until stop().
        m_browser->failed = true;
        setBrowsing(false);
    }
}

void DaemonDiscovery::stop()
{
    m_resolvers.clear();
    m_browser.reset();
    setDaemons({});
    setBrowsing(false);
}

// Forgets the known address of a listed daemon and looks it up afresh from the last snapshot with
// that id. An unknown id changes nothing.
void DaemonDiscovery::absorb(const QString &id)
{
    const qsizetype index = indexOfId(m_daemons, id);
    if (index < 0)
        return;
    QList<DiscoveredDaemon> changed = m_daemons;
    changed[index].endpoint.reset();
    setDaemons(std::move(changed));
    // A resolution already running is dropped first, or resolve() would see its id and return
    // without starting a new one.
    m_resolvers.erase(id);
    for (const ResultSnapshot &snapshot : std::as_const(m_lastResults)) {
        if (snapshot.id == id) {
            resolve(snapshot);
            break;
        }
    }
}

QStringList DaemonDiscovery::resolvingIds() const
{
    QStringList ids;
    for (const auto &[id, resolver] : m_resolvers)
        ids.append(id);
    return ids;
}

// The results decide who is listed, and the current list only lends its addresses. With a resolved
// and b unresolved, results b, c, a keep the address of a and put b and c in toResolve; an entry
// missing from the results drops out, address included.
DaemonDiscovery::Merge DaemonDiscovery::merge(const QList<ResultSnapshot> &results, const QList<DiscoveredDaemon> &current)
{
    Merge out;
    for (const ResultSnapshot &snapshot : results) {
        const auto old = std::find_if(current.begin(), current.end(),
                                      [&](const DiscoveredDaemon &d) { return d.id == snapshot.id; });
        DiscoveredDaemon entry;
        entry.id = snapshot.id;
        entry.name = snapshot.name;
        entry.protocolVersion = snapshot.protocolVersion;
        entry.key = snapshot.key;
        entry.e2e = snapshot.e2e;
        if (old != current.end())
            entry.endpoint = old->endpoint;
        out.daemons.append(entry);
        if (old == current.end() || !old->endpoint)
            out.toResolve.append(snapshot);
    }
    // Code point order of the names; stable, so equal names keep the results' order.
    std::stable_sort(out.daemons.begin(), out.daemons.end(), [](const DiscoveredDaemon &a, const DiscoveredDaemon &b) {
        // Normalising makes an accented letter sort the same whether it is stored as one code
        // point or as a letter plus a combining accent. Case counts: "Zed" comes before "alpha".
        return a.name.normalized(QString::NormalizationForm_C) < b.name.normalized(QString::NormalizationForm_C);
    });
    return out;
}

// Also the way a failed resolution is retried: an entry still without an endpoint is in toResolve
// again at the next result set.
void DaemonDiscovery::applyResults(const QList<ResultSnapshot> &results)
{
    m_lastResults = results;
    const Merge merged = merge(results, m_daemons);
    // Starting these before the list is stored is fine, as outcomes arrive through the event loop
    // and so find the new list in place.
    for (const ResultSnapshot &snapshot : merged.toResolve)
        resolve(snapshot);
    setDaemons(merged.daemons);
}

void DaemonDiscovery::resolve(const ResultSnapshot &snapshot)
{
    // One resolution per id at a time; a second snapshot with the same id does not start another.
    if (m_resolvers.count(snapshot.id))
        return;
    if (!m_browser || !m_browser->client)
        return;
    auto resolver = std::make_unique<Resolver>();
    resolver->owner = this;
    resolver->id = snapshot.id;
    Resolver *raw = resolver.get();
    // The map owns the resolver from here on, and the raw pointer stays valid because moving a
    // unique_ptr does not move its object.
    m_resolvers.emplace(snapshot.id, std::move(resolver));
    if (!raw->start(m_browser->client, snapshot))
        raw->handOver(std::nullopt, false);
}

void DaemonDiscovery::resolutionReady(const QString &id, const std::optional<Endpoint> &address)
{
    m_resolvers.erase(id);
    if (!address)
        return;
    const qsizetype index = indexOfId(m_daemons, id);
    // The daemon may have left the list while its address was being looked up; the result is then
    // dropped.
    if (index < 0)
        return;
    // Edits a copy, since setDaemons() compares against the stored list and would see no change,
    // and send no signal, if that list were altered in place.
    QList<DiscoveredDaemon> changed = m_daemons;
    changed[index].endpoint = address;
    setDaemons(std::move(changed));
}

// The entry stays listed without an endpoint, and removing the id here lets a later resolve() try
// again.
void DaemonDiscovery::resolutionFailed(const QString &id)
{
    m_resolvers.erase(id);
}

void DaemonDiscovery::setDaemons(QList<DiscoveredDaemon> daemons)
{
    if (daemons == m_daemons)
        return;
    // Stored before the signal, so that slots reading the list see the new one.
    m_daemons = std::move(daemons);
    emit daemonsChanged();
}

void DaemonDiscovery::setBrowsing(bool browsing)
{
    if (browsing == m_isBrowsing)
        return;
    m_isBrowsing = browsing;
    emit isBrowsingChanged();
}

// ---- parsing -----------------------------------------------------------------------------------

std::optional<qint64> DaemonDiscovery::parseProtocolVersion(QStringView text)
{
    return wire::parseDecimalInteger(text);
}

// Works without a TXT record: a service called "Den" then gets "Den" as its id and as the source
// of its name, with e2e false. A key that is present wins over this fallback even when its value
// is empty.
DaemonDiscovery::ResultSnapshot DaemonDiscovery::parseResult(const ServiceEndpoint &endpoint, const std::optional<TxtRecord> &txt)
{
    const TxtRecord empty;
    const TxtRecord &values = txt ? *txt : empty;
    const QString instance = endpoint.name;

    ResultSnapshot s;
    s.endpoint = endpoint;
    s.id = values.contains(QStringLiteral("id")) ? values.value(QStringLiteral("id")) : instance;
    // The advert's name, cleaned as the welcome's is: it is shown and stored with the record.
    s.name = withoutBidiControls(values.contains(QStringLiteral("name")) ? values.value(QStringLiteral("name")) : instance);
    if (values.contains(QStringLiteral("v")))
        s.protocolVersion = parseProtocolVersion(values.value(QStringLiteral("v")));
    if (values.contains(QStringLiteral("key")))
        s.key = values.value(QStringLiteral("key"));
    // Only the exact text "1" turns this on; "true", an empty value or a missing key all give
    // false.
    s.e2e = values.value(QStringLiteral("e2e")) == QStringLiteral("1");
    return s;
}

// Removes the scope from an address: "fe80::1%eth0" gives "fe80::1". With nothing before the sign
// the rest is used, so "%eth0" gives "eth0", and a lone "%" comes back unchanged.
QString DaemonDiscovery::hostString(const QString &host)
{
    // Split once at the first "%", dropping empty pieces; the first piece left is the host.
    const qsizetype percent = host.indexOf(QLatin1Char('%'));
    if (percent < 0)
        return host;
    const QString before = host.left(percent);
    const QString after = host.mid(percent + 1);
    if (!before.isEmpty())
        return before;
    if (!after.isEmpty())
        return after;
    return host;
}

} // namespace quorvel

