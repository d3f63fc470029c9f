/*
 * Holds one set of module values, made on first call.
 */
#include "client/app/AppModuleValues.h"

SAppModuleValues& GetAppModuleValues() {
    static SAppModuleValues values;
    return values;
}
