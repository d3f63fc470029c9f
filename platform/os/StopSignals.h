#pragma once
// The signals a long-running command-line tool answers, in place of a console's control
// handler: SIGINT and SIGTERM ask it to stop, SIGUSR1 asks it to drop its connections. The
// handlers only set flags; the tool's loop takes them (a poll in progress returns early).
namespace os {

// Installs the handlers (without SA_RESTART, so a waiting poll returns). False when the
// system refuses.
bool WatchStopSignals();
// Whether SIGINT or SIGTERM has arrived since the handlers were installed.
bool IsStopRequested();
// Whether SIGUSR1 has arrived since the last call; the request is taken.
bool TakeDropConnectionsRequest();

}  // namespace os
