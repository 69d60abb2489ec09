/* The public header compiles as C99, its record-size checks included: this file is built as C
   into the exports test. */
#include "uvccam.h"
