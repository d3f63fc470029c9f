/*
 * Keeps the process-wide client key; DrawClientKey refills its four words from GenerateRandom
 * unless IsDornLocale holds.
 */
#include "client/protocol/ClientKey.h"

#include "client/base/LocaleService.h"
#include "engine/base/Random.h"

namespace {

ClientKey g_clientKey{};

}  // namespace

const ClientKey& GetClientKey() { return g_clientKey; }

void DrawClientKey() {
    if (IsDornLocale()) return;
    for (uint32_t& word : g_clientKey) word = GenerateRandom();
}
