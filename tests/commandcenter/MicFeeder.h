#pragma once

// A microphone for tests: writes a private PulseAudio's pipe source at real-time pace.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace quorvel::test {

// Writes the microphone's pipe at real-time pace (a tenth of a second ahead): a constant
// level, or a square wave of that amplitude, which the stand-in hears as speech.
class MicFeeder : public QObject {
public:
    explicit MicFeeder(const QString &fifo) : m_fd(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK))
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { topUp(); });
        m_timer.start();
    }
    ~MicFeeder() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    void set(double level, bool square = false)
    {
        m_value = qint16(std::lround(level * 32768));
        m_square = square;
    }

private:
    void topUp()
    {
        // 10 ms blocks (480 bytes, written whole: below the pipe's atomic size).
        const qint64 due = (m_clock.elapsed() + 100) / 10;
        while (m_blocks < due) {
            QByteArray block(480, '\0');
            auto *samples = reinterpret_cast<qint16 *>(block.data());
            for (int i = 0; i < 240; ++i)
                samples[i] = m_square && (i / 60) % 2 ? qint16(-m_value) : m_value;
            if (::write(m_fd, block.constData(), size_t(block.size())) != block.size()) {
                // A full pipe drops the time it missed rather than catching up in a burst.
                m_blocks = due;
                break;
            }
            ++m_blocks;
        }
    }

    int m_fd;
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_blocks = 0;
    qint16 m_value = 0;
    bool m_square = false;
};

} // namespace quorvel::test
