// Instantiates the identifiers of platform_extras.h for this module.
#include <initguid.h>

#include "platform_extras.h"
