// Instantiates the identifiers declared in platform_extras.h.
#include <initguid.h>

#include "platform_extras.h"
