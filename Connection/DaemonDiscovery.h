#pragma once

// Finding the background services of the computers on the local network: the services of type
// _quorvel._tcp that avahi browses, read from their TXT records and resolved to a host and
// port. One discovery object exists for the whole application; it lives on the main thread,
// where avahi's client is driven by the Qt event loop (no avahi thread).

#include "Connection/HealthCheck.h"
#include "Protocol/DaemonInfo.h"
#include "Protocol/Endpoint.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace quorvel {

// One service found on the network.
struct DiscoveredDaemon {
    // From the TXT value "id"; matched with a paired computer's id.
    QString id;
    QString name;
    // Learned by resolution; absent until then.
    std::optional<Endpoint> endpoint;
    std::optional<qint64> protocolVersion;
    // The service's public key, base64.
    std::optional<QString> key;
    bool e2e = false;

    bool operator==(const DiscoveredDaemon &) const = default;
};

class DaemonDiscovery : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBrowsing READ isBrowsing NOTIFY isBrowsingChanged)

public:
    static constexpr const char *kServiceType = "_quorvel._tcp";

    // A browse result's service: instance name, type, domain and network interface.
    struct ServiceEndpoint {
        QString name;
        QString type;
        QString domain;
        int interfaceIndex = -1;
        bool operator==(const ServiceEndpoint &) const = default;
    };

    // A TXT record read as text keys to text values.
    using TxtRecord = QMap<QString, QString>;

    // One parsed browse result.
    struct ResultSnapshot {
        QString id;
        QString name;
        ServiceEndpoint endpoint;
        std::optional<qint64> protocolVersion;
        std::optional<QString> key;
        bool e2e = false;
        bool operator==(const ResultSnapshot &) const = default;
    };

    explicit DaemonDiscovery(QObject *parent = nullptr);
    ~DaemonDiscovery() override;

    // Begins browsing; nothing while a browser exists (a failed one included).
    void start();
    // Ends browsing and forgets what was found (the last results are kept).
    void stop();
    // Forgets the address learned for a service and resolves it again.
    void absorb(const QString &id);

    // Sorted by name in code point order.
    const QList<DiscoveredDaemon> &daemons() const { return m_daemons; }
    bool isBrowsing() const { return m_isBrowsing; }
    const QList<ResultSnapshot> &lastResults() const { return m_lastResults; }
    bool hasBrowser() const { return bool(m_browser); }
    // Ids with a resolution under way.
    QStringList resolvingIds() const;

    // The health probe of a service (see HealthCheck.h).
    static QCoro::Task<std::optional<DaemonInfo>> probeHealth(QString host, qint64 port, QNetworkAccessManager *session)
    {
        return quorvel::probeHealth(std::move(host), port, session);
    }

    // The TXT rules: "id" and "name" fall back to the instance name, "v" is a decimal whole
    // number, "e2e" is true only for "1". A result without a TXT record reads as if every key
    // were missing.
    static ResultSnapshot parseResult(const ServiceEndpoint &endpoint, const std::optional<TxtRecord> &txt);
    static std::optional<qint64> parseProtocolVersion(QStringView text);
    // An address as text, without the zone of a link-local IPv6 address.
    static QString hostString(const QString &host);

    // The list that a change of results makes, and the snapshots to resolve: each entry keeps
    // the endpoint of the first current entry with its id; a snapshot is resolved when no
    // current entry with its id had an endpoint.
    struct Merge {
        QList<DiscoveredDaemon> daemons;
        QList<ResultSnapshot> toResolve;
    };
    static Merge merge(const QList<ResultSnapshot> &results, const QList<DiscoveredDaemon> &current);

signals:
    void daemonsChanged();
    void isBrowsingChanged();

private:
    struct Browser;
    struct Resolver;
    friend struct Browser;
    friend struct Resolver;

    void applyResults(const QList<ResultSnapshot> &results);
    void resolve(const ResultSnapshot &snapshot);
    void resolutionReady(const QString &id, const std::optional<Endpoint> &address);
    void resolutionFailed(const QString &id);
    void setDaemons(QList<DiscoveredDaemon> daemons);
    void setBrowsing(bool browsing);

    QList<DiscoveredDaemon> m_daemons;
    bool m_isBrowsing = false;
    std::unique_ptr<Browser> m_browser;
    std::map<QString, std::unique_ptr<Resolver>> m_resolvers;
    QList<ResultSnapshot> m_lastResults;
};

} // namespace quorvel
