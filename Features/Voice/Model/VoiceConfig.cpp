/*
 * Turns the stored voice choice into a VoiceConfig and back. load() picks which setting to read,
 * fromText() reads the JSON text that encoded() writes, and model() settles which model is used
 * now. Reading keeps each entry it recognises and drops the rest, so a damaged text costs a choice
 * and raises no error.
 */
#include "Features/Voice/Model/VoiceConfig.h"

using namespace Qt::StringLiterals;

namespace quorvel {

VoiceConfig VoiceConfig::load(const SettingsStore &store)
{
    // A stored string settles it even when it cannot be read; the old key counts only when this
    // value is no string.
    const QVariant stored = settings::voiceConfig.value(&store);
    if (stored.typeId() == QMetaType::QString)
        return fromText(stored.toString());
    VoiceConfig config;
    // The old key named one model; its provider stays unchosen.
    if (const auto model = VoiceModels::fromRaw(settings::voiceOldModel.value(&store)))
        config.models[VoiceModels::provider(*model)] = *model;
    return config;
}

VoiceConfig VoiceConfig::fromText(const QString &text)
{
    VoiceConfig config;
    const auto parsed = VoiceJSON::parse(text);
    if (!parsed || !parsed->objectValue())
        return config;
    if (const QString *p = parsed->member(u"provider"_s).stringValue())
        config.provider = VoiceProviders::fromRaw(*p);
    const VoiceJSON &models = parsed->member(u"models"_s);
    if (!models.objectValue() || models.objectValue()->empty())
        return config;
    for (const VoiceProvider p : VoiceProviders::allCases()) {
        const QString *raw = models.member(VoiceProviders::rawValue(p)).stringValue();
        const auto model = raw ? VoiceModels::fromRaw(*raw) : std::nullopt;
        // A model filed under another provider is dropped, so what is read here sits under its own
        // provider.
        if (model && VoiceModels::provider(*model) == p)
            config.models[p] = *model;
    }
    return config;
}

QString VoiceConfig::encoded() const
{
    VoiceJSON::Object models_;
    for (const auto &[p, m] : models)
        models_[VoiceProviders::rawValue(p)] = VoiceModels::rawValue(m);
    VoiceJSON::Object root {{u"models"_s, VoiceJSON(std::move(models_))}, {u"version"_s, 1}};
    if (provider)
        root[u"provider"_s] = VoiceProviders::rawValue(*provider);
    return VoiceJSON(std::move(root)).text();
}

VoiceModel VoiceConfig::model() const
{
    const VoiceProvider chosen = chosenProvider();
    const auto it = models.find(chosen);
    if (it != models.end())
        return it->second;
    // front() needs a list that is not empty, so a provider must offer at least one model.
    return VoiceProviders::models(chosen).front();
}

} // namespace quorvel
