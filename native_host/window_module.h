#pragma once

// The program `tavelo` is two parts. The executable holds the command line
// and talks to the running program over the instance socket, on Qt Core
// alone, so a command starts fast. The window (Qt Widgets, Tesseract, App)
// is the module libtavelo_window.so, loaded only when the window runs.
#define TAVELO_WINDOW_EXPORT __attribute__((visibility("default")))

extern "C" {
// Runs the window; gives the process's exit code.
int tavelo_window_main(int argc, char *argv[]);
}
