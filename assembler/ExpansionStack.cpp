// The stack of running macro calls and repeat blocks, and the local label and suffix numbering.
#include "assembler/ExpansionStack.h"

#include "assembler/Codes.h"

#include <cstdio>

namespace {

std::string_view BlockName(ContextKind kind) {
    switch (kind) {
    case ContextKind::kRept:
        return "REPT";
    case ContextKind::kIrpc:
        return "IRPC";
    case ContextKind::kIrp:
        return "IRP";
    case ContextKind::kMacroCall:
        break;
    }
    return {};
}

// Where the body line a context is expanding was written; null when that is not known (a call
// that has not begun its body).
const SourceSite* BodySiteOf(const ExpansionContext& context) {
    const std::vector<SourceSite>& sites =
        context.kind == ContextKind::kMacroCall ? context.call.bodySites : context.block.bodySites;
    return context.line < sites.size() ? &sites[context.line] : nullptr;
}

} // namespace

bool StopsExpansion(Result result) {
    return result == Result::kEndMet || IsFatal(result);
}

ExpansionContext& ExpansionStack::PushContext(ContextKind kind, SourceSite site) {
    if (depth_ == contexts_.size()) {
        contexts_.push_back(std::make_unique<ExpansionContext>());
    }
    ExpansionContext& context = *contexts_[depth_];
    ++depth_;
    context.kind = kind;
    context.site = site;
    context.repetition = 0;
    context.line = 0;
    context.outerCall = innermostCall_;
    return context;
}

ExpansionContext& ExpansionStack::PushCall(const CMacro& macro, SourceSite site) {
    ExpansionContext& context = PushContext(ContextKind::kMacroCall, site);
    context.call.Clear();
    context.macro = &macro;
    innermostCall_ = &context;
    return context;
}

ExpansionContext& ExpansionStack::PushBlock(RepeatBlock&& block) {
    const SourceSite site = block.site;
    ExpansionContext& context = PushContext(block.kind, site);
    context.block = std::move(block);
    context.macro = nullptr;
    ++blocks_;
    return context;
}

void ExpansionStack::Pop() {
    if (depth_ == 0) {
        return;
    }
    ExpansionContext& context = *contexts_[--depth_];
    if (context.kind == ContextKind::kMacroCall) {
        innermostCall_ = context.outerCall;
        callEnded_ = false;
    } else {
        --blocks_;
    }
}

std::vector<ExpansionLevel> ExpansionStack::Chain() const {
    std::vector<ExpansionLevel> chain;
    chain.reserve(depth_);
    for (size_t i = 0; i < depth_; ++i) {
        const ExpansionContext& context = *contexts_[i];
        ExpansionLevel& level = chain.emplace_back();
        level.kind = context.kind;
        level.site = context.site;
        if (context.kind == ContextKind::kMacroCall && context.macro != nullptr) {
            level.name = context.macro->name;
            level.definition = context.macro->definition;
        } else {
            level.name = BlockName(context.kind);
            level.definition = context.site;
        }
        // The body line being expanded; the definition itself when its place is not known.
        const SourceSite* body = BodySiteOf(context);
        level.body = body != nullptr ? *body : level.definition;
    }
    return chain;
}

SourceSite ExpansionStack::BodySite(SourceSite outside) const {
    if (depth_ == 0) {
        return outside;
    }
    const SourceSite* body = BodySiteOf(*contexts_[depth_ - 1]);
    return body != nullptr ? *body : outside;
}

std::string ExpansionStack::NextLocalLabel() {
    char text[16];
    std::snprintf(text, sizeof text, "??%04llu",
                  static_cast<unsigned long long>(localLabelCounter_));
    ++localLabelCounter_;
    return text;
}

void ExpansionStack::SkipLocalLabels(size_t count) {
    localLabelCounter_ += count;
}

std::string ExpansionStack::NextSuffixed(const std::string& label) {
    std::string suffixed = label + "_" + std::to_string(labelSuffixCounter_);
    ++labelSuffixCounter_;
    return suffixed;
}
