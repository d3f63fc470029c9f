/*
 * Keeps one process-wide forest pointer: each IActorTreeForest built becomes the one
 * GetActorTreeForest returns, and one destroyed clears it only while still current, both resetting
 * the once-only missing-forest report.
 */
#include "world/actor/ActorTreeForest.h"

namespace {
IActorTreeForest* g_forest = nullptr;
bool g_missingReported = false;
}  // namespace

IActorTreeForest::IActorTreeForest() {
    g_forest = this;
    g_missingReported = false;
}

IActorTreeForest::~IActorTreeForest() {
    if (g_forest != this) return;
    g_forest = nullptr;
    g_missingReported = false;
}

// Returns true only once after each construction or destruction, so a missing forest is reported a
// single time.
bool IActorTreeForest::TakeMissingForestReport() {
    if (g_missingReported) return false;
    g_missingReported = true;
    return true;
}

IActorTreeForest* IActorTreeForest::GetActorTreeForest() { return g_forest; }
