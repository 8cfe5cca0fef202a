#pragma once

// Handing the voice-provider keys kept on this computer to the services that can keep them.
// One stored-key entry per provider, "openai" then "gemini".

#include <QObject>
#include <QString>

#include <set>
#include <vector>

namespace quorvel {

class VoiceKeyHandover : public QObject {
    Q_OBJECT

public:
    struct StoredKey {
        QString provider;
        bool operator==(const StoredKey &) const = default;
    };

    explicit VoiceKeyHandover(QObject *parent = nullptr)
        : QObject(parent), stored {StoredKey {QStringLiteral("openai")}, StoredKey {QStringLiteral("gemini")}}
    {
    }

    std::vector<StoredKey> stored;
    // Computer ids already offered a key in this run.
    std::set<QString> tried;

    // Offers the kept keys to the given computers' services that can keep them and lack
    // them. No key is kept on this computer until the voice feature stores one, so nothing
    // is offered yet.
    void handOver(const std::vector<QString> &computerIds) { Q_UNUSED(computerIds); }
};

} // namespace quorvel
