#include "Features/Terminal/Core/TerminalParser.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <utility>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace quorvel::term {

namespace {

// The calling thread's nice value, or 0 when it cannot be read.
int threadNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
    return errno == 0 ? nice : 0;
}

} // namespace

ParserPool::ParserPool(int threads) : m_max(std::max(1, threads)), m_nice(threadNice()) {}

ParserPool::~ParserPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        m_urgent.jobs.clear();
        m_floods.jobs.clear();
    }
    m_urgent.wake.notify_all();
    m_floods.wake.notify_all();
    for (std::thread &t : m_threads)
        t.join();
}

ParserPool &ParserPool::shared()
{
    // Each flooding terminal parses on a thread of its own up to the pool's size; beyond, they
    // take turns. Never torn down: a view may still post while the process exits.
    static ParserPool *pool = new ParserPool(std::clamp(int(std::thread::hardware_concurrency()) / 4, 2, 4));
    return *pool;
}

void ParserPool::post(std::function<void()> job, bool urgent)
{
    Queue &queue = urgent ? m_urgent : m_floods;
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        queue.jobs.push_back(std::move(job));
        if (queue.idle == 0 && queue.threads < (urgent ? 1 : m_max)) {
            ++queue.threads;
            m_threads.emplace_back([this, &queue] { run(queue); });
            return;
        }
    }
    queue.wake.notify_one();
}

void ParserPool::run(Queue &queue)
{
    // Set, never added to: a thread inherits the nice value of the thread that starts it, and a
    // flood thread starts the next one when it posts a turn again.
    const int nice = &queue == &m_floods ? std::min(19, m_nice + kFloodNice) : m_nice;
    if (threadNice() != nice)
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), nice);
    // Named, so that a profile or a debugger tells it from the window's thread; once named, its
    // priority is set.
    pthread_setname_np(pthread_self(), "term parser");
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (queue.jobs.empty()) {
            ++queue.idle;
            queue.wake.wait(lock, [&] { return m_stopping || !queue.jobs.empty(); });
            --queue.idle;
        }
        if (m_stopping)
            return;
        std::function<void()> job = std::move(queue.jobs.front());
        queue.jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr; // what it holds goes before the lock is taken again
        lock.lock();
    }
}

std::shared_ptr<ParsedTerminal> ParsedTerminal::make(int cols, int rows, int scrollback, ParserPool *pool)
{
    return std::shared_ptr<ParsedTerminal>(new ParsedTerminal(cols, rows, scrollback, pool));
}

struct ParsedTerminal::Published {
    ScreenPicture picture;
    std::vector<uint8_t> fresh; // rows changed since the owner took them
    int offset = -1;            // the offset it shows, -1 before the first
    int scrollback = 0;
};

ParsedTerminal::ParsedTerminal(int cols, int rows, int scrollback, ParserPool *pool)
    : m_pool(pool), m_core(cols, rows, scrollback), m_published(std::make_unique<Published>())
{
    // Called inside feed(), under the core's lock.
    m_core.setCallbacks({
        [this](std::string_view r) { m_said.push_back({Event::Reply, std::string(r)}); },
        [this] { m_said.push_back({Event::Bell, {}}); },
        [this](const std::string &t) { m_said.push_back({Event::Title, t}); },
        [this](const std::string &bytes) { m_said.push_back({Event::Copy, bytes}); },
    });
    m_modes = m_core.modes();
}

ParsedTerminal::~ParsedTerminal() = default;

void ParsedTerminal::setParsed(std::function<void()> parsed)
{
    std::lock_guard lock(m_parsedMutex);
    m_parsed = std::move(parsed);
}

void ParsedTerminal::feed(std::string_view bytes)
{
    // Without a pool the bytes are parsed at once, and nothing needs to hold them.
    if (!m_pool || bytes.empty())
        return feed(bytes, nullptr);
    auto copy = std::make_shared<const std::string>(bytes);
    feed(std::string_view(*copy), copy);
}

