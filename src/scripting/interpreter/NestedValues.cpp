/*
 * Compares, releases and replaces script values that may be nested deeply, using vectors on the
 * heap in place of recursion, so that depth does not use up the call stack. The comparison walks
 * pairs of arrays and also ends on arrays that contain themselves. The replacing functions hand an
 * old container to the release loop once the new value is stored, and setting a named value goes
 * through them when the name exists.
 */
#include "scripting/interpreter/NestedValues.h"

#include "scripting/interpreter/ScriptNumber.h"

#include <typeinfo>
#include <unordered_set>
#include <utility>
#include <vector>

namespace vezu::NestedValues
{

namespace
{
using Array = juce::Array<juce::var>;

// The order of the pair counts: the factor 31 usually gives (x, y) and (y, x) different hashes.
struct PairHash
{
    size_t operator() (const std::pair<const Array*, const Array*>& p) const noexcept
    {
        return std::hash<const void*>() (p.first) * 31u + std::hash<const void*>() (p.second);
    }
};

// The exact type is compared, so an object of a derived class gives null and its members are left
// to its own destructor.
juce::DynamicObject* plainObjectOf (const juce::var& v)
{
    auto* o = VarBytes::get().objectOf (v);
    return o != nullptr && typeid (*o) == typeid (juce::DynamicObject) ? static_cast<juce::DynamicObject*> (o)
                                                                       : nullptr;
}

// Whether any element or member is a container only it holds: else the framework's release
// of v goes one level deep.
bool holdsSoleContainers (const juce::var& v)
{
    if (auto* a = v.getArray())
    {
        for (const auto& e : *a)
            if (isSoleContainer (e))
                return true;
    }
    else if (auto* o = plainObjectOf (v))
    {
        for (const auto& nv : o->getProperties())
            if (isSoleContainer (nv.value))
                return true;
    }

    return false;
}
} // namespace

bool equal (const juce::var& a, const juce::var& b)
{
    if (!a.isArray() || !b.isArray())
        return a.equals (b);

    // One pair of arrays being compared; next is the index of the elements to look at when the
    // walk returns to it.
    struct Frame
    {
        const Array* x;
        const Array* y;
        int next;
    };

    std::vector<Frame> frames;
    std::unordered_set<std::pair<const Array*, const Array*>, PairHash> open;

    auto enter = [&] (const Array* x, const Array* y)
    {
        frames.push_back ({ x, y, 0 });
        open.insert ({ x, y });
    };

    const auto* x = a.getArray();
    const auto* y = b.getArray();

    if (x == y)
        return true;

    if (x->size() != y->size())
        return false;

    enter (x, y);

    while (!frames.empty())
    {
        auto& f = frames.back();

        if (f.next == f.x->size())
        {
            // Only pairs still being walked stay in the set, so a pair met again later is compared
            // anew.
            open.erase ({ f.x, f.y });
            frames.pop_back();
            continue;
        }

        const auto& ea = f.x->getReference (f.next);
        const auto& eb = f.y->getReference (f.next);
        // Stepped before enter(), whose push_back may move the frames and leave f dangling.
        ++f.next;

        if (ea.isArray() && eb.isArray())
        {
            const auto* cx = ea.getArray();
            const auto* cy = eb.getArray();

            // A pair already open counts as equal here: with a = [a] and b = [b], the elements
            // lead back to (a, b), and the walk ends with true.
            if (cx == cy || open.count ({ cx, cy }) != 0)
                continue;

            if (cx->size() != cy->size())
                return false;

            enter (cx, cy);
        }
        else if (!ea.equals (eb))
        {
            return false;
        }
    }

    return true;
}

void release (juce::var& v)
{
    if (!isSoleContainer (v) || !holdsSoleContainers (v))
    {
        v = juce::var();
        return;
    }

    // For [[1], [2]] with inner arrays held nowhere else, the outer array goes first, its elements
    // already void, then [2], then [1].
    std::vector<juce::var> pending;
    pending.push_back (std::move (v));
    v = juce::var();

    while (!pending.empty())
    {
        auto item = std::move (pending.back());
        pending.pop_back();

        // Only item holds its children: those only they hold move out before item goes.
        if (auto* a = item.getArray())
        {
            for (auto& e : *a)
                if (isSoleContainer (e))
                    pending.push_back (std::move (e));
        }
        else if (auto* o = plainObjectOf (item))
        {
            auto& members = o->getProperties();

            for (int i = 0; i < members.size(); ++i)
                if (auto* m = members.getVarPointerAt (i); isSoleContainer (*m))
                    pending.push_back (std::move (*m));
        }
    }
}

void replace (juce::var& target, const juce::var& newValue)
{
    if (!isSoleContainer (target))
    {
        target = newValue;
        return;
    }

    // The old container stays alive in old while newValue is read, since newValue may be one of
    // its own elements.
    auto old = std::move (target);
    target = newValue;
    release (old);
}

void replace (juce::var& target, juce::var&& newValue)
{
    if (!isSoleContainer (target))
    {
        target = std::move (newValue);
        return;
    }

    auto old = std::move (target);
    target = std::move (newValue);
    release (old);
}

void setValue (juce::NamedValueSet& set, const juce::Identifier& name, const juce::var& newValue)
{
    // An existing name keeps its position in the set, and its old value goes through replace().
    if (auto* v = set.getVarPointer (name))
        replace (*v, newValue);
    else
        set.set (name, newValue);
}

} // namespace vezu::NestedValues
