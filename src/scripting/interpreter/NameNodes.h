// Nodes that read and write by name, member name and index, and the assignment nodes.

#pragma once

#include "scripting/interpreter/SyntaxTree.h"
#include "scripting/interpreter/SpecialData.h"
#include "runtime/scripting/ScriptIdentifiers.h"

#include <atomic>

namespace vezu
{

/** Where a name was found last in the root (whose set is long): look-ups try there first.
    Any thread may read and move it; a wrong hint only costs the full search. Scopes of calls
    are short, so a hint there costs more than it saves. */
struct VezuJavascriptEngine::RootObject::NameHints
{
    std::atomic<int> root{ 0 };

    /** The position where the name was found last in the innermost scope. Only the position
        is kept, not the object: the calls of one function (a recursion, a callback handed
        around) each have a scope object of their own, and hold their parameters and locals at
        the same positions. The check reads only the live scope object, so a stale hint only
        costs the search. */
    std::atomic<int> innerIndex{ -1 };

    /** Where the name was found last in an outer call's scope object: how many scopes out, and
        the position there. Used only while that object is the one scope object holding the
        name and every nearer scope is a call's (whose objects are all counted), so no nearer
        scope can hold it (dynamic scoping finds the same value). */
    std::atomic<int> outerHops{ 0 }, outerIndex{ -1 };
};

/** A bare name the parser could not bind; looked up through the scope chain at run time. */
struct VezuJavascriptEngine::RootObject::UnqualifiedName final : public Expression
{
    UnqualifiedName (const CodeLocation& l, const juce::Identifier& n, bool isRootDefinition) noexcept
        : Expression (l), name (n), allowRootDefinition (isRootDefinition), scopeCount (ScopeNameCounts::get (n))
    {
        leaf = Leaf::name;
    }

    juce::String getVariableName() const override { return name.toString(); }
    juce::var getResult (const Scope& scope) override;
    const juce::var& getReference (const Scope& scope, juce::var& temp) override;
    ScriptNumber getNumber (const Scope& scope, LazyVar& other) override;
    bool isPure() const override { return true; }

    /** Replaces the value in the nearest scope that holds the name; a name nothing declared
        is a located error unless the parser's own definition binds it here. */
    void assign (const Scope& scope, const juce::var& newValue) override;
    void assignNumber (const Scope& scope, const ScriptNumber& n) override;

    /** The value in the nearest scope that holds the name, or null. */
    juce::var* findStorage (const Scope& scope) const { return findName (scope); }

    /** findStorage, trying first where the name was found last (as readOperand does). */
    forcedinline juce::var* findStorageHinted (const Scope& scope) const
    {
        if (auto* v = findWhereLastFound (scope))
            return v;

        return findStorage (scope);
    }

    /** The value where the name was found last in the innermost scope, when it is still
        there; null means only that a search is needed. Inline for the operators' operands. */
    forcedinline juce::var* findWhereLastFound (const Scope& scope) const noexcept
    {
        const auto index = hints.innerIndex.load (std::memory_order_relaxed);
        auto* inner = scope.scope;

        if (inner == nullptr)
            return nullptr;

        const auto& properties = inner->getProperties();
        const auto* storage = properties.begin();

        // One unsigned comparison: no hint yet (-1) is past every set's end.
        if ((unsigned) index < (unsigned) numProperties (properties) && storage[index].name == name)
            return const_cast<juce::var*> (&storage[index].value);

        return nullptr;
    }

    /** The value where the name was found last in the root, when no call's scope object
        holds the name and the nearest scope whose object is no call's is the root's (the
        search would go there first); null means only that a search is needed. */
    juce::var* findWhereLastFoundInRoot (const Scope& scope) const noexcept
    {
        if (!ScopeNameCounts::noScopeHolds (scopeCount))
            return nullptr;

        const auto* s = scope.firstUncounted();

        if (s == nullptr || s->scope == nullptr || s->scope != scope.root)
            return nullptr;

        const auto index = hints.root.load (std::memory_order_relaxed);
        const auto& properties = s->scope->getProperties();
        const auto* storage = properties.begin();

        if ((unsigned) index < (unsigned) numProperties (properties) && storage[index].name == name)
            return const_cast<juce::var*> (&storage[index].value);

        return nullptr;
    }

