#pragma once
// SIGINT and SIGTERM ask the program to quit, as a Linux user expects: each posts the quit
// message (exit code 0), and the main loop ends at its next pump and shuts down in order.
// The signal handler only writes a byte to a pipe; a watcher thread posts the message.

bool quit_signals_install();   // false: the pipe or the thread could not be made
void quit_signals_remove();    // the previous handlers come back; the watcher is joined
