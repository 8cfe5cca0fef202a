#pragma once

// The live terminals a link's connection feeds on its reader's thread.
//
// The window's thread registers and ends each stream's route (TermStreams does, with the
// stream); the connection's reader looks them up for each batch of term.output and feeds a
// routed stream's terminal there, so that terminal output never waits for the window's thread
// nor holds it. A route holds its terminal's parser shared: a view that closes while a batch is
// fed leaves the feed a parser that is closed, which drops it.

#include "Connection/DaemonConnection.h"

#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <mutex>

namespace quorvel {

namespace term {
class ParsedTerminal;
}

class TermRoutes final : public DaemonConnection::OutputRoute {
public:
    // Window's thread. The session's stream is registered under `token`; with a parser, its
    // output is fed there on the reader's thread, without one it goes to the owner as a frame.
    void add(const QString &sessionId, const QUuid &token, std::shared_ptr<term::ParsedTerminal> parser);
    // Window's thread: only while `token` is the session's; from then on its output is dropped.
    void remove(const QString &sessionId, const QUuid &token);

    // Reader's thread. Each routed terminal gets the batch's bytes of its stream joined in one
    // feed, a reset in its place among them, and one wake.
    std::vector<Routing> route(const std::vector<const DaemonFrame::TermOutput *> &outputs) override;

private:
    struct Entry {
        QUuid token;
        std::shared_ptr<term::ParsedTerminal> parser;
    };
    std::mutex m_mutex; // m_routes
    std::map<QString, Entry> m_routes;
};

} // namespace quorvel
