#pragma once

// The command suggester: the next command line of a shell, asked of the `claude` program in
// print mode with the small model, no tools and a fixed system prompt. It finds the program
// once per process, builds the request text, runs one child process per request (stopped
// after a time limit or when the request is cancelled) and turns the raw answer into a whole
// command line or nothing.

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <map>
#include <optional>

namespace quorvel {

namespace suggestions {

QString systemPrompt();
// The program's eleven arguments; the request goes to standard input.
QStringList arguments();
// The request text: folder, recent commands (the last 12), what is typed, the screen's end.
QString prompt(const std::optional<QString> &folder, const QStringList &recent, const QString &typed, const QString &screen);
// The whole command line the answer suggests for what is typed, or nothing.
std::optional<QString> clean(const QString &answer, const QString &typed);
bool isNonAnswer(const QString &text);
// The text typed on a row from column `from` up to the cursor at `to`; nothing when the row
// is too short or text other than a right-hand prompt follows the cursor.
std::optional<QString> typedText(const QString &line, int from, int to);

inline constexpr qsizetype kMaxRecent = 12;
inline constexpr qsizetype kMaxScreen = 6000;

} // namespace suggestions

// One request: it finds the program, runs it with the prompt on standard input and answers
// once through `answered` with the whole standard output of an exit with status 0, nothing on
// any other outcome. stop() cancels: a program not started yet never starts, a running one is
// terminated, and nothing is answered.
class SuggestionRequest : public QObject {
    Q_OBJECT
public:
    // `timeLimit`: how long the program may run before it is terminated.
    SuggestionRequest(QString prompt, std::chrono::milliseconds timeLimit, QObject *parent = nullptr);
    ~SuggestionRequest() override;
    void stop();
    bool isStopped() const { return m_stopped; }
    bool isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }

Q_SIGNALS:
    void answered(const std::optional<QString> &output);

private:
    QCoro::Task<> begin();
    void launch(const QString &program, const std::map<QString, QString> &environment);
    void finish(const std::optional<QString> &output);

    QString m_prompt;
    std::chrono::milliseconds m_timeLimit;
    QProcess *m_process = nullptr;
    QTimer *m_limit = nullptr;
    bool m_stopped = false;
    bool m_done = false;
};

class ClaudeSuggester {
public:
    struct Located {
        QString path;
        std::map<QString, QString> environment;
    };
    // How long the program may run for one request.
    static constexpr std::chrono::milliseconds timeLimit {20000};

    // Looks for the program once per process (the login shell's PATH, then the usual places).
    static QCoro::Task<std::optional<Located>> locate();
    static void warmUp();
    // A request for the prompt under the time limit, owned by `parent`.
    static SuggestionRequest *ask(const QString &prompt, QObject *parent);
    // Forgets the lookup (tests only: the application looks once per run).
    static void forgetForTests();
};

} // namespace quorvel
