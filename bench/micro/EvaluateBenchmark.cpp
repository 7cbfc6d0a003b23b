// Cost of one operand evaluation: a typical operand with a label and brackets, and a plain number.
#include "assembler/Evaluator.h"
#include "assembler/OpcodeTables.h"
#include "assembler/SymbolTable.h"

#include <benchmark/benchmark.h>

namespace {

// An evaluator in the first pass with the label LABEL defined.
struct Fixture {
    Fixture() { symbols.Define(LabelEntry{"LABEL", Kind::kEqu, 0x1234, 1}); }
    OpcodeTables tables;
    SymbolTable symbols;
    Evaluator evaluator{tables, symbols};
};

void Evaluate(benchmark::State& state, const char* operand) {
    Fixture fixture;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.evaluator.Evaluate(operand, 0, 1));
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
