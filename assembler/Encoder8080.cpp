// 8080/8085 mnemonics.
// Placeholder: this subsystem is not built yet.
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"
