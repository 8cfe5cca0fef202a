#pragma once

// What the list of a session's queued prompts shows for each entry, and the swipe that
// deletes one. The entries themselves and their captions come from the link's outbox.

#include <QString>

namespace quorvel::QueuedPrompts {

enum class Status { waiting, sending, sent, failed };

enum class Mark { clock, spinner, checkCircle, warningCircleSolid };
enum class Tint { inkMuted, green, gold };

Mark mark(Status s);
// The colour of the caption, and of the mark where it has one.
Tint tint(Status s);
// Only a failed entry offers "Send again" (button) and "Send Again" (menu).
inline bool offersRetry(Status s) { return s == Status::failed; }
// Everything but a sending entry can be deleted: button, menu, accessibility action, swipe.
inline bool canDelete(Status s) { return s != Status::sending; }

inline constexpr double kDeleteOffset = 96;
inline constexpr double kDeleteFling = 180;
inline constexpr double kMinimumDrag = 8;

// The row's shift while dragging: mostly horizontal drags move it, only to the right.
double dragOffset(double current, double dx, double dy);
// On release: delete when dragged past 96 points or flung past 180; else spring back.
bool releaseDeletes(double offset, double predictedEndX);

} // namespace quorvel::QueuedPrompts
