#include "Connection/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QLoggingCategory>

#include <memory>

Q_LOGGING_CATEGORY(lcSecrets, "quorvel.secrets")

namespace quorvel::SecretStore {

namespace {

// Set once a call ran out of time or the person refused one: the keychain is not asked again.
bool g_leftAlone = false;

template <class Job>
std::unique_ptr<Job> makeJob(const QString &key)
{
    auto job = std::make_unique<Job>(QString::fromLatin1(kService));
    job->setAutoDelete(false);
    // Never a plain-text file of QtKeychain's own: the application keeps its own 0600 file.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// One method call to the Secret Service, without starting one that does not run; nothing when
// it fails or takes longer than kCallLimit.
QCoro::Task<std::optional<QDBusMessage>> askSecrets(QString path, QString interface, QString method, QVariantList arguments)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, interface, method);
    call.setArguments(arguments);
    call.setAutoStartService(false);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, int(kCallLimit.count())));
    const std::unique_ptr<QDBusPendingCallWatcher> owned(watcher);
    if (!watcher->isFinished())
        co_await qCoro(watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher->reply();
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    co_return reply;
}

// Runs the job to its end, or for kCallLimit: a job still running then is waiting for the
// person (a prompt of the keychain's own), and is left to end by itself.
template <class Job>
QCoro::Task<bool> finished(std::unique_ptr<Job> &job)
{
    job->start();
    const auto done = co_await qCoro(job.get(), &QKeychain::Job::finished, kCallLimit);
    if (!done) {
        qCWarning(lcSecrets) << "The keychain did not answer in time; it is left alone until Quorvel starts again.";
        g_leftAlone = true;
        job->setAutoDelete(true);
        (void)job.release();
        co_return false;
    }
    if (job->error() == QKeychain::AccessDeniedByUser) {
        g_leftAlone = true;
        co_return false;
    }
    co_return true;
}

} // namespace

QString pairingKey(const QString &serviceId) { return QStringLiteral("pairing:") + serviceId; }
QString computerKey(const QString &serviceId) { return QStringLiteral("computer:") + serviceId; }

QCoro::Task<bool> isOpen()
{
    if (g_leftAlone)
        co_return false;
    // Named before each co_await: GCC 12 mishandles temporaries inside one.
    const QString service = QStringLiteral("/org/freedesktop/secrets");
    const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
    const QString readAlias = QStringLiteral("ReadAlias");
    const QVariantList defaultAlias {QStringLiteral("default")};
    QCoro::Task<std::optional<QDBusMessage>> asking = askSecrets(service, serviceInterface, readAlias, defaultAlias);
    const std::optional<QDBusMessage> alias = co_await std::move(asking);
    if (!alias)
        co_return false;
    const QString collection = qvariant_cast<QDBusObjectPath>(alias->arguments().first()).path();
    // "/" is no collection: a store would first make one, asking for its password.
    if (collection.isEmpty() || collection == QLatin1String("/"))
        co_return false;
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString get = QStringLiteral("Get");
    const QVariantList lockedProperty {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")};
    QCoro::Task<std::optional<QDBusMessage>> askingLocked = askSecrets(collection, properties, get, lockedProperty);
    const std::optional<QDBusMessage> locked = co_await std::move(askingLocked);
    if (!locked)
        co_return false;
    // A locked collection would be unlocked by asking for its password.
    const bool isLocked = qvariant_cast<QDBusVariant>(locked->arguments().first()).variant().toBool();
    co_return !isLocked && !g_leftAlone;
}

QCoro::Task<std::optional<QString>> read(QString key)
{
    const bool open = co_await isOpen();
    if (!open)
        co_return std::nullopt;
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    const bool done = co_await finished(job);
    if (!done || job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<bool> write(QString key, QString secret)
{
    const bool open = co_await isOpen();
    if (!open)
        co_return false;
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(secret);
    const bool done = co_await finished(job);
    co_return done && job->error() == QKeychain::NoError;
}

QCoro::Task<bool> remove(QString key)
{
    const bool open = co_await isOpen();
    if (!open)
        co_return false;
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    const bool done = co_await finished(job);
    co_return done && (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound);
}

} // namespace quorvel::SecretStore
