#pragma once
// The main block of KVScr: one start does one thing, chosen from the command line.
// Returns the process exit code.
int RunKVScr(int argc, char **argv);
