/*
 * Clears the x87 precision-control field and sets it to single precision; on other processors the
 * function is empty.
 */
#include "platform/os/FloatingPoint.h"

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

namespace os {

void SetX87SinglePrecision() {
#if defined(__x86_64__) || defined(__i386__)
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    word = static_cast<fpu_control_t>((word & ~_FPU_EXTENDED) | _FPU_SINGLE);
    _FPU_SETCW(word);
#endif
}

}  // namespace os
