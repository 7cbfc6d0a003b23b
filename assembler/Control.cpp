// ORG, END and TITLE: the directives that steer the assembly.
#include "assembler/ProcessorCheck.h"
#include "assembler/Z80Parser.h"
#include "helpers/Helpers.h"

void Z80Parser::HandleOrg(std::string_view statement) {
    const size_t keyword = statement.find("ORG");
    if (keyword != std::string::npos && keyword >= 3 && !Helpers::IsValidLabel(statement)) {
        RecordError(Err::kIllegalLabel, "");
        return;
    }
    const Helpers::TextPos end = Helpers::FindKeywordEnd(statement, "ORG");
    if (end == Helpers::kNoPos || static_cast<size_t>(end) >= statement.size()) {
        RecordError(Err::kSyntax, "");
        return;
    }
    const bool hasLabel = end > 3;
    std::string operand = Helpers::Trimmed(std::string_view(statement).substr(end));
    const Evaluation evaluation = Evaluate(operand);
    const uint16_t address = evaluation.value;
    if (!evaluation.defined) {
        // The address of what follows must be known now: it stays where it was.
        RecordError(Err::kNeededInFirstPass, "");
    } else {
        locationCounter.Set(address);
    }
    if (hasLabel) {
        bool hasColon = false;
        LabelEntry entry;
        entry.name = Helpers::ExtractLabel(statement, hasColon);
        entry.kind = Kind::kOrg;
        entry.value = locationCounter.Address();
        entry.definingLine = DefiningLine();
        DefineLabel(std::move(entry));
    }
}

Result Z80Parser::HandleEnd() {
    if (InSkippedBlock()) {
        // Ends the pass (or the library, or the included file) without being the program's
        // END. Inside a library or an included file it must not mark the record either, or the
        // HEX walk would stop there.
        if (files.InSource()) {
            CurrentStatementRecord().isEnd = true;
        }
        return Result::kEndMet;
    }
    if (ReadingLibrary()) {
        // The END of a macro library only returns to the source file.
        LeaveLibrary();
        console << "\n===========: COMPLETED READING MACRO LIBRARY FILE :===========\n";
        return Result::kDone;
    }
    if (files.IncludeDepth() > 0) {
        // The END of an included file ends only that file (the first pass passes over the rest).
        return Result::kEndMet;
    }
    CurrentStatementRecord().isEnd = true;
    endSeen = true;
    return Result::kEndMet;
}

void Z80Parser::AssumeEnd() {
    // A line of its own after the last one, so that the listing shows where the program ended.
    RecordOtherLine(" END", {}, false);
    RecordStatement(" END", Kind::kEnd);
    RecordError(Err::kEndAssumed, "");
    CurrentStatementRecord().isEnd = true;
    endSeen = true;
}

// The operand becomes the listing's title: a quoted operand without its quotes, as written.
void Z80Parser::HandleTitle(std::string_view statement) {
    Helpers::TextPos end = Helpers::FindKeywordEnd(statement, ".TITLE");
    if (end == Helpers::kNoPos) {
        end = Helpers::FindKeywordEnd(statement, "TITLE");
    }
    if (end == Helpers::kNoPos) {
        title.clear();
        return;
    }
    std::string operand = Helpers::Trimmed(std::string_view(statement).substr(end));
    if (operand.size() >= 2 && operand.front() == '\'' && operand.back() == '\'') {
        operand = operand.substr(1, operand.size() - 2);
        Helpers::CollapseQuotes(operand);
    }
    title = std::move(operand);
}

void Z80Parser::HandleProcessor(std::string_view statement) {
    // The statement is upper case and holds one of the four words.
    Processor cpu = options.CurrentProcessor();
    if (statement.find(".8080") != std::string_view::npos) {
        cpu = Processor::k8080;
    } else if (statement.find(".8085") != std::string_view::npos) {
        cpu = Processor::k8085;
    } else if (statement.find(".Z180") != std::string_view::npos) {
        cpu = Processor::kZ180;
    } else if (Reads8080(cpu) || cpu == Processor::kZ180) {
        // .Z80 returns to the Z80; a Z80 chosen by --cpu (strict, Z80N, R800) stays.
        cpu = Processor::kZ80;
    }
    options.SetProcessor(cpu);
}

void Z80Parser::CheckProcessor(std::string_view mnemonic) {
    const Processor cpu = options.CurrentProcessor();
    if (cpu == Processor::kZ80 || !records.HasStatement()) {
        return;
    }
    const StatementRecord& record = records.CurrentStatement();
    if (record.errorCode != Err::kNone || record.bytes.size() == 0) {
        return;
    }
    const std::string detail =
        ProcessorProblem(mnemonic, record.bytes.data(), record.bytes.size(), cpu);
    if (!detail.empty()) {
        RecordError(Err::kNotOnProcessor, "", detail, mnemonic.data());
    }
}