void ParsedTerminal::feed(std::string_view bytes, std::shared_ptr<const void> keep)
{
    if (bytes.empty())
        return;
    if (!m_pool) {
        const Lock held = lock();
        m_core.feed(bytes);
        publish();
        return;
    }
    {
        std::lock_guard lock(m_queueMutex);
        if (m_closed)
            return;
        m_queue.push_back({false, bytes, std::move(keep)});
        m_unparsed.fetch_add(bytes.size(), std::memory_order_acq_rel);
    }
    const auto now = std::chrono::steady_clock::now();
    const bool afterQuiet = quietAt(now);
    m_lastFed.store(now, std::memory_order_relaxed);
    schedule(afterQuiet);
}

bool ParsedTerminal::feedInBatch(std::string_view bytes, std::shared_ptr<const void> keep)
{
    const auto now = std::chrono::steady_clock::now();
    if (!m_pool || bytes.empty() || quietAt(now)) {
        feed(bytes, std::move(keep));
        return false;
    }
    {
        std::lock_guard lock(m_queueMutex);
        if (m_closed)
            return false;
        m_queue.push_back({false, bytes, std::move(keep)});
        m_unparsed.fetch_add(bytes.size(), std::memory_order_acq_rel);
    }
    m_lastFed.store(now, std::memory_order_relaxed);
    m_wakeOwed = true;
    return true;
}

void ParsedTerminal::wake()
{
    if (!std::exchange(m_wakeOwed, false))
        return;
    schedule(false);
}

void ParsedTerminal::reset()
{
    if (!m_pool) {
        const Lock held = lock();
        m_core.reset();
        publish();
        return;
    }
    {
        std::lock_guard lock(m_queueMutex);
        if (m_closed)
            return;
        m_queue.push_back({true, {}, nullptr});
    }
    schedule(quietAt(std::chrono::steady_clock::now()));
}

void ParsedTerminal::close()
{
    std::lock_guard lock(m_queueMutex);
    m_closed = true;
    size_t dropped = 0;
    for (const Piece &p : m_queue)
        dropped += p.bytes.size();
    m_queue.clear();
    m_unparsed.fetch_sub(dropped, std::memory_order_acq_rel);
    m_drained.notify_all();
}

void ParsedTerminal::schedule(bool afterQuiet)
{
    {
        std::lock_guard lock(m_queueMutex);
        if (m_scheduled)
            return;
        m_scheduled = true;
    }
    // A terminal that was quiet and got a little (an echo, a prompt) does not wait behind the
    // floods.
    const bool urgent = afterQuiet && m_unparsed.load(std::memory_order_acquire) <= kUrgentBytes;
    m_pool->post([self = shared_from_this()] { self->turn(); }, urgent);
}

void ParsedTerminal::turn()
{
    size_t done = 0; // work
    bool parsed = false;
    for (;;) {
        Piece piece;
        {
            std::unique_lock lock(m_queueMutex);
            if (m_queue.empty() || m_closed) {
                m_scheduled = false;
                m_drained.notify_all();
                break;
            }
            if (done >= kTurnWork) {
                // The rest waits for this terminal's next turn, behind the other floods'.
                lock.unlock();
                notify();
                m_pool->post([self = shared_from_this()] { self->turn(); });
                return;
            }
            // Left at the front while it is parsed: what the turn leaves of it stays first.
            piece = m_queue.front();
        }
        const size_t taken = parse(piece, done);
        parsed = true;
        std::lock_guard lock(m_queueMutex);
        if (m_closed)
            continue; // close() dropped it, and counted it
        Piece &front = m_queue.front();
        if (piece.reset || taken == front.bytes.size())
            m_queue.pop_front();
        else
            front.bytes.remove_prefix(taken);
        m_unparsed.fetch_sub(taken, std::memory_order_acq_rel);
    }
    if (parsed)
        notify();
}

size_t ParsedTerminal::parse(const Piece &piece, size_t &done)
{
    if (piece.reset) {
        const Lock held = lock();
        m_core.reset();
        publish();
        done += m_core.maxStepWork();
        return 0;
    }
    const std::string_view all(piece.bytes);
    size_t at = 0;
    while (at < all.size() && done < kTurnWork) {
        // The owner waiting for the core goes first: a thread that took the lock again at once
        // could keep it out for many pieces.
        while (m_ownerWaits.load(std::memory_order_acquire) > 0)
            std::this_thread::yield();
        bool pictured = false;
        {
            const Lock held(m_coreMutex, m_core);
            at += m_core.feed(all.substr(at), kPieceWork);
            const size_t work = m_core.lastWork();
            done += work;
            if (work > m_mostPieceWork.load(std::memory_order_relaxed))
                m_mostPieceWork.store(work, std::memory_order_release);
            publish();
            // A frame of the owner's found the core held: it gets this piece's picture.
            const int wanted = m_wantedOffset.exchange(-1, std::memory_order_acq_rel);
            if (wanted >= 0) {
                publishPicture(wanted);
                pictured = true;
            }
        }
        if (pictured)
            notify();
    }
    return at;
}

