#pragma once

// Puts the command-line tool and its service on this computer without a terminal: Homebrew
// installs the tool from the maker's tap, then the tool's own set-up starts the service and
// makes it start at login. The tools' output becomes a short progress text.

#include "Connection/LoginShell.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class HelperInstaller : public QObject {
    Q_OBJECT

public:
    struct State {
        enum class Kind { running, failed, idle, noHomebrew, finished };
        Kind kind = Kind::idle;
        // What the run is doing (running) or why it stopped (failed).
        QString text;
        static State running(QString text) { return {Kind::running, std::move(text)}; }
        static State failed(QString text) { return {Kind::failed, std::move(text)}; }
        static State idle() { return {}; }
        static State noHomebrew() { return {Kind::noHomebrew, {}}; }
        static State finished() { return {Kind::finished, {}}; }
        bool operator==(const State &) const = default;
    };
    // The executable's full path, then its arguments.
    using Command = QStringList;
    struct Result {
        int status = 0;
        QStringList lines;
    };

    static inline const QString formula = QStringLiteral("tarnwickley/tap/quorvel");
    // Where Linux Homebrew lives, in the order tried; `~` is the home folder. Tests replace it.
    static QStringList &homebrewPlaces();
    // The first place that holds an executable file.
    static std::optional<QString> findHomebrew();

    explicit HelperInstaller(QObject *parent = nullptr) : QObject(parent) {}

    const State &state() const { return m_state; }
    void setState(const State &value);

    // The environment the commands run in; the login shell's by default.
    std::function<QCoro::Task<loginshell::Environment>()> environment;

    // One run; leaves the state finished, failed or noHomebrew. The caller sets running first.
    QCoro::Task<> install();
    // One output line, from the reading side: a progress text updates a running state.
    void absorb(const QString &line);

    static std::optional<QString> progress(const QString &line);
    static QString packageName(const QString &rest);
    static QString failureText(const QStringList &lines, int status);
    static std::vector<Command> commands(const std::optional<QString> &tool, const std::optional<QString> &homebrew);
    // Runs one command with output and error interleaved; `onLine` sees every complete line.
    static QCoro::Task<Result> run(Command command, loginshell::Environment environment,
                                   std::function<void(const QString &)> onLine);

Q_SIGNALS:
    void stateChanged();

private:
    State m_state;
};

} // namespace quorvel