    /** The value where the name was found last in an outer call's scope, when no nearer
        scope can hold it; null means only that a search is needed. */
    forcedinline juce::var* findWhereLastFoundOuter (const Scope& scope) const noexcept
    {
        const auto hops = hints.outerHops.load (std::memory_order_relaxed);

        if (hops <= 0 || scopeCount == nullptr || scopeCount->load (std::memory_order_relaxed) != 1)
            return nullptr;

        const auto* s = &scope;

        for (int k = 0; k < hops; ++k)
        {
            if (!s->countedObject && s->scope != nullptr)
                return nullptr;

            if ((s = s->parent) == nullptr)
                return nullptr;
        }

        if (!s->countedObject)
            return nullptr;

        const auto index = hints.outerIndex.load (std::memory_order_relaxed);
        const auto& properties = s->scope->getProperties();
        const auto* storage = properties.begin();

        if ((unsigned) index < (unsigned) numProperties (properties) && storage[index].name == name)
            return const_cast<juce::var*> (&storage[index].value);

        return nullptr;
    }

    /** findWhereLastFound, else findWhereLastFoundOuter: a callback reads the names of the
        function that made it there. Makes no call. */
    forcedinline juce::var* findWhereLastFoundNearby (const Scope& scope) const noexcept
    {
        if (auto* v = findWhereLastFound (scope))
            return v;

        return findWhereLastFoundOuter (scope);
    }

    juce::Identifier name;
    bool allowRootDefinition; // set on names the parser's own definitions bind

private:
    juce::var* findName (const Scope& scope) const;

    mutable NameHints hints;
    const std::atomic<int>* const scopeCount; // how many calls' scope objects hold the name
};

/** A constant of a namespace, by its index in the namespace's constant table. */
struct VezuJavascriptEngine::RootObject::ConstReference : public Expression
{
    ConstReference (const CodeLocation& l, JavascriptNamespace* ns_, int index_) noexcept
        : Expression (l), ns (ns_), index (index_)
    {
    }

    juce::String getVariableName() const override;
    juce::var getResult (const Scope& scope) override;
    const juce::var& getReference (const Scope& scope, juce::var& temp) override;
    bool isConstant() const override;
    bool isPure() const override { return true; }

    juce::WeakReference<JavascriptNamespace> ns;
    int index;
};

struct VezuJavascriptEngine::RootObject::ArraySubscript : public Expression
{
    ArraySubscript (const CodeLocation& l, Expression::Ptr o, Expression::Ptr i) noexcept
        : Expression (l), object (std::move (o)), index (std::move (i))
    {
        access = Access::element;
    }

    /** a[i] = x grows an array to at most this many elements (push and insert are not
        limited); an index beyond it is a located error. */
    static constexpr int maxArraySizeByAssignment = 1 << 20;

    Statement* getChildStatement (int i) override;
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override;
    juce::var getResult (const Scope& scope) override;
    const juce::var& getReference (const Scope& scope, juce::var& temp) override;
    ScriptNumber getNumber (const Scope& scope, LazyVar& other) override;
    void assign (const Scope& scope, const juce::var& newValue) override;
    void assignNumber (const Scope& scope, const ScriptNumber& n) override;

    Expression::Ptr object, index;
    juce::Identifier cachedKey;

private:
    /** getNumber past the common read (see there); out of line, so that read needs no frame. */
    ScriptNumber getOtherNumber (const Scope& scope, LazyVar& other);

    /** getReference where the object is no name holding an array or the index no pure number. */
    const juce::var& getOtherReference (const Scope& scope, juce::var& temp);

