/*
 * Walks the syntax trees the special data holds and lets each registered pass swap child nodes,
 * counting the swaps. runOptimizationPasses takes the passes in list order, and each one covers
 * all function, inline function and callback bodies before the next starts, so a later pass sees
 * the trees an earlier one left. The counts add up from the recursive walk into one report line
 * per pass.
 */
#include "scripting/interpreter/OptimizationPass.h"

#include "scripting/interpreter/SyntaxTreeNodes.h"

namespace vezu
{

namespace
{

int optimizeChildren (OptimizationPass& pass, OptimizationPass::Statement* parent)
{
    int count = 0;

    for (int i = 0;; ++i)
    {
        auto* child = parent->getChildStatement (i);

        if (child == nullptr)
            break;

        if (auto replacement = pass.getOptimizedStatement (parent, child))
        {
            // Taken before the swap, because replacement may hold the old node afterwards.
            auto* newChild = replacement.get();

            // A single slot hands the old node back through replacement, a list deletes it.
            if (parent->replaceChildStatement (replacement, child))
            {
                // May delete the old node, so child has to move to the new one before the walk
                // goes on below it.
                replacement.reset();
                child = newChild;
                ++count;
            }
        }

        count += optimizeChildren (pass, child);
    }

    // Runs after the children's own walks, so changes are announced from the deepest parent
    // upwards.
    if (count > 0)
        parent->subtreeChanged();

    return count;
}

} // namespace

OptimizationPass::Result OptimizationPass::executePass (Statement* root)
{
    Result r{ getPassName(), 0 };

    // The root itself is never offered to the rule, since it has no parent here to swap it in.
    if (root != nullptr)
        r.numReplaced = optimizeChildren (*this, root);

    return r;
}

using RootObject = VezuJavascriptEngine::RootObject;

int RootObject::VezuSpecialData::runOptimizationPass (OptimizationPass& pass)
{
    int count = 0;

    auto runOnFunction = [&] (const juce::var& v)
    {
        if (auto* f = FunctionObject::fromVar (v))
            count += pass.executePass (f->body.get()).numReplaced;
        else if (auto* inlineFunction = dynamic_cast<InlineFunction::Object*> (v.getObject()))
            count += pass.executePass (inlineFunction->body.get()).numReplaced;
    };

    auto runOnNamespace = [&] (JavascriptNamespace& ns)
    {
        for (auto* f : ns.inlineFunctions)
            count += pass.executePass (f->body.get()).numReplaced;

        for (const auto& c : ns.constObjects)
            runOnFunction (c.value);
    };

    runOnNamespace (*this);

    // Root properties that are neither kind of function are passed over by the lambda.
    if (root != nullptr)
        for (const auto& p : root->getProperties())
            runOnFunction (p.value);

    for (auto* ns : namespaces)
        runOnNamespace (*ns);

    for (auto* c : callbacks)
        count += pass.executePass (c->getBody()).numReplaced;

    return count;
}

juce::String RootObject::VezuSpecialData::runOptimizationPasses()
{
    if (optimizationPasses.isEmpty())
        return {};

    const auto start = juce::Time::getMillisecondCounter();
    juce::String report;

    for (auto* pass : optimizationPasses)
    {
        const auto count = runOptimizationPass (*pass);

        if (pass->getPassName().isNotEmpty() && count > 0)
            report << pass->getPassName() << ": " << count << "\n";
    }

    if (report.isNotEmpty())
        report << "Optimization Duration: " << (int) (juce::Time::getMillisecondCounter() - start) << "ms";

    return report;
}

} // namespace vezu
