#pragma once

// Terminal output parsed away from the thread that shows it.
//
// A terminal that floods would otherwise parse on the window's thread and hold back every other
// terminal's echo, and the person's keys. ParsedTerminal owns one core: its owner hands it the
// output (feed, reset), a thread of a ParserPool parses it in the order it came, and the owner
// reads the core only under lock(). The pool serves its flooded terminals in turns of
// kTurnWork, and a terminal that was quiet (a typed letter's echo) on a thread of its own: its
// few bytes never wait for a thread behind a flood. A thread holds the lock for a piece of
// kPieceWork units of work (bytes read and cells touched, TerminalCore::feed) at a time, never
// a count of bytes, since a few bytes can clear a whole screen, and lets a waiting owner in
// before it takes the lock again; what the core said (events, modes) is handed over under a
// lock of its own.
//
// ScreenPicture is what a paint reads: the rows in view copied out of the core under its lock,
// so that a paint shows one moment of the screen whatever is parsed while it draws. The owner's
// frames take it through takePicture(), which never waits for a piece being parsed: the piece
// publishes a picture when it ends.
//
// Plain C++ like the core, so that the thread sanitizer's target builds this without Qt.

#include "Features/Terminal/Core/TerminalCore.h"

#include <atomic>
#include <chrono>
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
//
// Urgent jobs (a quiet terminal's few bytes) run on one thread of their own at the process's
// priority; the floods' turns on the others, at a lower one (kFloodNice). When the cores are
// short, the window's thread and an echo's parse then run before a flood's, which the flow
// control holds back in turn. A thread's priority is set once, as it starts: a process that is
// not privileged may lower its threads' priority but never raise it again.
class ParserPool {
public:
    // How much nicer than the process the flood threads run.
    static constexpr int kFloodNice = 10;

    // At most `threads` threads for the floods, beside the one for urgent jobs.
    explicit ParserPool(int threads);
    ~ParserPool(); // the jobs running finish, the queued ones are dropped
    ParserPool(const ParserPool &) = delete;
    ParserPool &operator=(const ParserPool &) = delete;

    // The process's pool: a quarter of the cores, two to four threads.
    static ParserPool &shared();

    int size() const { return m_max; }
    // An urgent job goes to the urgent thread, any other to the flood threads.
    void post(std::function<void()> job, bool urgent = false);

private:
    // The urgent thread's jobs, or the flood threads'.
    struct Queue {
        std::deque<std::function<void()>> jobs;
        std::condition_variable wake;
        int threads = 0;
        int idle = 0;
    };
    void run(Queue &queue);

    const int m_max;
    const int m_nice; // the nice value of the thread that made the pool
    std::mutex m_mutex;
    Queue m_urgent;
    Queue m_floods;
    std::vector<std::thread> m_threads;
    bool m_stopping = false;
};

struct ScreenPicture;

class ParsedTerminal : public std::enable_shared_from_this<ParsedTerminal> {
public:
    // What the core said while parsing, for the owner to act on in the order it was said.
    struct Event {
        enum Kind { Reply, Bell, Title, Copy } kind;
        std::string text;
    };

    // The work parsed under one holding of the lock: well under a millisecond of text, or of
    // cells cleared. A piece ends within this and TerminalCore::maxStepWork().
    static constexpr size_t kPieceWork = 32 * 1024;
    // The work one turn of a thread parses for a terminal before the next terminal's turn.
    static constexpr size_t kTurnWork = 16 * kPieceWork;
    // Output of a quiet terminal up to this many bytes is parsed at once on the urgent thread.
    static constexpr size_t kUrgentBytes = 16 * 1024;
    // Output after this long without any is a quiet terminal's (an echo, a command's answer):
    // its turn is urgent while it is small. A flood's next frame comes sooner, and a key held
    // down repeats more slowly.
    static constexpr std::chrono::milliseconds kQuietGap {20};

    // Without a pool, feed() and reset() act at once on the calling thread.
    static std::shared_ptr<ParsedTerminal> make(int cols, int rows, int scrollback, ParserPool *pool);
    ~ParsedTerminal();

    bool parsesAway() const { return m_pool != nullptr; }

    // Called on the parsing thread after a turn that parsed something, once until the owner
    // takes the events again (takeEvents). Set it empty before the owner goes: that returns
    // only once no call of it runs.
    void setParsed(std::function<void()> parsed);

