#include "Features/Voice/Model/CommandCenterKeyStore.h"

#include "Features/Voice/Model/VoiceKeyHandover.h"

#include <QDir>
#include <QFile>

namespace quorvel {

using namespace Qt::StringLiterals;

QString CommandCenterKeyStore::fileName(VoiceProvider provider)
{
    return provider == VoiceProvider::gemini ? u"gemini-key"_s : u"openai-key"_s;
}

CommandCenterKeyStore CommandCenterKeyStore::keyURL(VoiceProvider provider, const QString &folder)
{
    return {QDir(folder).filePath(fileName(provider))};
}

std::optional<QString> CommandCenterKeyStore::readKey() const
{
    QFile file(url);
    // A key is one short line; anything large is not a key file.
    if (!file.open(QIODevice::ReadOnly) || file.size() > 4096)
        return std::nullopt;
    return cleanAPIKey(QString::fromUtf8(file.readAll()));
}

} // namespace quorvel
