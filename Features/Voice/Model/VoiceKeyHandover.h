#pragma once

// The person's provider keys belong on a computer's service, which mints tokens from them.
// cleanAPIKey tidies a pasted or stored key; VoiceKeySlot saves, forgets and locates one
// provider's key for the settings; VoiceKeyHandover moves keys found in key files beside the
// pairing record to a service that keeps keys, and deletes each file only once a connected
// service lists that key. A key is handed only to MacVoiceKeys::setKey, never logged or shown.

#include "Features/Voice/Model/MacVoiceKeys.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace quorvel {

// The key alone: trimmed, without a "Bearer " prefix; none when nothing usable is left.
std::optional<QString> cleanAPIKey(const QString &text);

// "OpenAI" for "openai", "Google" for "gemini".
QString voiceKeyCompany(const QString &provider);

struct VoiceKeySlot {
    QString provider;
    QString company;
    std::function<std::vector<VoiceKeyLink>()> links;

    std::optional<QString> keyProblem() const;
    // The service's hint of the kept key and the name of the computer that keeps it.
    std::optional<std::pair<QString, QString>> keptKey() const;
    // `key` is already cleaned. None when stored, else the sentence for the person.
    QCoro::Task<std::optional<QString>> save(QString key) const;
    // None when every computer that held the key deleted it.
    QCoro::Task<std::optional<QString>> forget() const;
};

class VoiceKeyHandover : public QObject {
    Q_OBJECT

public:
    struct Stored {
        QString provider;
        std::function<std::optional<QString>()> load;
        std::function<void()> remove;
    };

    // The key files "openai-key" and "gemini-key" in the application's folder.
    static std::vector<Stored> keyFiles(const QString &folder);

    explicit VoiceKeyHandover(std::vector<Stored> stored = {}, QObject *parent = nullptr);

    const std::vector<Stored> stored;
    // Providers whose file key was sent during this run.
    std::set<QString> tried;

    void handOver(const std::vector<VoiceKeyLink> &links);

private:
    QCoro::Task<> send(VoiceKeyLink target, Stored entry, QString key);
};

} // namespace quorvel
