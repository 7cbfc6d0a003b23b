// What the caller (the command line) chooses for one run: output paths and console marks.
#pragma once

#include <ostream>
#include <string>

struct RunSettings {
    std::string listingPath; // empty: the source's path with the extension "txt"
    std::string hexPath;     // empty: the source's path with the extension "hex"
    bool writeListing = true;
    // Shows the count of lines read on one console line, rewritten in place as the first pass
    // goes on; only worth it on a terminal, where someone watches.
    bool progressMarks = false;
    // Receives each diagnostic in the compilers' one-line form (stderr); none when null.
    std::ostream* diagnosticStream = nullptr;
    bool colourDiagnostics = false; // only for a terminal, and not under NO_COLOR
};
