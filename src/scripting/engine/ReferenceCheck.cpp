/*
 * Walks script values depth first to find chains of references that return to their start. One
 * walk guards the writing of values: it keeps the current path and gives a reason for refusal. The
 * other covers a whole engine: collectRoot prepares the namespaces, then the root, its special
 * data and each namespace pass their values to checkValue, which records links through
 * recordReference in one shared state. A false result ends the run at every level, whether it came
 * from a cycle, too much depth or a stop request, so cycleText and overflow have to be read to
 * tell them apart.
 */
#include "scripting/engine/ReferenceCheck.h"
#include "scripting/interpreter/SyntaxTreeNodes.h"

namespace vezu
{

using RootObject = VezuJavascriptEngine::RootObject;

bool ReferenceCheckState::isSameValue (const juce::var& a, const juce::var& b)
{
    // Arrays are compared by address, because var's == compares their elements: two separate
    // arrays with equal content would pass for one, and cyclic arrays could recurse without end.
    if (a.isArray() && b.isArray())
        return a.getArray() == b.getArray();

    return a == b;
}

namespace
{
struct WrittenValueWalk
{
    // Where each object on the current path was reached from; names are only spelled out for
    // the message.
    struct Step
    {
        const void* identity;
        juce::Identifier property;
        int index;
    };

    juce::String rootName;
    std::vector<Step> path;
    int visits = 0;
    juce::String reason;

    // Null for plain values such as numbers and strings, which walk takes as leaves.
    static const void* identityOf (const juce::var& v)
    {
        if (auto* a = v.getArray())
            return a;
        return v.getDynamicObject();
    }

    // Spells the chain of the first numSteps steps; step 0 is the root and goes by rootName. One
    // step more than the path holds adds the given property or index. With a and a.list on the
    // path and a found again at index 2, three steps give "a.list[2]" and one step gives "a".
    juce::String nameOf (size_t numSteps, const juce::Identifier& property, int index) const
    {
        auto name = rootName;
        const auto append = [&name] (const juce::Identifier& p, int i)
        { name << (p.isValid() ? "." + p.toString() : "[" + juce::String (i) + "]"); };

        for (size_t i = 1; i < std::min (numSteps, path.size()); ++i)
            append (path[i].property, path[i].index);
        if (numSteps == path.size() + 1)
            append (property, index);
        return name;
    }

