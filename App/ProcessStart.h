#pragma once

namespace quorvel {

// What the process must settle before its application object exists, called first thing by
// main() and by every test or benchmark that runs the application as main() would: the canvas
// pages' scheme is declared, the web engine is told how to start here (as root, without its
// sandbox), OpenGL contexts are shared, as web pages draw through contexts shared with the
// windows that show them (where there is no graphics device, from the first page on), and the
// allocator is set to give back the memory that the links' budget gives back.
void prepareApplicationProcess();

} // namespace quorvel
