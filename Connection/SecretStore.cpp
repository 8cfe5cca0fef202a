#include "Connection/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>

#include <memory>

namespace quorvel::SecretStore {

namespace {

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

} // namespace

QString pairingKey(const QString &serviceId) { return QStringLiteral("pairing:") + serviceId; }
QString computerKey(const QString &serviceId) { return QStringLiteral("computer:") + serviceId; }

QCoro::Task<std::optional<QString>> read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<bool> write(QString key, QString secret)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(secret);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    co_return job->error() == QKeychain::NoError;
}

QCoro::Task<bool> remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    co_return job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
}

} // namespace quorvel::SecretStore
