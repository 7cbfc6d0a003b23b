// Console front end: obtains the source path, runs one assembly and reports its statistics.
#include "assembler/Z80Parser.h"
#include "platform/Console.h"

#include <exception>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>

namespace {

const char kBanner[] = "        Z80/8080/85 MACRO Assembler.  Ver 1.0 Sep 2022 Brixol (QRW). For "
                       "Vexa Z80 Simulator";

// Reads a path typed or dropped onto the console: up to the first '.', then three more keys
// taken as the extension. A dropped path with spaces comes between double quotes.
std::string ReadDroppedPath() {
    std::string path;
    int key = Platform::ReadKey();
    if (key < 0) {
        return path;
    }
    if (key == '"') {
        for (;;) {
            key = Platform::ReadKey();
            if (key < 0 || key == '"') {
                break;
            }
            path += static_cast<char>(key);
            if (key == '.') {
                break;
            }
        }
    } else {
        path += static_cast<char>(key);
        while (Platform::KeyWaiting()) {
            key = Platform::ReadKey();
            path += static_cast<char>(key);
            if (key == '.') {
                break;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        key = Platform::ReadKey();
        if (key < 0) {
            break;
        }
        path += static_cast<char>(key);
    }
    return path;
}

// The parser of the run, kept until the process ends: the records of a large source are
// hundreds of thousands of small blocks, and handing them back one by one just before the exit
// would only delay it. A leak checker sees the parser through this pointer; `volatile` keeps
// the compiler from dropping a store that nothing reads.
Z80Parser* volatile finishedParser = nullptr;

int RunAssembler(const std::string& path) {
    auto parser = std::make_unique<Z80Parser>(path, std::cout);
    while (Platform::KeyWaiting()) {
        Platform::ReadKey();
    }
    const int64_t started = Platform::MonotonicNanoseconds();
    parser->Run();
    const int64_t finished = Platform::MonotonicNanoseconds();
    const double seconds = static_cast<double>((finished - started) / 1000) / 1000000.0;

    std::cout << parser->linesRead << " LINES READ"
              << " AND " << parser->statementsEvaluated << " INSTRUCTIONS EVALUATED IN "
              << std::setprecision(3) << seconds << " secs" << std::endl;
    // Addresses are 16-bit: a program that runs past FFFFH still has a positive size.
    const int32_t memorySize = (parser->endAddress - parser->startAddress) & 0xFFFF;
    std::cout << "Program Memory Size = " << memorySize << " Bytes" << '\n';
    std::cout.flush();
    const int status = parser->Succeeded() ? 0 : 1;
    finishedParser = parser.release();
    if (Platform::InputIsTerminal()) {
        Platform::ReadKey();
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    Platform::PrepareMemory();
    if (!Platform::PrepareConsole()) {
        std::cout << "Get Handle failed (0)" << std::endl;
        return 1;
    }
    int status = 1;
    try {
        std::string path;
        if (argc > 1) {
            path = argv[1];
        } else {
            std::cout << kBanner << "\n\n"
                      << "Please drop a Z80/8085 Assembly file (.Z80 or.ASM) onto the screen..."
                      << std::endl;
            path = ReadDroppedPath();
        }
        status = RunAssembler(path);
    } catch (const std::exception& failure) {
        std::cout << failure.what() << '\n';
        status = 1;
    }
    std::cout.flush();
    return status;
}
