// The protocol tables wayland-scanner writes as C, built by the C++ compiler (the project builds
// no C): each header first gives the interfaces C linkage, which the C file's definitions take.
// What the C files include comes first, outside the C block. Their definitions ask for hidden
// visibility after the headers' plain declarations, which the compiler ignores with a warning:
// this one program is all that uses them.
#include <stdint.h>
#include <stdlib.h>
#include <wayland-client.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "virtual-keyboard-unstable-v1-protocol.c"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-protocol.c"
}
#pragma GCC diagnostic pop
