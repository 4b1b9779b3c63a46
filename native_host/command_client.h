#pragma once

namespace tavelo {

// The command line of `tavelo` (`tavelo list`, `tavelo toggle`, ...): parses
// the arguments, sends the command to the running program over the instance
// socket and prints its answer. Without a running program, `show` and
// `toggle` start one, `list` and `search` read the stored history read-only,
// and the other commands fail. Runs on Qt Core alone. Gives the exit code:
// 0 done, 1 not done (not running, no such entry, ...), 2 bad arguments.
int runCommandLine(int argc, char *argv[]);

} // namespace tavelo
