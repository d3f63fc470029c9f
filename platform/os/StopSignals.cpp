/*
 * Turns SIGINT and SIGTERM into a stop flag that stays set, and SIGUSR1 into a drop flag that is
 * cleared when taken. The handlers only store into volatile sig_atomic_t flags, which the main
 * loop reads later.
 */
#include "platform/os/StopSignals.h"

#include <signal.h>

namespace os {
namespace {

volatile sig_atomic_t g_stopRequested = 0;
volatile sig_atomic_t g_dropRequested = 0;

void OnStopSignal(int) { g_stopRequested = 1; }
void OnDropSignal(int) { g_dropRequested = 1; }

bool Install(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    return sigaction(signal, &action, nullptr) == 0;
}

}  // namespace

bool WatchStopSignals() {
    return Install(SIGINT, OnStopSignal) && Install(SIGTERM, OnStopSignal) && Install(SIGUSR1, OnDropSignal);
}

bool IsStopRequested() { return g_stopRequested != 0; }

bool TakeDropConnectionsRequest() {
    if (!g_dropRequested) return false;
    g_dropRequested = 0;
    return true;
}

}  // namespace os
