// The symbols of the command line (-D), checked before a run: each must be a name the source
// could define and its value one complete expression.
#pragma once

#include "assembler/RunSettings.h"

#include <string>
#include <vector>

// Why the first of `symbols` cannot be defined before the first line, as one line of a usage
// error; empty when all of them can. A name must be a label that is no mnemonic, directive,
// register, condition, operator or function word; a value must be an expression that ends
// where the text ends (no comment or second statement after it) and whose names are symbols
// given before it, evaluated without an error.
std::string PredefinedSymbolProblem(const std::vector<PredefinedSymbol>& symbols);
