#pragma once
// For tests of what happens without any audio output: before anything touches the
// audio system, point it at a server that does not exist and keep it from starting
// one of its own. Include in one test file that runs without the private servers.
#include <cstdlib>

namespace kvtest {

inline const bool kNoAudioServer = [] {
    setenv("PULSE_SERVER", "unix:/nonexistent/kelvara-no-audio-server", 1);
    setenv("PULSE_CLIENTCONFIG", "/nonexistent/kelvara-client.conf", 1);
    return true;
}();

} // namespace kvtest
