#include "Link/TermRoutes.h"

#include "Features/Terminal/Core/TerminalParser.h"

#include <string_view>
#include <vector>

namespace quorvel {

void TermRoutes::add(const QString &sessionId, const QUuid &token, std::shared_ptr<term::ParsedTerminal> parser)
{
    std::lock_guard lock(m_mutex);
    m_routes[sessionId] = Entry {token, std::move(parser)};
}

void TermRoutes::remove(const QString &sessionId, const QUuid &token)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_routes.find(sessionId);
    if (it != m_routes.end() && it->second.token == token)
        m_routes.erase(it);
}

namespace {

// One terminal's part of a batch: its bytes joined, split only where the stream starts over.
struct Feed {
    struct Piece {
        bool reset = false; // the terminal is cleared before these bytes
        QByteArray bytes;
    };
    std::shared_ptr<term::ParsedTerminal> parser;
    std::vector<Piece> pieces;

    void add(QByteArray data, bool reset)
    {
        if (reset) {
            // A reset the stream starts with is the one made here.
            if (data.startsWith("\x1b" "c"))
                data.remove(0, 2);
            pieces.push_back({true, std::move(data)});
        } else if (pieces.empty()) {
            pieces.push_back({false, std::move(data)});
        } else {
            pieces.back().bytes.append(data);
        }
    }

    void feed()
    {
        for (Piece &piece : pieces) {
            if (piece.reset)
                parser->reset();
            if (piece.bytes.isEmpty())
                continue;
            // Shared with the parser, not copied again: one frame's array is the frame's own.
            auto held = std::make_shared<const QByteArray>(std::move(piece.bytes));
            parser->feed(std::string_view(held->constData(), size_t(held->size())), held);
        }
    }
};

} // namespace

std::vector<TermRoutes::Routing> TermRoutes::route(const std::vector<const DaemonFrame::TermOutput *> &outputs)
{
    std::vector<Routing> routing(outputs.size());
    std::map<QString, Feed> feeds;
    {
        std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < outputs.size(); ++i) {
            const DaemonFrame::TermOutput &output = *outputs[i];
            const auto it = m_routes.find(output.sessionId);
            if (it == m_routes.end()) {
                routing[i] = {Routing::dropped, {}};
                continue;
            }
            if (!it->second.parser)
                continue; // the owner's
            routing[i] = {Routing::fed, it->second.token};
            Feed &feed = feeds[output.sessionId];
            feed.parser = it->second.parser;
            feed.add(output.data, output.reset);
        }
    }
    // Fed outside the routes' lock: the window's thread may register meanwhile. Each feed posts
    // its terminal's turn unless one is posted already: one wake a batch.
    for (auto &[session, feed] : feeds)
        feed.feed();
    return routing;
}

} // namespace quorvel
