#pragma once
// Measurements of a program's start ask to hear when its first window is on the
// screen: with KV_REPORT_PAINT=1 in the environment, the program writes the line
// "first paint" on standard output once, right after the first paint of a visible
// window has been done. Without it nothing changes.
namespace kv {

// Call first thing in main, before the application object is made (later calls
// work too, once it exists).
void reportFirstPaint();

} // namespace kv
