#pragma once

// The one failure set of the per-computer feature clients (voice keys, canvases, publishing,
// comments, highlights, ...), its sentences, and the table of requests that wait for an answer.
//
// A request either answers a value or fails with a FeatureFailure whose sentence names the
// computer. Waiting requests are one-shot QPromise/QFuture pairs kept by request id; whoever
// takes an id out of the table resumes it, so each request ends exactly once.

#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

namespace quorvel {

struct FeatureFailure {
    enum class Kind { needsUpdate, notConnected, refused, noAnswer };

    Kind kind = Kind::noAnswer;
    // The computer's display name, or for a refusal the service's own message.
    QString text;

    static FeatureFailure needsUpdate(QString mac) { return {Kind::needsUpdate, std::move(mac)}; }
    static FeatureFailure notConnected(QString mac) { return {Kind::notConnected, std::move(mac)}; }
    static FeatureFailure refused(QString message) { return {Kind::refused, std::move(message)}; }
    static FeatureFailure noAnswer(QString mac) { return {Kind::noAnswer, std::move(mac)}; }

    // The sentence shown to the person.
    QString sentence() const
    {
        switch (kind) {
        case Kind::needsUpdate:
            return QStringLiteral("Update Quorvel on ") + text + QStringLiteral(": run quorvel update there.");
        case Kind::notConnected:
            return QStringLiteral("Not connected to ") + text + QLatin1Char('.');
        case Kind::refused:
            return text;
        case Kind::noAnswer:
            return text + QStringLiteral(" did not answer.");
        }
        return text;
    }

    bool operator==(const FeatureFailure &) const = default;
};

// The name the clients use for a computer whose link is gone.
inline QString lostComputerName() { return QStringLiteral("your computer"); }

// A value or the failure that took its place.
template <class T>
class FeatureResult {
public:
    FeatureResult() : m_value(FeatureFailure::noAnswer(lostComputerName())) {}
    FeatureResult(T value) : m_value(std::move(value)) {}
    FeatureResult(FeatureFailure failure) : m_value(std::move(failure)) {}

    bool ok() const { return std::holds_alternative<T>(m_value); }
    const T *value() const { return std::get_if<T>(&m_value); }
    const FeatureFailure *failure() const { return std::get_if<FeatureFailure>(&m_value); }
    // The failure's sentence; empty on success.
    QString sentence() const { return ok() ? QString() : failure()->sentence(); }

    bool operator==(const FeatureResult &) const = default;

private:
    std::variant<T, FeatureFailure> m_value;
};

// The success of a request that answers nothing but that it was done.
struct FeatureDone {
    bool operator==(const FeatureDone &) const = default;
};

template <class T>
QFuture<FeatureResult<T>> finishedFeatureResult(FeatureResult<T> result)
{
    QPromise<FeatureResult<T>> promise;
    QFuture<FeatureResult<T>> future = promise.future();
    promise.start();
    promise.addResult(std::move(result));
    promise.finish();
    return future;
}

// A table of requests waiting for their answer, whatever the answer's type: what a lost
// connection needs of it.
class PendingTable {
public:
    virtual ~PendingTable() = default;
    // Empties the table first, then resumes every removed waiter with the failure.
    virtual void failAll(const FeatureFailure &failure) = 0;
};

// Requests waiting for their answer, by request id.
template <class T>
class PendingRequests : public PendingTable {
public:
    using Result = FeatureResult<T>;

    // Registers a waiter under the id (replacing nothing: ids are unique per client).
    QFuture<Result> add(const QString &id)
    {
        auto promise = std::make_shared<QPromise<Result>>();
        promise->start();
        QFuture<Result> future = promise->future();
        m_waiting[id] = std::move(promise);
        return future;
    }

    bool contains(const QString &id) const { return m_waiting.count(id) > 0; }
    bool isEmpty() const { return m_waiting.empty(); }
    size_t size() const { return m_waiting.size(); }
    QStringList ids() const
    {
        QStringList out;
        for (const auto &entry : m_waiting)
            out << entry.first;
        return out;
    }

    // Takes the id out and resumes its waiter; false when nothing waited under it.
    bool finish(const QString &id, Result result)
    {
        const auto it = m_waiting.find(id);
        if (it == m_waiting.end())
            return false;
        auto promise = std::move(it->second);
        m_waiting.erase(it);
        promise->addResult(std::move(result));
        promise->finish();
        return true;
    }

    void failAll(const FeatureFailure &failure) override
    {
        auto taken = std::move(m_waiting);
        m_waiting.clear();
        for (auto &entry : taken) {
            entry.second->addResult(Result(failure));
            entry.second->finish();
        }
    }

private:
    std::map<QString, std::shared_ptr<QPromise<Result>>> m_waiting;
};

} // namespace quorvel
