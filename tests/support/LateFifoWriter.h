#pragma once

// A writer that opens a FIFO only after a while, so that a reader that opened it on the main
// thread is let go in the end, and the test can tell whether the event loop turned before that.

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel::test {

class LateFifoWriter {
public:
    LateFifoWriter(const QString &path, std::chrono::milliseconds after)
        : m_thread([this, path = QFile::encodeName(path), after] {
              for (auto waited = std::chrono::milliseconds(0); waited < after && !m_stop; waited += std::chrono::milliseconds(100))
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (m_stop)
                  return;
              m_came = true;
              const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
              if (fd >= 0)
                  ::close(fd);
          })
    {
    }
    ~LateFifoWriter() { stop(); }
    LateFifoWriter(const LateFifoWriter &) = delete;
    LateFifoWriter &operator=(const LateFifoWriter &) = delete;

    // Whether the writer has come (so a blocked reader was let go by it).
    bool came() const { return m_came; }
    // Ends the wait without writing, once the test knows what it needed.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    std::atomic<bool> m_came = false;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

} // namespace quorvel::test
