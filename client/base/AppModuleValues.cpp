/*
 * Hands out the program's one SAppModuleValues record, made on first call.
 */
#include "client/base/AppModuleValues.h"

SAppModuleValues& GetAppModuleValues() {
    static SAppModuleValues values;
    return values;
}
