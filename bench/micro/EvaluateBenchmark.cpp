// Cost of one operand evaluation: a typical operand with a label and brackets, and a plain number.
#include "assembler/Z80Parser.h"

#include <benchmark/benchmark.h>
#include <sstream>
#include <string>

namespace {

// An assembler in its first pass with one recorded line and the label LABEL defined.
struct Evaluator {
    Evaluator() : parser("bench.asm", console) {
        std::string line;
        parser.RecordSourceLine(line, false);
        parser.DefineLabel(LabelEntry{"LABEL", Kind::kEqu, 0x1234, 1});
    }
    std::ostringstream console;
    Z80Parser parser;
};

void Evaluate(benchmark::State& state, const char* operand) {
    Evaluator evaluator;
    for (auto _ : state) {
        std::string text = operand;
        benchmark::DoNotOptimize(evaluator.parser.EvaluateExpression(text));
    }
}

void BM_LabelExpression(benchmark::State& state) {
    Evaluate(state, "LABEL+2*(3-1)");
}
void BM_HexNumber(benchmark::State& state) {
    Evaluate(state, "0FFH");
}

} // namespace

BENCHMARK(BM_LabelExpression);
BENCHMARK(BM_HexNumber);
BENCHMARK_MAIN();
