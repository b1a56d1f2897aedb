// The engine's view of a module of the tree.
//
// The main controller defers work on behalf of modules (deferred calls, removals, the root
// chain's voice state) without depending on the module tree's headers. vezu::Processor derives
// from this class and answers these operations; the engine reaches a module only through it.
#pragma once

#include "control/Dispatchable.h"

namespace vezu
{

class Processor;

class EngineModule : public Dispatchable
{
public:
    ~EngineModule() override;

    /** The module as the processor that deferred functions receive. */
    virtual Processor* getProcessor() noexcept = 0;

    /** Set on a module and its children when they are about to be deleted. */
    virtual bool isWaitingForDeletion() const noexcept = 0;

    /** Marks the module and, recursively, its children as waiting for deletion. */
    virtual void setIsWaitingForDeletion() = 0;

    /** Tells the module's delete listeners, last registered first, that it goes away. */
    virtual void sendDeleteMessage() = 0;

    /** Posts a deferred update on the module's parent, when it has one that still lives. */
    virtual void postDeferredUpdateOfParent() = 0;

    /** True while the module is part of the running engine (the live flag). */
    virtual bool isOnAir() const noexcept = 0;

    /** Root chain only: whether any voice or effect tail still sounds. */
    virtual bool areVoicesActive() const { return false; }

    /** Root chain only: resets every voice and effect tail at once. */
    virtual void resetAllVoices() {}
};

} // namespace vezu
