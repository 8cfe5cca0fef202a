// libFuzzer entry for the frame decoder. A decoding error is the expected answer to bad
// input; anything else escaping (another exception, a crash, a sanitizer report) is a bug.

#include "Protocol/DaemonFrame.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const quorvel::DaemonFrame frame =
            quorvel::DaemonFrame::decode(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
        // Touch the result so that the case's payload is really built and read.
        (void)frame.type();
        (void)(frame == frame);
    } catch (const quorvel::wire::DecodeError &) {
    }
    return 0;
}
