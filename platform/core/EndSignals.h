#pragma once
// Ending a program from outside. A session that ends, a screen locker taking over,
// or Ctrl+C in a terminal send SIGTERM, SIGHUP or SIGINT; by default these kill the
// process at once, leaving its scratch folders behind and cutting a save short.
// Once installEndSignals() ran, such a signal only notes itself (the handler
// writes one byte to a socket pair, the only thing it does), and the program ends
// from its event loop as if the user closed it:
//   1. the open modal windows (dialogs, message boxes) close as their close button
//      would close them, innermost first, each letting the code that opened it
//      go on (for at most a few seconds, should that code keep opening more);
//   2. every top-level window closes as its close button would close it, so each
//      runs its usual close;
//   3. every running event loop ends (QCoreApplication::exit(0)); event loops
//      started afterwards, a modal box a close handler opens included, return at
//      once, and one that still runs a moment later is ended again. The program
//      then leaves main() the usual way: destructors run, scratch folders go.
// Work that runs when the signal arrives (a save, say) finishes first: the signal
// is acted on only when control is back in an event loop. The exit code is what
// the program's event loop returns, 0 for QCoreApplication::exec().

namespace kv {

// Installs the handlers of SIGTERM, SIGINT and SIGHUP; call it from the main thread.
// With a QCoreApplication the signal ends the program as above. Called before one
// exists, a signal is only noted (endRequested()), for the program's own waits to
// look at; a later call once the application exists adds the rest.
void installEndSignals();

// True once one of the signals arrived (safe to ask at any time, from any thread).
bool endRequested();

// The signal that asked the program to end; 0 while none has.
int endSignal();

} // namespace kv
