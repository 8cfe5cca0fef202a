#pragma once

// What the thread sanitizer cannot see for itself: Qt is not built with it, so the order that
// Qt's own queues give (a queued call, a posted event, a pool's start) is invisible to it, and
// what one thread makes for another through them reads as a race. At each such hand-over the
// handing thread says so (HandOver, around the one call that posts) and the taking thread says
// where it takes it (takeOver, before it reads what came). Nothing in other builds.
//
// HandOver orders what this thread wrote before it ahead of what the taker does after
// takeOver(tag), and leaves out of the sanitizer's record what Qt's templates write into the
// event or runnable during the post: Qt's queue orders those, and the taker reads them in
// Qt's code before it can say anything.

#if defined(__SANITIZE_THREAD__)
#define QUORVEL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QUORVEL_THREAD_SANITIZER 1
#endif
#endif

#ifdef QUORVEL_THREAD_SANITIZER
extern "C" {
void __tsan_acquire(void *addr);
void __tsan_release(void *addr);
void AnnotateIgnoreWritesBegin(const char *file, int line);
void AnnotateIgnoreWritesEnd(const char *file, int line);
}
#endif

namespace quorvel::sanitizer {

#ifdef QUORVEL_THREAD_SANITIZER
class HandOver {
public:
    explicit HandOver(const void *tag)
    {
        __tsan_release(const_cast<void *>(tag));
        AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    }
    ~HandOver() { AnnotateIgnoreWritesEnd(__FILE__, __LINE__); }
    HandOver(const HandOver &) = delete;
    HandOver &operator=(const HandOver &) = delete;
};
inline void takeOver(const void *tag) { __tsan_acquire(const_cast<void *>(tag)); }
#else
class HandOver {
public:
    explicit HandOver(const void *) {}
    HandOver(const HandOver &) = delete;
    HandOver &operator=(const HandOver &) = delete;
};
inline void takeOver(const void *) {}
#endif

} // namespace quorvel::sanitizer
