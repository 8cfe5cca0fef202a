#pragma once

// The checked arguments of a new session the voice model asks for, the folders a session may
// be started in (projects) with the labels the model knows them by, and the choices of agent
// and name for the new session. Pure functions.

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <variant>
#include <vector>

namespace quorvel {

// One line: split at line breaks, empty pieces dropped, joined by one space, trimmed.
QString voiceOneLineText(const QString &text);

struct VoiceNewSession {
    struct Problem {
        enum class Kind { missing, tooLong };
        Kind kind = Kind::missing;
        QString what;    // missing: "a title", "a purpose", "a project_context"; tooLong: "title", "purpose"
        qint64 limit = 0; // tooLong
        QString message() const;
        bool operator==(const Problem &) const = default;
    };

    QString title;
    QString purpose;
    QString project;
    std::optional<QString> firstPrompt;

    static std::variant<VoiceNewSession, Problem> check(const std::optional<QString> &title, const std::optional<QString> &purpose,
                                                        const std::optional<QString> &project, const std::optional<QString> &initialPrompt);
    // The preferred agent when offered (never the shell), else "claude", else the first offered.
    static std::optional<QString> agent(const QString &preferred, const QStringList &available);
    // The slug of the title, with "-2", "-3", ... (cut to fit 40) while its id is taken.
    static QString sessionName(const QString &title, const QSet<QString> &taken);

    bool operator==(const VoiceNewSession &) const = default;
};

struct VoiceProject {
    QString macId;
    QString computer;
    QString path;
    QString name;

    // The name, or "name (on computer)" when two projects share it (case ignored), each once.
    static QStringList labels(const std::vector<VoiceProject> &projects);
    static std::optional<QString> listText(const std::vector<VoiceProject> &projects);
    static bool looksLikePath(const QString &text);
    bool operator==(const VoiceProject &) const = default;
};

} // namespace quorvel
