// SPDX-FileCopyrightText: 2026 Zelvan developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/orcavoice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <memory>

// GIO names a structure member "signals", which Qt's keyword would replace.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace platform {

namespace {

// How Orca turns its own scale into speech-dispatcher's (speechdispatcherfactory.py, the
// same in Orca 43 and 50): a value clamped to Orca's range, then scaled; one Orca does not
// give is Orca's default. Named as in its settings file, as its remote controller's
// getters and as its GSettings keys.
struct OrcaScale {
    const char* key;
    const char* getter;
    const char* gsetting;
    double orcaDefault;
    double top;
    double factor;
    double offset;
};
const OrcaScale kScales[] = {
    {"rate", "Rate", "rate", 50, 99, 2, -98},
    {"average-pitch", "Pitch", "pitch", 5, 9, 20, -90},
    {"gain", "Volume", "volume", 10, 9, 15, -35},
};

int scaled(const OrcaScale& scale, const QVariant& value) {
    const double orca = value.isValid() ? value.toDouble() : scale.orcaDefault;
    return static_cast<int>(
        std::trunc(scale.factor * std::clamp(orca, 0.0, scale.top) + scale.offset));
}

// Orca's remote controller: its speech settings as Orca 50 names their object, then as
// Orca 49 does; each value comes from a getter of its own.
constexpr const char* kService = "org.gnome.Orca.Service";
constexpr const char* kModule = "org.gnome.Orca.Module";
const char* const kSpeechObjects[] = {"/org/gnome/Orca/Service/SpeechManager",
                                      "/org/gnome/Orca/Service/SpeechAndVerbosityManager"};
constexpr const char* kModuleGetter = "CurrentSynthesizer";
constexpr const char* kVoiceGetter = "CurrentVoice";
constexpr int kAnswerMs = 500;

QDBusMessage getter(const char* object, const char* name) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QLatin1String(object), kModule,
                                                       QStringLiteral("ExecuteRuntimeGetter"));
    call << QString::fromLatin1(name);
    return call;
}

QVariant value(const QDBusMessage& reply) {
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

QStringList getterNames() {
    QStringList names;
    for (const OrcaScale& scale : kScales)
        names << QString::fromLatin1(scale.getter);
    return names << QString::fromLatin1(kModuleGetter) << QString::fromLatin1(kVoiceGetter);
}

OrcaVoice fromAnswers(const QList<QVariant>& answers) {
    OrcaVoice voice;
    for (std::size_t i = 0; i < std::size(kScales); ++i)
        voice.scales[i] = scaled(kScales[i], answers.value(int(i)));
    voice.module = answers.value(std::size(kScales)).toString().toUtf8();
    voice.name = answers.value(std::size(kScales) + 1).toString().toUtf8();
    return voice;
}

QString settingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/orca/user-settings.conf");
}

// Whether `reply` says that no Orca of 49 or later runs, rather than that it was slow.
bool noService(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ErrorMessage &&
           reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.NoReply");
}

// Orca's settings file as the Orca versions that write one do.
std::optional<OrcaVoice> orcaVoiceFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject() || !document[QLatin1String("general")].isObject())
        return std::nullopt;
    // The general settings, overridden by those of the profile Orca starts with.
    QJsonObject general = document[QLatin1String("general")].toObject();
    QString profile = general[QLatin1String("startingProfile")].toArray().at(1).toString();
    if (profile.isEmpty())
        profile = QStringLiteral("default");
    const QJsonObject own = document[QLatin1String("profiles")][profile].toObject();
    for (auto it = own.begin(); it != own.end(); ++it)
        if (it.key() != QLatin1String("startingProfile") &&
            it.key() != QLatin1String("activeProfile"))
            general[it.key()] = it.value();

    const QJsonObject voice = general[QLatin1String("voices")][QLatin1String("default")].toObject();
    OrcaVoice result;
    for (std::size_t i = 0; i < std::size(kScales); ++i)
        result.scales[i] = scaled(kScales[i], voice[QLatin1String(kScales[i].key)].toVariant());
    const QString module = general[QLatin1String("speechServerInfo")].toArray().at(1).toString();
    if (module != QLatin1String("default"))
        result.module = module.toUtf8();
    // Orca 43 offers the module's own default as a family of its own, named "<module>
    // default voice" in Orca's language and the only one without a variant
    // (getVoiceFamilies); it never asks for it by name, and neither do we. Every voice the
    // server lists has a variant, "none" at the least.
    const QJsonObject family = voice[QLatin1String("family")].toObject();
    if (family[QLatin1String("variant")].isString())
        result.name = family[QLatin1String("name")].toString().toUtf8();
    return result;
}

// Orca 50 and later keep their settings in GSettings, under /org/gnome/orca/<profile>/,
// and no longer write the file; the default profile's default voice is the one Orca starts
// with unless told another on its command line. Its schemas are relocatable: found by id,
// placed by path. `installed` tells whether this Orca's schemas are there at all.
constexpr const char* kVoiceSchema = "org.gnome.Orca.Voice";
constexpr const char* kSpeechSchema = "org.gnome.Orca.Speech";
constexpr const char* kSpeechPath = "/org/gnome/orca/default/speech/";
// The default voice where Orca 51 keeps it (in its primary voice set), then where Orca 50
// does: the first that holds any value of the user's, else the last, with Orca's defaults.
const char* const kVoicePaths[] = {"/org/gnome/orca/default/voice-sets/primary/default/",
                                   "/org/gnome/orca/default/voices/default/"};

template <typename T, void (*Free)(T*)> struct Freeing {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)> using Owned = std::unique_ptr<T, Freeing<T, Free>>;
void unrefObject(GSettings* settings) { g_object_unref(settings); }
void freeString(gchar* text) { g_free(text); }