void ParsedTerminal::publishPicture(int offset)
{
    std::lock_guard lock(m_pictureMutex);
    Published &p = *m_published;
    const std::vector<int> copied = p.picture.take(m_core, offset, p.offset != offset || offset > 0);
    p.fresh.resize(size_t(p.picture.rows), 0);
    for (int y : copied)
        p.fresh[size_t(y)] = 1;
    p.offset = offset;
    p.scrollback = m_core.scrollbackSize();
    m_core.clearDamage();
}

bool ParsedTerminal::takePicture(ScreenPicture &into, int offset, bool all, std::vector<int> &copied, int &scrollback)
{
    {
        std::unique_lock held(m_coreMutex, std::try_to_lock);
        if (held.owns_lock())
            publishPicture(offset);
        else
            m_wantedOffset.store(offset, std::memory_order_release);
    }
    std::lock_guard lock(m_pictureMutex);
    Published &p = *m_published;
    if (p.offset != offset)
        return false;
    const ScreenPicture &from = p.picture;
    if (into.cols != from.cols || into.rows != from.rows || into.lines.size() != from.lines.size()) {
        into.cols = from.cols;
        into.rows = from.rows;
        into.lines.resize(from.lines.size());
        all = true;
    }
    into.cursor = from.cursor;
    into.reverseVideo = from.reverseVideo;
    for (size_t y = 0; y < from.lines.size(); ++y) {
        if (!all && !p.fresh[y])
            continue;
        into.lines[y] = from.lines[y];
        p.fresh[y] = 0;
        copied.push_back(int(y));
    }
    scrollback = p.scrollback;
    return true;
}

void ParsedTerminal::publish()
{
    // Under the core's lock: the modes and what was said, for the owner to read without it.
    std::lock_guard lock(m_eventsMutex);
    m_modes = m_core.modes();
    if (m_said.empty())
        return;
    if (m_events.empty())
        m_events.swap(m_said);
    else {
        std::move(m_said.begin(), m_said.end(), std::back_inserter(m_events));
        m_said.clear();
    }
}

void ParsedTerminal::notify()
{
    if (m_told.exchange(true, std::memory_order_acq_rel))
        return;
    std::lock_guard lock(m_parsedMutex);
    if (m_parsed)
        m_parsed();
}

void ParsedTerminal::waitParsed()
{
    if (!m_pool)
        return;
    wake();
    std::unique_lock lock(m_queueMutex);
    m_drained.wait(lock, [this] { return !m_scheduled || m_closed; });
}

std::vector<ParsedTerminal::Event> ParsedTerminal::takeEvents()
{
    // Cleared first: a turn that ends while the events are taken tells the owner again.
    m_told.store(false, std::memory_order_release);
    std::lock_guard lock(m_eventsMutex);
    return std::exchange(m_events, {});
}

Modes ParsedTerminal::modes()
{
    std::lock_guard lock(m_eventsMutex);
    return m_modes;
}

std::vector<int> ScreenPicture::take(const TerminalCore &core, int offset, bool all)
{
    std::vector<int> copied;
    const int sb = core.scrollbackSize();
    offset = std::clamp(offset, 0, sb);
    if (cols != core.cols() || rows != core.rows() || int(lines.size()) != core.rows()) {
        cols = core.cols();
        rows = core.rows();
        lines.resize(size_t(rows));
        all = true;
    }
    cursor = core.cursor();
    reverseVideo = core.modes().reverseVideo;
    const int first = sb - offset;
    for (int vy = 0; vy < rows; ++vy) {
        if (!all && !core.rowDamaged(vy))
            continue;
        const int l = first + vy;
        // Assigned into the row kept from the last picture, so its cells reuse their storage.
        lines[size_t(vy)] = l < sb ? core.scrollbackRow(l) : core.row(l - sb);
        copied.push_back(vy);
    }
    return copied;
}

} // namespace quorvel::term