    // Output, and a full reset in its place among the output: from one thread at a time, the
    // owner's or the one that feeds it for the owner (a link's reader).
    void feed(std::string_view bytes);
    // The same output without a copy: the bytes stay as they are for as long as `keep` lives,
    // and the parsing thread lets go of it once they are parsed.
    void feed(std::string_view bytes, std::shared_ptr<const void> keep);
    // The same, for one frame of a batch: output after a quiet gap (an echo) is parsed at once
    // as feed() does; a flood's is queued in order and its parsing waits for wake(), so that a
    // batch of frames wakes a parsing thread once. True when wake() is owed.
    bool feedInBatch(std::string_view bytes, std::shared_ptr<const void> keep);
    // Owner's thread: what feedInBatch() queued is parsed.
    void wake();
    void reset();
    // Drops what is not parsed yet and parses nothing more.
    void close();

    // The bytes fed and not parsed yet.
    size_t unparsedBytes() const { return m_unparsed.load(std::memory_order_acquire); }
    // The most work one piece has done so far.
    size_t mostPieceWork() const { return m_mostPieceWork.load(std::memory_order_acquire); }
    // Blocks until everything fed so far is parsed (a wake owed is given first).
    void waitParsed();

    // The core, held: the parsing threads wait while a Lock lives, and one that finds the owner
    // waiting for it lets the owner in before it parses on. The lock is recursive, so a reader
    // holding it may call another that takes it.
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
    Lock lock()
    {
        m_ownerWaits.fetch_add(1, std::memory_order_acq_rel);
        Lock held(m_coreMutex, m_core);
        m_ownerWaits.fetch_sub(1, std::memory_order_acq_rel);
        return held;
    }
    // The core itself, for code that already holds a Lock.
    TerminalCore &heldCore() { return m_core; }

    // Owner's thread: the rows in view with the screen scrolled `offset` rows back, as the
    // parsing last left them, copied into `into` without waiting for a piece being parsed:
    // those that changed since the last call, or every one when `all`; `copied` gets their
    // indexes and `scrollback` the scrollback's rows then. While a piece is parsed this is the
    // picture the last piece published, and the piece publishes a newer one as it ends and
    // calls parsed(). False when none at this offset is published yet: `into` is as it was.
    bool takePicture(ScreenPicture &into, int offset, bool all, std::vector<int> &copied, int &scrollback);

    // The events said since the last call, oldest first; the next turn that parses calls
    // parsed() again. Neither waits for the core's lock.
    std::vector<Event> takeEvents();
    // The modes as the bytes parsed so far left them.
    Modes modes();

private:
    ParsedTerminal(int cols, int rows, int scrollback, ParserPool *pool);
    struct Piece {
        bool reset = false;
        std::string_view bytes;
        std::shared_ptr<const void> keep; // what holds the bytes
    };
    // No output for kQuietGap before `now`.
    bool quietAt(std::chrono::steady_clock::time_point now) const { return now - m_lastFed.load(std::memory_order_relaxed) >= kQuietGap; }
    // Posts a turn unless one is posted; `afterQuiet`: the output came after a quiet gap.
    void schedule(bool afterQuiet);
    void turn();
    // Parses the piece's bytes while the turn's work (`done`) is under kTurnWork; the answer:
    // the bytes taken.
    size_t parse(const Piece &piece, size_t &done);
    // Copies the rows that changed at `offset` into the published picture. Under the core's lock.
    void publishPicture(int offset);
    // What the core said under the lock, handed to the owner's side.
    void publish();
    void notify();

    ParserPool *const m_pool;
    TerminalCore m_core;
    std::recursive_mutex m_coreMutex;  // m_core and m_said
    std::vector<Event> m_said;         // said while parsing the piece under the lock
    std::atomic<int> m_ownerWaits {0}; // lock() calls waiting for the core

    std::mutex m_eventsMutex;          // m_events and m_modes
    std::vector<Event> m_events;
    Modes m_modes;

    std::mutex m_queueMutex;           // m_queue, m_scheduled, m_closed
    std::condition_variable m_drained;
    std::deque<Piece> m_queue;
    bool m_scheduled = false;          // a turn is posted or runs
    // The feeding thread's; atomic, since the owner's feeds may follow another thread's.
    std::atomic<std::chrono::steady_clock::time_point> m_lastFed {};
    bool m_closed = false;
    bool m_wakeOwed = false;           // the owner's thread only
    std::atomic<size_t> m_unparsed {0};

    std::atomic<size_t> m_mostPieceWork {0};

    // The picture the owner takes, published under the core's lock and taken under its own.
    std::mutex m_pictureMutex;
    struct Published;
    std::unique_ptr<Published> m_published;
    std::atomic<int> m_wantedOffset {-1}; // the owner waits for a picture at this offset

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