    /** The element of an array, buffer or object value (evaluates the index). */
    juce::var getElement (const Scope& scope, const juce::var& value);
};

struct VezuJavascriptEngine::RootObject::DotOperator : public Expression
{
    DotOperator (const CodeLocation& l, Expression::Ptr p, const juce::Identifier& c) noexcept
        : Expression (l), parent (std::move (p)), child (c), isLength (c == ScriptIds::length)
    {
        access = Access::member;
    }

    juce::String getStatementText() const override { return parent->getStatementText() + "." + child.toString(); }
    Statement* getChildStatement (int i) override { return i == 0 ? parent.get() : nullptr; }
    juce::var getResult (const Scope& scope) override;
    const juce::var& getReference (const Scope& scope, juce::var& temp) override;
    ScriptNumber getNumber (const Scope& scope, LazyVar& other) override;
    void assign (const Scope& scope, const juce::var& newValue) override;
    void assignNumber (const Scope& scope, const ScriptNumber& n) override;
    bool isConstant() const override;

    Expression::Ptr parent;
    const juce::Identifier child;
    const bool isLength; // arrays, buffers and texts answer it themselves

    /** A plain object's member stored where a name holds the object (found where it was found
        last), when the member is where this site found it last, or null; makes no call. Null
        for a length, which arrays and texts answer. */
    forcedinline juce::var* plainMemberWithoutSearch (const Scope& scope, const VarBytes& bytes) const noexcept
    {
        // The layout is tested by heldObjectOf alone: a test here as well was made twice (the
        // name's atomic hint, read between them, keeps the compiler from merging them).
        if (isLength || parent->leaf != Leaf::name)
            return nullptr;

        auto* stored = static_cast<UnqualifiedName&> (*parent).findWhereLastFoundNearby (scope);

        if (stored == nullptr)
            return nullptr;

        bool held = false;
        auto* o = bytes.heldObjectOf (*stored, held);

        // The type's own record compared by address: a differing one takes the general test.
        if (o == nullptr || &typeid (*o) != &typeid (juce::DynamicObject))
            return nullptr;

        return propertyAtHint (static_cast<juce::DynamicObject*> (o)->getProperties(), child, memberHint);
    }

    /** The member's value in a plain object's set, or null: looked for first where this site
        found it last (a site mostly meets objects of one layout); the name there is compared,
        so another layout, or a member removed or moved, only costs the search. */
    forcedinline juce::var* findMember (juce::NamedValueSet& properties) const noexcept
    {
        if (auto* v = propertyAtHint (properties, child, memberHint))
            return v;

        return searchMember (properties);
    }

private:
    mutable std::atomic<int> memberHint{ 0 }; // any thread may move it; checked on each use

    /** findMember past the hint; out of line, so that the callers' inline code stays small. */
    juce::var* searchMember (juce::NamedValueSet& properties) const noexcept;

    /** getNumber and assignNumber past the common case (see there); out of line, so that case
        needs no frame. */
    ScriptNumber getOtherNumber (const Scope& scope, LazyVar& other);
    void assignOtherNumber (const Scope& scope, const ScriptNumber& n);
};

/** Which assignments are a = a + b on one name: found when the assignment is made and again
    when its tree changes (which no run sees), so that the runs only read it. */
struct VezuJavascriptEngine::RootObject::AppendTargetCache
{
    UnqualifiedName* get() const noexcept { return found; }

    void find (Expression* target, Expression* newValue, bool targetIsOwnedByNewValue) noexcept;

    /** After a try that found no text, the next few runs do not try (it costs a look-up). Any
        thread may count it down: a lost step only costs a try more or less. */
    bool shouldTry() noexcept
    {
        const auto skip = passesToSkip.load (std::memory_order_relaxed);

        if (skip == 0)
            return true;

        passesToSkip.store (skip - 1, std::memory_order_relaxed);
        return skip == 1;
    }

