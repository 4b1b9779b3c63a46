#pragma once

namespace tavelo {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so
// the quit path (which writes pending data) runs instead of a hard exit.
void quitOnTerminationSignals();

} // namespace tavelo