    // Gives false once reason is set, and the callers up the recursion then stop as well.
    bool walk (const juce::var& value, const juce::Identifier& property, int index)
    {
        const auto* id = identityOf (value);
        if (id == nullptr)
            return true;

        // Counts objects and arrays, not plain values. An object shared by two parents counts
        // twice, as its path entry is gone by the second visit.
        if (++visits > ReferenceCheckState::maxWrittenValues)
        {
            reason = "more than " + juce::String (ReferenceCheckState::maxWrittenValues) + " values to write";
            return false;
        }

        // Only the current path is searched: an object met again on another branch is shared, not
        // cyclic.
        const auto it = std::find_if (path.begin(), path.end(), [id] (const Step& s) { return s.identity == id; });
        if (it != path.end())
        {
            reason = "Reference: " + nameOf (path.size() + 1, property, index) + " -> " +
                     nameOf ((size_t) (it - path.begin()) + 1, {}, 0);
            return false;
        }

        // This comes after the search, so a chain that closes within the limit is reported as a
        // reference and not as depth.
        if ((int) path.size() >= ReferenceCheckState::maxDepth)
        {
            reason = "nested deeper than " + juce::String (ReferenceCheckState::maxDepth) + " levels";
            return false;
        }

        path.push_back ({ id, property, index });

        bool ok = true;
        if (auto* a = value.getArray())
        {
            for (int i = 0; ok && i < a->size(); ++i)
                ok = walk (a->getReference (i), {}, i);
        }
        else if (auto* o = value.getDynamicObject())
        {
            for (const auto& p : o->getProperties())
                if (!(ok = walk (p.value, p.name, 0)))
                    break;
        }

        // Popped on failure too; reason is already finished text by then.
        path.pop_back();
        return ok;
    }
};
} // namespace

juce::String ReferenceCheckState::findUnwritableReference (const juce::var& value, const juce::String& name)
{
    WrittenValueWalk walk;
    walk.rootName = name;
    walk.walk (value, {}, 0);
    return walk.reason;
}

bool ReferenceLink::operator== (const ReferenceLink& other) const
{
    return ReferenceCheckState::isSameValue (parent, other.parent) &&
           ReferenceCheckState::isSameValue (child, other.child);
}

// Decides whether a value can lead anywhere: [1, 2] cannot, while [[]] can, although its inner
// array is then skipped.
bool ReferenceCheckState::needsReferenceCheck (const juce::var& value)
{
    auto isObjectOrArray = [] (const juce::var& v) { return v.isObject() || v.isArray(); };

    if (!isObjectOrArray (value))
        return false;

    // Such an object reports references through its own collectReferences, so its properties alone
    // do not settle the question.
    if (dynamic_cast<VezuJavascriptEngine::CyclicReferenceCheckBase*> (value.getObject()) != nullptr)
        return true;

    if (auto* o = value.getDynamicObject())
    {
        for (const auto& p : o->getProperties())
            if (isObjectOrArray (p.value))
                return true;

        return false;
    }

    if (auto* a = value.getArray())
        for (const auto& element : *a)
            if (isObjectOrArray (element))
                return true;

    return false;
}

// depth is lowered only on success. A state that has given false is therefore spent, and another
// run needs a fresh one.
bool ReferenceCheckState::checkValue (const juce::var& value, const juce::Identifier& id)
{
    ++numChecked;

    if (++depth > maxDepth)
    {
        overflow = true;
        return false;
    }

    if (auto* checked = dynamic_cast<VezuJavascriptEngine::CyclicReferenceCheckBase*> (value.getObject()))
        if (!checked->collectReferences (*this, id))
            return false;

    if (auto* o = value.getDynamicObject())
    {
        // A copy, so the loop keeps its own list of properties while the recursion runs.
        const auto properties = o->getProperties();

        for (const auto& p : properties)
        {
            if (!needsReferenceCheck (p.value))
                continue;

            const juce::Identifier childId (id.toString() + "." + p.name.toString());
            linkCounter = 0;

            // The link is recorded before the descent, because links found deeper are joined to
            // it.
            if (!recordReference (value, id, p.value, childId) || !checkValue (p.value, childId))
                return false;
        }
    }
    else if (auto* a = value.getArray())
    {
        const auto elements = *a;

        for (int i = 0; i < elements.size(); ++i)
        {
            if (!needsReferenceCheck (elements[i]))
                continue;

            const juce::Identifier childId (id.toString() + "[" + juce::String (i) + "]");
            linkCounter = 0;

            if (!recordReference (value, id, elements[i], childId) || !checkValue (elements[i], childId))
                return false;
        }
    }

    --depth;
    return true;
}

// Keeps links closed under chaining: each known link that ends at parent also yields one from its
// start to child. For a.b, b.c and c.a the links are a to b, then a to c and b to c; adding c to a
// joins a to c into a to a, reported as "Reference: a -> a.b.c.a". An object holding itself is
// found on the second visit, once its own first link is stored.
bool ReferenceCheckState::recordReference (const juce::var& parent, const juce::Identifier& parentId,
                                           const juce::var& child, const juce::Identifier& childId)
{
    ++linkCounter;
    // Links added by this loop are not walked again: the loop sees the links it started with.
    const auto numLinks = links.size();

    for (int i = 0; i < numLinks; ++i)
    {
        const auto l = links.getReference (i);

        if (!isSameValue (l.child, parent))
            continue;

        const ReferenceLink derived{ l.parent, child, l.parentId, childId.toString() };

        if (!derived.isEmpty() && isSameValue (derived.child, derived.parent))
        {
            // The links hold counted references to script objects, which are let go as soon as the
            // answer is known.
            links.clear();
            cycleText = derived.getDescription();
            return false;
        }

        links.addIfNotAlreadyThere (derived);
    }

    links.addIfNotAlreadyThere ({ parent, child, parentId.toString(), childId.toString() });
    --linkCounter;
    return true;
}

//==============================================================================
namespace
{
void prepareCheckedValue (const juce::var& v)
{
    if (auto* checked = dynamic_cast<VezuJavascriptEngine::CyclicReferenceCheckBase*> (v.getObject()))
        checked->prepareReferenceCheck();
}
} // namespace

void RootObject::JavascriptNamespace::prepareReferenceCheck()
{
    for (int i = 0; i < registers.getNumUsedRegisters(); ++i)
        prepareCheckedValue (registers.values[(size_t) i]);

    for (const auto& c : constObjects)
        prepareCheckedValue (c.value);

    for (auto* f : inlineFunctions)
        prepareCheckedValue (juce::var (f));
}

// Constants go first, then registers, then inline functions. The functions are asked directly, so
// they do not add to numChecked or depth, and their ids carry no namespace prefix.
bool RootObject::JavascriptNamespace::collectReferences (ReferenceCheckState& state, const juce::Identifier& checkId)
{
    state.showStatus ("Checking namespace " + checkId.toString());
    const auto prefix = checkId.toString() + ".";

    for (const auto& c : constObjects)
        if (!state.checkValue (c.value, prefix + c.name.toString()) || state.shouldStop())
            return false;

    for (int i = 0; i < registers.getNumUsedRegisters(); ++i)
        if (!state.checkValue (registers.values[(size_t) i], prefix + registers.names[(size_t) i].toString()) ||
            state.shouldStop())
            return false;

    for (auto* f : inlineFunctions)
        if (auto* checked = dynamic_cast<VezuJavascriptEngine::CyclicReferenceCheckBase*> (f))
            if (!checked->collectReferences (state, f->name) || state.shouldStop())
                return false;

    return true;
}

void RootObject::VezuSpecialData::prepareReferenceCheck()
{
    // The qualified call runs the base version for the root namespace's own values; an unqualified
    // one would call this method again.
    JavascriptNamespace::prepareReferenceCheck();

    for (auto* ns : namespaces)
        ns->prepareReferenceCheck();
}

bool RootObject::VezuSpecialData::collectReferences (ReferenceCheckState& state, const juce::Identifier& checkId)
{
    state.showStatus ("Checking root namespace");

    if (!JavascriptNamespace::collectReferences (state, checkId) || state.shouldStop())
        return false;

    for (int i = 0; i < namespaces.size(); ++i)
    {
        // Progress is set before each namespace: with four of them it goes 0, 0.25, 0.5, 0.75.
        state.setProgress ((double) i / (double) namespaces.size());
        auto ns = namespaces[i];

        if (!ns->collectReferences (state, ns->id) || state.shouldStop())
            return false;
    }

    return true;
}

// The id is ignored, since global variables go by their bare names. Links stay in the state from
// here into the namespaces, so a cycle that crosses them is found too.
bool RootObject::collectReferences (ReferenceCheckState& state, const juce::Identifier&)
{
    state.showStatus ("Checking root variables");
    const auto properties = getProperties();

    for (const auto& p : properties)
        if (!state.checkValue (p.value, p.name) || state.shouldStop())
            return false;

    return getSpecialData().collectReferences (state, "rootNamespace");
}

bool CyclicReferenceCheck::collectRoot (RootObject& root, ReferenceCheckState& state)
{
    // The root's own preparation does nothing: the special data prepares the namespaces.
    root.getSpecialData().prepareReferenceCheck();
    return root.collectReferences (state, {});
}

} // namespace vezu
