#pragma once

// CommandFailures: the failures of what the person asked of a computer's link that no view of
// its own shows. A link's commandFailed, titled by the command, becomes the window's problem;
// a session the application itself ends is nobody's failure to read.

#include <QObject>
#include <QScopedValueRollback>
#include <QString>

namespace quorvel {

class MacLink;
class Presentation;

class CommandFailures final : public QObject {
    Q_OBJECT

public:
    explicit CommandFailures(Presentation &presentation, QObject *parent = nullptr)
        : QObject(parent), m_presentation(presentation)
    {
    }

    // Every link: a request the person made of it that failed (an answer, End Session, a
    // session or group moved or renamed) is shown over the window, in the link's words.
    void wire(MacLink *link);
    // Ends a session the application itself let go of (a terminal pane gone, a hand-over
    // done): its failure is nobody's to read, whenever its refusal comes.
    void endSessionQuietly(MacLink *link, const QString &sessionId);
    // Ends a session for the person, or quietly while an endingQuietly() guard lives.
    void endSession(MacLink *link, const QString &sessionId);
    // While the guard lives, the sessions the application ends are nobody's failure to read.
    [[nodiscard]] QScopedValueRollback<bool> endingQuietly() { return QScopedValueRollback<bool>(m_endingQuietly, true); }

private:
    Presentation &m_presentation;
    bool m_endingQuietly = false;
};

} // namespace quorvel
