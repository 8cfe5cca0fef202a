#pragma once

// The lines of the spoken transcript, one day of them, and the log of one routing decision,
// with the strict JSON form of the day files: dates as milliseconds since 1970, optional
// fields left out when absent, one bad member failing the whole record.

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <vector>

namespace quorvel {

struct VoiceEntry {
    enum class Kind { you, it, receipt, needsYou, finished, started, askedWhich, listening };
    enum class Delivery { sent, queued, failed };

    struct Attachment {
        QString name;
        qint64 bytes = 0;
        bool isImage = false;
        std::optional<QByteArray> thumbnail;

        // "PDF · 12 KB": the upper-cased extension ("File" without one), then the size.
        QString detail() const;
        bool operator==(const Attachment &) const = default;
    };

    QString id;
    Kind kind = Kind::you;
    QDateTime at;
    QString text;
    std::optional<double> heard;
    std::optional<QString> title;
    std::optional<QString> macId;
    std::optional<QString> sessionId;
    std::optional<Delivery> delivery;
    std::optional<QString> project;
    std::optional<QString> creator;
    std::optional<QString> prompt;
    std::optional<QString> note;
    std::optional<double> confidence;
    std::optional<std::vector<Attachment>> attachments;

    static QString kindName(Kind kind);
    static std::optional<Kind> kindFromName(const QString &name);
    static QString deliveryName(Delivery delivery);
    static std::optional<Delivery> deliveryFromName(const QString &name);

    QJsonObject toJson() const;
    // Nothing when a required member is missing or any member has the wrong kind.
    static std::optional<VoiceEntry> fromJson(const QJsonObject &object);
    bool operator==(const VoiceEntry &) const = default;
};

struct VoiceRouteRecord {
    struct Score {
        QString title;
        double score = 0;
        bool operator==(const Score &) const = default;
    };

    QDateTime at;
    QString intent;
    std::optional<QString> explicitTitle;
    QString action;
    std::vector<Score> candidates;
    double confidence = 0;
    QString decision;
    QString detail;

    QJsonObject toJson() const;
    static std::optional<VoiceRouteRecord> fromJson(const QJsonObject &object);
    bool operator==(const VoiceRouteRecord &) const = default;
};

struct VoiceDay {
    QString day;
    std::vector<VoiceEntry> entries;
    double dollars = 0;
    std::optional<std::vector<VoiceRouteRecord>> routes;

    QJsonObject toJson() const;
    static std::optional<VoiceDay> fromJson(const QJsonObject &object);
    // The compact text of a day file; nothing when the bytes are not one readable day.
    QByteArray encoded() const;
    static std::optional<VoiceDay> decoded(const QByteArray &bytes);
    bool operator==(const VoiceDay &) const = default;
};

// Halves away from zero: 0.125 gives 0.13.
double roundedToHundredths(double value);

} // namespace quorvel
