/*
 * Gives script arrays their methods, which fall into two groups. The plain ones are registered in
 * the constructor and work directly on the array they are called on. Those that take a script
 * function also need a ScriptFunctionCaller to run it, so they are found by name through
 * getFunctionTakingMethod; except for sort, they share the loop in visit. Script code may change
 * the array while such a method runs, so visit rechecks the size at each step and sorting works on
 * a copy. Called on something that is not an array, the methods return a plain fallback value.
 */
#include "scripting/builtins/ArrayClass.h"
#include "scripting/builtins/BoundedMergeSort.h"
#include "scripting/interpreter/Scope.h"
#include "scripting/interpreter/ScriptNumber.h"
#include "scripting/interpreter/TextLimit.h"

namespace vezu::builtins
{

namespace
{
using Args = juce::var::NativeFunctionArgs;

// An argument that was not passed reads as void, so the methods can ask for optional arguments
// without checking the count first.
juce::var arg (const Args& a, int index)
{
    return juce::isPositiveAndBelow (index, a.numArguments) ? a.arguments[index] : juce::var();
}

juce::Array<juce::var>* thisArray (const Args& a)
{
    return asArray (a.thisObject); // without the framework's cast on every call
}

/** Replaces the list's elements with the sorted values, keeping the list itself. */
void assign (juce::Array<juce::var>& list, std::vector<juce::var>& sorted)
{
    // The comparison may have changed the list's size; the sorted copy wins.
    list.clearQuick();

    for (auto& v : sorted)
        list.add (std::move (v));
}

// Selects what visit does with each result of the function. find, findIndex and some stop at the
// first true result, every stops at the first false one, and map, filter and forEach go through
// the whole array.
enum class Step
{
    find,
    findIndex,
    some,
    map,
    filter,
    forEach,
    every
};

// Void and undefined elements are skipped without a call and leave no gap: mapping [1, undefined,
// 3] with a doubling function gives [2, 6]. The index passed to the function is still the position
// in the original array, here 0 and 2.
juce::var visit (const Args& a, ScriptFunctionCaller& caller, Step step)
{
    auto* list = thisArray (a);

    if (list == nullptr)
        return {};

    const auto f = arg (a, 0);
    const auto isNative = f.isMethod();
    const auto numParameters = isNative ? 1 : caller.getNumParameters (f);

    // A negative parameter count marks a value that can't be called. The test comes before the
    // loop, so the error is thrown for an empty array too.
    if (numParameters < 0)
        throw juce::String ("not a function");

    const auto thisForFunction = arg (a, 1);
    juce::DynamicObject::Ptr scopeObject (new juce::DynamicObject());
    scopeObject->setProperty ("this", thisForFunction);

    // The slots hold the element, its index and the array itself. The first two are refilled for
    // each call, while the third stays.
    juce::var slots[3] = { {}, {}, a.thisObject };
    // There are three slots: passing a function's own parameter count when it declares more
    // would read past them, so its further parameters read void.
    const auto numPassed = juce::jlimit (0, 3, numParameters);
    // The count is fixed before the first call, so elements that the function appends are not
    // visited, and a function that keeps appending can't make the loop endless.
    const auto count = list->size();
    // Stays void if no element is visited, so map, filter, some and every on an empty array give
    // void. It also stays void when find or findIndex has no match.
    juce::var result;

    for (int i = 0; i < count; ++i)
    {
        // The element is copied, since the function may shrink or reallocate the array while the
        // value is still needed for find and filter. Positions that have vanished read as void and
        // are skipped.
        const auto element = i < list->size() ? list->getReference (i) : juce::var();

        if (element.isVoid() || element.isUndefined())
            continue;

        slots[0] = element;
        slots[1] = i;

        const auto r = isNative ? f.getNativeFunction() (Args (thisForFunction, slots, numPassed))
                                : caller.call (f, *scopeObject, thisForFunction, slots, numPassed);
        const auto passed = (bool) r;

        switch (step)
        {
        case Step::find:
            if (passed)
                return element;
            break;
        case Step::findIndex:
            if (passed)
                return i;
            break;
        case Step::some:
            // Records the answer for the case that no later element passes; every does the same
            // with true.
            result = false;
            if (passed)
                return true;
            break;
        case Step::every:
            result = true;
            if (!passed)
                return false;
            break;
        case Step::map:
            if (!result.isArray())
                result = juce::Array<juce::var>();
            result.append (r);
            break;
        case Step::filter:
            // The array is made before the test, so a filter that rejects every visited element
            // gives an empty array, not void.
            if (!result.isArray())
                result = juce::Array<juce::var>();
            if (passed)
                result.append (element);
            break;
        case Step::forEach:
            break;
        }
    }

    return result;
}

namespace methods
{
juce::var contains (const Args& a)
{
    if (auto* list = thisArray (a))
    {
        // equals converts between types, so 1 matches 1.0 and also the text "1". remove,
        // pushIfNotAlreadyThere and the loose form of indexOf compare in the same way.
        const auto value = arg (a, 0);

        for (const auto& element : *list)
            if (value.equals (element))
                return true;
    }

    return false;
}

juce::var remove (const Args& a)
{
    if (auto* list = thisArray (a))
    {
        const auto value = arg (a, 0);
        // Removes every matching element, not just the first.
        list->removeIf ([&value] (const juce::var& element) { return value.equals (element); });
    }

    return {};
}

juce::var removeElement (const Args& a)
{
    if (auto* list = thisArray (a))
    {
        const auto index = ScriptNumber::intOf (arg (a, 0));

        if (juce::isPositiveAndBelow (index, list->size()))
            list->remove (index);
    }

    return {};
}

juce::var join (const Args& a)
{
    auto* list = thisArray (a);

    if (list == nullptr)
        return juce::String();

    juce::StringArray texts;
    const auto separator = arg (a, 0).toString();
    const auto separatorBytes = separator.getNumBytesAsUTF8();
    size_t bytes = 0;

    for (const auto& element : *list)
    {
        texts.add (element.toString());
        // The running total is checked for each element, before the joined text is built. It
        // counts a separator after the last element too: "a" and "b" with a separator of two bytes
        // count as 6, while the joined text has 4.
        bytes += texts.strings.getLast().getNumBytesAsUTF8() + separatorBytes;
        textlimit::check (bytes);
    }

    return texts.joinIntoString (separator);
}

juce::var push (const Args& a)
{
    auto* list = thisArray (a);

    if (list == nullptr)
        return {};

    ArrayClass::reserveForPush (*list, a.numArguments);

    for (int i = 0; i < a.numArguments; ++i)
        list->add (a.arguments[i]);

    return list->size();
}

// Each value is compared with the array as it stands by then, including values added by this same
// call: adding 4, 4 to [1] gives [1, 4] and returns 2.
juce::var pushIfNotAlreadyThere (const Args& a)
{
    auto* list = thisArray (a);

    if (list == nullptr)
        return {};

    for (int i = 0; i < a.numArguments; ++i)
    {
        const auto& value = a.arguments[i];
        const auto present =
            std::any_of (list->begin(), list->end(), [&value] (const juce::var& e) { return value.equals (e); });

        if (!present)
            list->add (value);
    }

    return list->size();
}

juce::var pop (const Args& a)
{
    auto* list = thisArray (a);

    if (list == nullptr || list->isEmpty())
        return {};

    // The value is copied before it is removed, as removal destroys the element in the array.
    // shift does the same at the front, where the remaining elements also move down by one.
    auto last = list->getLast();
    list->removeLast();
    list->minimiseStorageOverheads();
    return last;
}

juce::var shift (const Args& a)
{
    auto* list = thisArray (a);

    if (list == nullptr || list->isEmpty())
        return {};

    auto first = list->getFirst();
    list->remove (0);
    list->minimiseStorageOverheads();
    return first;
}

juce::var sortNatural (const Args& a)
{
    if (auto* list = thisArray (a))
    {
        // Compares the texts of the elements without regard to case and with digits read as
        // numbers, so "item2" comes before "item10".
        std::vector<juce::var> values (list->begin(), list->end());
        boundedMergeSort (values, [] (const juce::var& x, const juce::var& y)
                          { return x.toString().compareNatural (y.toString(), false) < 0; });
        assign (*list, values);
    }

    return a.thisObject;
}

juce::var insert (const Args& a)
{
    if (auto* list = thisArray (a))
    {
        auto index = ScriptNumber::intOf (arg (a, 0));

        for (int i = 1; i < a.numArguments; ++i)
        {
            // Array::insert appends for an index below 0 or past the end.
            list->insert (index, a.arguments[i]);
            // Moving the index on keeps the arguments in their order: inserting 8, 9 at index 1 of
            // [1, 2] gives [1, 8, 9, 2].
            ++index;
        }
    }

    return {};
}

// Extends the array in place and returns void, so there is no new array to pick up. Arguments that
// are not arrays are skipped.
juce::var concat (const Args& a)
{
    if (auto* list = thisArray (a))
    {
        for (int i = 0; i < a.numArguments; ++i)
        {
            if (auto* other = a.arguments[i].getArray())
            {
                // A copy first: the argument may share this very list, which appending moves.
                const auto elements = *other;
                list->addArray (elements);
            }
        }
    }

    return {};
}

juce::var indexOf (const Args& a)
{
    auto* list = thisArray (a);

    if (list == nullptr)
        return -1;

    const auto value = arg (a, 0);
    const auto start = a.numArguments >= 2 ? juce::jmax (0, ScriptNumber::intOf (a.arguments[1])) : 0;
    // A third argument other than 0 also demands the same type. In [1, "1"] the text "1" is found
    // at 0 by the loose comparison and at 1 by the strict one.
    const auto strict = ScriptNumber::intOf (arg (a, 2)) != 0;

    for (int i = start; i < list->size(); ++i)
    {
        const auto& element = list->getReference (i);

        if (strict ? (element.hasSameTypeAs (value) && element.equals (value)) : element.equals (value))
            return i;
    }

    return -1;
}

juce::var isArray (const Args& a)
{
    return arg (a, 0).isArray();
}

juce::var reverse (const Args& a)
{
    if (auto* list = thisArray (a))
    {
        juce::Array<juce::var> reversed;
        reversed.ensureStorageAllocated (list->size());

        for (int i = list->size(); --i >= 0;)
            reversed.add (list->getReference (i));

        // The contents are swapped into the existing list, so other holders of the same array see
        // the reversed order.
        list->swapWith (reversed);
    }

    return {};
}

juce::var reserve (const Args& a)
{
    // Only a hint: a count that scripts could not fill anyway is not worth an allocation
    // that may fail.
    constexpr int largestReservation = 1 << 24;

    // Only the storage grows; the length stays the same, and a count of zero or less changes
    // nothing.
    if (auto* list = thisArray (a))
        if (const auto count = ScriptNumber::intOf (arg (a, 0)); count <= largestReservation)
            list->ensureStorageAllocated (count);

    return {};
}

juce::var clear (const Args& a)
{
    if (auto* list = thisArray (a))
        list->clearQuick();

    return {};
}

} // namespace methods

// Undefined counts as a number and converts to 0, so the default sort places it among the zeros.
// Void does not count.
bool isNumeric (const juce::var& v)
{
    return v.isBool() || v.isInt() || v.isInt64() || v.isDouble() || v.isUndefined();
}
} // namespace

ArrayClass::ArrayClass()
{
    setMethod ("contains", methods::contains);
    setMethod ("remove", methods::remove);
    setMethod ("removeElement", methods::removeElement);
    setMethod ("join", methods::join);
    setMethod ("push", PushMethod{});
    setMethod ("pushIfNotAlreadyThere", methods::pushIfNotAlreadyThere);
    setMethod ("pop", methods::pop);
    setMethod ("shift", methods::shift);
    setMethod ("sortNatural", methods::sortNatural);
    setMethod ("insert", methods::insert);
    setMethod ("concat", methods::concat);
    setMethod ("indexOf", methods::indexOf);
    setMethod ("isArray", methods::isArray);
    setMethod ("reverse", methods::reverse);
    setMethod ("reserve", methods::reserve);
    setMethod ("clear", methods::clear);
}

juce::var ArrayClass::PushMethod::operator() (const Args& a) const
{
    return methods::push (a);
}

juce::Identifier ArrayClass::getClassName()
{
    static const juce::Identifier name ("Array");
    return name;
}

// This wrapper and those below it fix the Step, which gives each method the common signature that
// the table in getFunctionTakingMethod needs.
juce::var ArrayClass::find (const Args& a, ScriptFunctionCaller& c)
{
    return visit (a, c, Step::find);
}
juce::var ArrayClass::findIndex (const Args& a, ScriptFunctionCaller& c)
{
    return visit (a, c, Step::findIndex);
}
juce::var ArrayClass::some (const Args& a, ScriptFunctionCaller& c)
{
    return visit (a, c, Step::some);
}
juce::var ArrayClass::map (const Args& a, ScriptFunctionCaller& c)
{
    return visit (a, c, Step::map);
}
juce::var ArrayClass::filter (const Args& a, ScriptFunctionCaller& c)
{
    return visit (a, c, Step::filter);
}
juce::var ArrayClass::forEach (const Args& a, ScriptFunctionCaller& c)
{
    return visit (a, c, Step::forEach);
}
juce::var ArrayClass::every (const Args& a, ScriptFunctionCaller& c)
{
    return visit (a, c, Step::every);
}

// The order of the default sort: 1, -1 or 0, as for a usual comparison. Two numbers go through int
// if neither is a double, otherwise through double, so 2 and 2.5 compare correctly.
int ArraySortHelpers::compareElements (const juce::var& a, const juce::var& b)
{
    if (isNumeric (a) && isNumeric (b))
    {
        if (!a.isDouble() && !b.isDouble())
        {
            const auto x = (int) a, y = (int) b;
            return x > y ? 1 : (x < y ? -1 : 0);
        }

        const auto x = (double) a, y = (double) b;

        if (x == y)
            return 0;

        return x > y ? 1 : -1;
    }

    const auto isNothing = [] (const juce::var& v) { return v.isVoid() || v.isUndefined(); };

    if (isNothing (a) && isNothing (b))
        return 0;

    if (a.isArray() || a.isObject())
        throw juce::String ("Can't compare arrays or objects");

    // Remaining pairs, two texts for example, count as equal. The default sort therefore does not
    // put texts in order; sortNatural does.
    return 0;
}

juce::var ArrayClass::sort (const Args& a, ScriptFunctionCaller& caller)
{
    auto* list = thisArray (a);

    if (list == nullptr)
        return a.thisObject;

    const auto f = arg (a, 0);
    std::vector<juce::var> values (list->begin(), list->end());

    // Without a function, or with a plain value in its place, the default order applies. An object
    // that can't be called takes this branch as well, but then no element ever counts as smaller.
    if (f.isObject() || f.isArray())
    {
        const auto callable = caller.getNumParameters (f) >= 0;
        juce::DynamicObject::Ptr scopeObject (new juce::DynamicObject());

        boundedMergeSort (values,
                          [&] (const juce::var& x, const juce::var& y)
                          {
                              if (!callable)
                                  return false;

                              // The function gets copies of both values. A result below 0 puts x
                              // first: for 3 and 5, a function returning their difference gives
                              // -2, so 3 comes first. A returned true is not below 0 and so counts
                              // as not smaller, as do arrays and objects.
                              const juce::var pair[2] = { x, y };
                              const auto r = caller.call (f, *scopeObject, {}, pair, 2);
                              return r.isVoid() || r.isBool() || r.isInt() || r.isInt64() || r.isDouble() ||
                                             r.isString()
                                         ? r < juce::var (0)
                                         : false;
                          });
    }
    else if (values.size() >= 2)
    {
        boundedMergeSort (values, [] (const juce::var& x, const juce::var& y)
                          { return ArraySortHelpers::compareElements (x, y) < 0; });
    }

    // Reached only if no comparison threw, so an error in the middle of a sort does not write a
    // half sorted copy back.
    assign (*list, values);
    return a.thisObject;
}

// Returns null for any name outside these eight, which tells the caller that the method takes no
// script function.
ArrayClass::FunctionTakingMethod ArrayClass::getFunctionTakingMethod (const juce::Identifier& name)
{
    // Identifiers compare by their pooled text: every array method call asks.
    static const std::pair<juce::Identifier, FunctionTakingMethod> table[] = {
        { "find", find },     { "findIndex", findIndex }, { "some", some },   { "map", map },
        { "filter", filter }, { "forEach", forEach },     { "every", every }, { "sort", sort }
    };

    for (const auto& [methodName, method] : table)
        if (name == methodName)
            return method;

    return nullptr;
}

} // namespace vezu::builtins
