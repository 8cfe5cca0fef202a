#pragma once

// Speech-to-text for the composer: which session it writes into and what it heard so far.

#include <QObject>
#include <QString>

#include <optional>

namespace quorvel {

class Dictation : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<QString> &sessionId() const { return m_sessionId; }
    const QString &transcript() const { return m_transcript; }

signals:
    void changed();

private:
    std::optional<QString> m_sessionId;
    QString m_transcript;
};

} // namespace quorvel
