#pragma once
// SIGINT, SIGTERM and SIGHUP ask the program to quit, as a Linux user expects: each posts the quit
// message (exit code 0), and the main loop ends at its next pump and shuts down in order.
// The platform layer calls back on a thread of its own, never inside the signal handler.
// Whoever asks (a session manager at logout) waits only so long: a program that has not ended
// in order some seconds after the first request says so and ends at once with status 1.

bool quit_signals_install();  // false: the pipe or the thread could not be made
// On the way out: the watcher is joined and later requests are dropped, so the program ends
// with the status it chose whenever a request lands; the deadline of a request is let go.
void quit_signals_remove();

// A box that waits for its OK holds the main thread, so the quit message would wait for the
// player. Between these two calls a quit request ends the process at once with the exit code:
// only for boxes after which the program ends anyway, with nothing left to save.
void quit_signals_box_up(int exit_code);
void quit_signals_box_down();
