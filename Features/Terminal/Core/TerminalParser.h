#pragma once

// Terminal output parsed away from the thread that shows it.
//
// A terminal that floods would otherwise parse on the window's thread and hold back every other
// terminal's echo, and the person's keys. ParsedTerminal owns one core: its owner hands it the
// output (feed, reset), a thread of a ParserPool parses it in the order it came, and the owner
// reads the core only under lock(). The pool serves its terminals in turns of kTurnBytes, so a
// flooded terminal never keeps a quiet one's few bytes waiting for a thread; and it holds the
// lock for kPieceBytes at a time, so the owner never waits on it for long.
//
// ScreenPicture is what a paint reads: the rows in view copied out of the core under its lock,
// so that a paint shows one moment of the screen whatever is parsed while it draws.
//
// Plain C++ like the core, so that the thread sanitizer's target builds this without Qt.

#include "Features/Terminal/Core/TerminalCore.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvel::term {

// A few threads that parse the output of the terminals given them. A thread is started when
// work comes and every started one is busy, up to the pool's size; a thread with nothing to do
// waits on a condition variable, without a timeout, so an idle pool wakes nobody.
class ParserPool {
public:
    explicit ParserPool(int threads);
    ~ParserPool(); // the jobs running finish, the queued ones are dropped
    ParserPool(const ParserPool &) = delete;
    ParserPool &operator=(const ParserPool &) = delete;

    // The process's pool: a quarter of the cores, two to four threads.
    static ParserPool &shared();

    int size() const { return m_max; }
    void post(std::function<void()> job);

private:
    void run();

    const int m_max;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    int m_idle = 0;
    bool m_stopping = false;
};

class ParsedTerminal : public std::enable_shared_from_this<ParsedTerminal> {
public:
    // What the core said while parsing, for the owner to act on in the order it was said.
    struct Event {
        enum Kind { Reply, Bell, Title, Copy } kind;
        std::string text;
    };

    // The bytes one turn of a thread parses for a terminal before the next terminal's turn.
    static constexpr size_t kTurnBytes = 256 * 1024;
    // The bytes parsed under one holding of the lock.
    static constexpr size_t kPieceBytes = 16 * 1024;

    // Without a pool, feed() and reset() act at once on the calling thread.
    static std::shared_ptr<ParsedTerminal> make(int cols, int rows, int scrollback, ParserPool *pool);
    ~ParsedTerminal();

    bool parsesAway() const { return m_pool != nullptr; }

    // Called on the parsing thread after a turn that parsed something, once until the owner
    // takes the events again (takeEvents). Set it empty before the owner goes: that returns
    // only once no call of it runs.
    void setParsed(std::function<void()> parsed);

    // Owner's thread: output, and a full reset in its place among the output.
    void feed(std::string_view bytes);
    void reset();
    // Drops what is not parsed yet and parses nothing more.
    void close();

    // The bytes fed and not parsed yet.
    size_t unparsedBytes() const { return m_unparsed.load(std::memory_order_acquire); }
    // Blocks until everything fed so far is parsed.
    void waitParsed();

    // The core, held: the parsing threads wait while a Lock lives. The lock is recursive, so a
    // reader holding it may call another that takes it.
    class Lock {
    public:
        TerminalCore &operator*() const { return *m_core; }
        TerminalCore *operator->() const { return m_core; }

    private:
        friend class ParsedTerminal;
        Lock(std::recursive_mutex &m, TerminalCore &core) : m_lock(m), m_core(&core) {}
        std::unique_lock<std::recursive_mutex> m_lock;
        TerminalCore *m_core;
    };
    Lock lock() { return Lock(m_coreMutex, m_core); }
    // The core itself, for code that already holds a Lock.
    TerminalCore &heldCore() { return m_core; }

    // The events said since the last call, oldest first; the next turn that parses calls
    // parsed() again.
    std::vector<Event> takeEvents();

private:
    ParsedTerminal(int cols, int rows, int scrollback, ParserPool *pool);
    struct Piece {
        bool reset = false;
        std::string bytes;
    };
    void schedule();
    void turn();
    void parse(const Piece &piece);
    void notify();

    ParserPool *const m_pool;
    TerminalCore m_core;
    std::recursive_mutex m_coreMutex;  // m_core and m_events
    std::vector<Event> m_events;

    std::mutex m_queueMutex;           // m_queue, m_scheduled, m_closed
    std::condition_variable m_drained;
    std::deque<Piece> m_queue;
    bool m_scheduled = false;          // a turn is posted or runs
    bool m_closed = false;
    std::atomic<size_t> m_unparsed {0};

    std::mutex m_parsedMutex;
    std::function<void()> m_parsed;
    std::atomic<bool> m_told {false};  // parsed() was called and the owner has not taken the events
};

// The screen as a paint shows it, copied out of a core under its lock.
struct ScreenPicture {
    int cols = 0;
    int rows = 0;
    Cursor cursor;
    bool reverseVideo = false;
    std::vector<Row> lines; // the rows in view, top first

    // Copies the rows in view with the screen scrolled `offset` rows back into the scrollback:
    // every row when `all` (or when the size changed), else the rows the core marks damaged.
    // The answer: the rows copied. The caller holds the core's lock.
    std::vector<int> take(const TerminalCore &core, int offset, bool all);
};

} // namespace quorvel::term
