// The stack of expansion contexts: nesting, the chain of levels a statement came through, and
// the numbering of local labels and label suffixes.
#include "assembler/ExpansionStack.h"

#include "MacroTestSupport.h"

#include <gtest/gtest.h>

TEST(ExpansionStack, ContextsNestAndGiveTheirChain) {
    CMacro outer("OUTER");
    outer.definition = SourceSite{"lib.lib", 4};
    CMacro inner("INNER");
    inner.definition = SourceSite{"main.asm", 2};
    ExpansionStack stack;
    EXPECT_FALSE(stack.InMacroCall());
    EXPECT_EQ(stack.InnermostCall(), nullptr);

    stack.PushCall(outer, SourceSite{"main.asm", 10}).call.name = "OUTER";
    RepeatBlock block;
    block.kind = ContextKind::kIrp;
    block.site = SourceSite{"main.asm", 10};
    stack.PushBlock(std::move(block));
    EXPECT_TRUE(stack.InMacroCall());
    EXPECT_TRUE(stack.InRepeatBlock());
    EXPECT_FALSE(stack.InNestedCall());
    stack.PushCall(inner, SourceSite{"main.asm", 10}).call.name = "INNER";
    EXPECT_TRUE(stack.InNestedCall());
    EXPECT_EQ(stack.InnermostCall()->name, "INNER");
    EXPECT_EQ(stack.Depth(), 3u);

    const std::vector<ExpansionLevel> chain = stack.Chain();
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0].kind, ContextKind::kMacroCall);
    EXPECT_EQ(chain[0].name, "OUTER");
    EXPECT_EQ(chain[0].definition.file, "lib.lib");
    EXPECT_EQ(chain[0].definition.line, 4u);
    EXPECT_EQ(chain[1].kind, ContextKind::kIrp);
    EXPECT_EQ(chain[1].name, "IRP");
    EXPECT_EQ(chain[1].definition.line, 10u);
    EXPECT_EQ(chain[2].name, "INNER");
    EXPECT_EQ(chain[2].site.file, "main.asm");
    EXPECT_EQ(chain[2].definition.line, 2u);

    // Popping the inner call returns to the outer one through the block.
    stack.MarkCallEnded();
    stack.Pop();
    EXPECT_FALSE(stack.TakeCallEnded()); // the signal ends with its call
    EXPECT_EQ(stack.InnermostCall()->name, "OUTER");
    stack.Pop();
    EXPECT_FALSE(stack.InRepeatBlock());
    stack.Pop();
    EXPECT_FALSE(stack.InMacroCall());
    EXPECT_EQ(stack.Depth(), 0u);

    // A context used again starts empty.
    ExpansionContext& again = stack.PushCall(inner, SourceSite{"main.asm", 20});
    EXPECT_TRUE(again.call.name.empty());
    EXPECT_EQ(again.line, 0u);
    EXPECT_EQ(stack.Chain()[0].site.line, 20u);
}

TEST(ExpansionStack, LocalLabelsNumberOnWithoutLimit) {
    ExpansionStack stack;
    EXPECT_EQ(stack.NextLocalLabel(), "??0001");
    EXPECT_EQ(stack.NextLocalLabel(), "??0002");
    stack.SkipLocalLabels(32764);
    EXPECT_EQ(stack.NextLocalLabel(), "??32767");
    EXPECT_EQ(stack.NextLocalLabel(), "??32768"); // no 16-bit turn: past 32767 the names go on
    stack.SkipLocalLabels(0x10000);
    EXPECT_EQ(stack.NextLocalLabel(), "??98305");
    EXPECT_EQ(stack.NextSuffixed("LOOP"), "LOOP_1");
    EXPECT_EQ(stack.NextSuffixed("LOOP"), "LOOP_2");
}

TEST(ExpansionStack, DefinitionsKnowTheirFileAndLine) {
    Assembly assembly = Assemble("; sites\n"
                                 " MACLIB DEFS.LIB\n"
                                 "HERE MACRO\n"
                                 " NOP\n"
                                 " ENDM\n",
                                 "sites.asm",
                                 {
                                     {"DEFS.LIB", "; library\nTHERE MACRO\n NOP\n ENDM\n END\n"}
    });
    const Z80Parser& parser = *assembly.parser;
    ASSERT_EQ(parser.Macros().Size(), 2u);
    EXPECT_TRUE(parser.Macros().At(0).definition.file.ends_with("DEFS.LIB"));
    EXPECT_EQ(parser.Macros().At(0).definition.line, 2u);
    EXPECT_EQ(parser.Macros().At(1).definition.file, parser.SourcePath());
    EXPECT_EQ(parser.Macros().At(1).definition.line, 3u);
}