QByteArray text(GSettings* settings, const char* key) {
    const Owned<gchar, freeString> value{g_settings_get_string(settings, key)};
    return QByteArray(value.get());
}

std::optional<OrcaVoice> orcaVoiceFromGSettings(bool& installed) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    const Owned<GSettingsSchema, g_settings_schema_unref> voiceSchema{
        source ? g_settings_schema_source_lookup(source, kVoiceSchema, TRUE) : nullptr};
    const Owned<GSettingsSchema, g_settings_schema_unref> speechSchema{
        source ? g_settings_schema_source_lookup(source, kSpeechSchema, TRUE) : nullptr};
    installed = voiceSchema.get() && speechSchema.get();
    if (!installed)
        return std::nullopt;
    for (const OrcaScale& scale : kScales)
        if (!g_settings_schema_has_key(voiceSchema.get(), scale.gsetting))
            return std::nullopt; // an Orca whose keys are not these
    const Owned<gchar*, g_strfreev> keys{g_settings_schema_list_keys(voiceSchema.get())};
    const auto userSet = [&keys](GSettings* settings) {
        for (gchar** key = keys.get(); key && *key; ++key)
            if (const Owned<GVariant, g_variant_unref> value{
                    g_settings_get_user_value(settings, *key)};
                value)
                return true;
        return false;
    };
    Owned<GSettings, unrefObject> voice;
    for (const char* path : kVoicePaths) {
        voice.reset(g_settings_new_full(voiceSchema.get(), nullptr, path));
        if (userSet(voice.get()))
            break;
    }
    const Owned<GSettings, unrefObject> speech{
        g_settings_new_full(speechSchema.get(), nullptr, kSpeechPath)};
    OrcaVoice result;
    for (std::size_t i = 0; i < std::size(kScales); ++i) {
        const Owned<GVariant, g_variant_unref> value{
            g_settings_get_value(voice.get(), kScales[i].gsetting)};
        const double orca = g_variant_is_of_type(value.get(), G_VARIANT_TYPE_INT32)
                                ? g_variant_get_int32(value.get())
                            : g_variant_is_of_type(value.get(), G_VARIANT_TYPE_DOUBLE)
                                ? g_variant_get_double(value.get())
                                : kScales[i].orcaDefault;
        result.scales[i] = scaled(kScales[i], orca);
    }
    if (g_settings_schema_has_key(speechSchema.get(), "synthesizer")) {
        result.module = text(speech.get(), "synthesizer");
        if (result.module == "default")
            result.module.clear();
    }
    // As in the file: a family without a variant is a module's own default voice, which
    // is never asked for by name.
    if (g_settings_schema_has_key(voiceSchema.get(), "family-variant") &&
        g_settings_schema_has_key(voiceSchema.get(), "family-name") &&
        !text(voice.get(), "family-variant").isEmpty())
        result.name = text(voice.get(), "family-name");
    return result;
}

// Orca's stored settings: GSettings where this Orca keeps them there, else the file of
// the Orca versions that write one.
std::optional<OrcaVoice> orcaVoiceStored() {
    bool inGSettings = false;
    std::optional<OrcaVoice> voice = orcaVoiceFromGSettings(inGSettings);
    return inGSettings ? voice : orcaVoiceFromFile(settingsPath());
}

} // namespace

std::optional<OrcaVoice> OrcaVoiceReader::read() {
    m_last = ask();
    return m_last;
}

std::optional<OrcaVoice> OrcaVoiceReader::ask() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    for (const char* object : kSpeechObjects) {
        if (!bus.isConnected())
            break;
        QList<QVariant> answers;
        QDBusMessage reply;
        for (const QString& name : getterNames()) {
            reply = bus.call(getter(object, name.toLatin1().constData()), QDBus::Block, kAnswerMs);
            if (reply.type() != QDBusMessage::ReplyMessage)
                break;
            answers << value(reply);
        }
        if (answers.size() == getterNames().size()) {
            m_path = object;
            return fromAnswers(answers);
        }
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown"))
            break;
        if (!noService(reply))
            return m_last; // Orca is slow to answer: what it said last holds
    }
    m_path = nullptr;
    return orcaVoiceStored();
}

void OrcaVoiceReader::refresh() {
    if (m_asking)
        return;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // With no Orca of 49 or later found before, the bus says at once whether one came.
    if (!m_path || !bus.isConnected())
        return answered(ask());
    m_asking = true;
    const QStringList names = getterNames();
    auto answers = std::make_shared<QList<QVariant>>();
    auto left = std::make_shared<int>(int(names.size()));
    auto failed = std::make_shared<bool>(false);
    for (int i = 0; i < names.size(); ++i) {
        answers->append(QVariant());
        auto* watcher = new QDBusPendingCallWatcher(
            bus.asyncCall(getter(m_path, names[i].toLatin1().constData()), kAnswerMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, i, answers, left, failed](QDBusPendingCallWatcher* w) {
                    w->deleteLater();
                    const QDBusMessage reply = w->reply();
                    if (reply.type() == QDBusMessage::ReplyMessage)
                        (*answers)[i] = value(reply);
                    else
                        *failed = true;
                    if (--*left > 0)
                        return;
                    m_asking = false;
                    if (!*failed)
                        answered(fromAnswers(*answers));
                    else if (noService(reply))
                        answered(ask()); // Orca went, or another one came
                });
    }
}

void OrcaVoiceReader::answered(const std::optional<OrcaVoice>& voice) {
    if (voice == m_last)
        return;
    m_last = voice;
    emit changed(voice);
}

} // namespace platform
