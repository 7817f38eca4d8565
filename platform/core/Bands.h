#pragma once
// Work on a picture split into bands of rows (or columns) that run side by side.
#include <functional>

namespace kv {

// Processors worth giving one picture's work: at most 8.
int bandThreads();

// Makes the shared pool of the bands' threads now, on the calling thread, which
// it then belongs to. A thread that starts others that may be the first to use
// the pool (and end soon) calls it first.
void makeBandPool();

// Runs fn(from, to) over [0, count) cut into 'bands' consecutive parts of about
// equal size: the first on the calling thread, the others on a shared pool's
// threads. Returns when every part is done. fn must only touch what its part owns.
void forBands(int count, int bands, const std::function<void(int from, int to)> &fn);

// Runs 'here' on the calling thread and 'there' on a thread of the same pool, side
// by side, and returns when both are done. Neither may throw.
void alongside(const std::function<void()> &here, const std::function<void()> &there);

} // namespace kv