    void noteNoText() noexcept { passesToSkip.store (15, std::memory_order_relaxed); }

private:
    std::atomic<int> passesToSkip{ 0 };
    UnqualifiedName* found = nullptr;
};

struct VezuJavascriptEngine::RootObject::Assignment : public Expression
{
    Assignment (const CodeLocation& l, Expression::Ptr dest, Expression::Ptr source) noexcept
        : Expression (l), target (std::move (dest)), newValue (std::move (source))
    {
        subtreeChanged();
    }

    void subtreeChanged() override
    {
        appendTarget.find (target.get(), newValue.get(), false);
        copiesElement = target->access == Access::element && newValue->access == Access::element;
        storesTreeNumber = target->leaf == Leaf::name && newValue->readAsNumber &&
                           static_cast<const BinaryOperator&> (*newValue).treeNumber != nullptr;

        // A text's append is tried before the tree's number, so a tree over a name that may
        // hold a text takes the path with both.
        const bool ownForm = appendTarget.get() != nullptr || copiesElement;
        const bool memberTree = target->access == Access::member && newValue->readAsNumber &&
                                static_cast<const BinaryOperator&> (*newValue).treeNumber != nullptr;
        performPath = ownForm            ? &performOwnForms
                      : storesTreeNumber ? &storeTreeNumber
                      : memberTree       ? &storeTreeNumberInMember
                                         : &performGeneral;
    }

    juce::String getStatementText() const override { return " = "; }
    Statement* getChildStatement (int i) override;
    bool replaceChildStatement (Statement::Ptr& newChild, Statement* oldChild) override;
    juce::var getResult (const Scope& scope) override;

    /** As a statement the value is not handed on, and a = a + b on a text appends in place. */
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;

    Expression::Ptr target, newValue;

private:
    /** What perform runs, chosen with the forms below: each form's function has only the frame
        its own path needs, and the choice costs no test on each run. */
    using PerformPath = ResultCode (*) (Assignment&, const Scope&);
    static ResultCode performGeneral (Assignment&, const Scope&);
    static ResultCode performOwnForms (Assignment&, const Scope&);
    static ResultCode storeTreeNumber (Assignment&, const Scope&);
    static ResultCode storeTreeNumberInMember (Assignment&, const Scope&);
    PerformPath performPath = nullptr;

    AppendTargetCache appendTarget;

    /** a[i] = b[j]: a hint; the run tests both nodes again. */
    bool copiesElement = false;

    /** name = an operator with a tree function (s = s + i * 2): its number is stored where the
        name was found last without the operator's getNumber and the paths it goes through. */
    bool storesTreeNumber = false;
};

/** a += b: the target is not owned; the operator node in newValue owns it. */
struct VezuJavascriptEngine::RootObject::SelfAssignment : public Expression
{
    SelfAssignment (const CodeLocation& l, Expression* dest, Expression::Ptr source) noexcept
        : Expression (l), target (dest), newValue (std::move (source))
    {
        appendTarget.find (target, newValue.get(), true);
    }

    /** The target is the operator's left operand, which a pass may have replaced. */
    void subtreeChanged() override
    {
        target = static_cast<BinaryOperatorBase&> (*newValue).lhs.get();
        appendTarget.find (target, newValue.get(), true);
    }

    Statement* getChildStatement (int i) override { return i == 0 ? newValue.get() : nullptr; }
    juce::var getResult (const Scope& scope) override;
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;

    Expression* target;
    Expression::Ptr newValue;

private:
    AppendTargetCache appendTarget;
};

/** a++ and a--: gives the old value. */
struct VezuJavascriptEngine::RootObject::PostAssignment : public SelfAssignment
{
    using SelfAssignment::SelfAssignment;

    juce::var getResult (const Scope& scope) override;

    /** As a statement the old value is not needed: a target that is a plain name is not read
        for it (reading a name has no side effect). */
    ResultCode perform (const Scope& scope, juce::var* returnedValue) override;
};

} // namespace vezu
