// Operand kinds of the data directives and little-endian word text.
// Placeholder: not built yet.
#include "helpers/Helpers.h"
