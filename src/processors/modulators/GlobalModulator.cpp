/*
 * Connects a modulator to a source modulator inside a GlobalModulatorContainer and shapes values
 * through a lookup table. The link is stored as text and resolved against the main synth chain;
 * while there is no such chain, the text waits as a pending connection for a later retry. Once
 * linked, the source's tables show their values with this modulator's texts. Source and container
 * can vanish independently, so the accessors look them up and cast them on each call.
 */
#include "processors/modulators/GlobalModulator.h"
#include "processors/core/ProcessorIterator.h"
#include "processors/synth/ModulatorSynthChain.h"

namespace vezu
{

namespace
{
// These names are the keys of the saved state; changing one makes existing states fall back to the
// defaults in restoreGlobalState.
const juce::Identifier useTableId ("UseTable");
const juce::Identifier globalModulatorInvertedId ("Inverted");
const juce::Identifier connectionId ("Connection");
const juce::Identifier tableDataId ("TableData");
} // namespace

// Listens to the gain chain of each container found under the main synth chain at this moment.
// Without a host or a main chain nothing is watched.
GlobalModulator::GlobalModulator (Modulator& asModulator)
    : LookupTableProcessor (asModulator.getModuleHost(), 1), self (asModulator)
{
    auto* mc = self.getModuleHost();

    if (auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr)
    {
        ProcessorIterator<GlobalModulatorContainer> it (root);

        while (auto* c = it.getNextProcessor())
        {
            c->getGainChain()->getHandler()->addListener (this);
            watchedContainers.add (c);
        }
    }
}

GlobalModulator::~GlobalModulator()
{
    // A container may already be gone, so each entry is checked first. The remaining handlers must
    // drop this listener, or they would call a deleted object.
    for (const auto& w : watchedContainers)
        if (auto* c = dynamic_cast<GlobalModulatorContainer*> (w.get()))
            c->getGainChain()->getHandler()->removeListener (this);

    // The source's tables drop this modulator's texts a little later, when it is gone for good;
    // the source owns that timer, so a source deleted meanwhile takes it along.
    auto* mc = self.getModuleHost();

    if (auto* tables = dynamic_cast<LookupTableProcessor*> (connection.source.get());
        tables != nullptr && mc != nullptr && !mc->isBeingShutDown())
        tables->removeDeadConvertersLater (300);

    connection.source = nullptr;
    connection.container = nullptr;
}

// Any change in a watched gain chain is passed on as an asynchronous change message, whatever the
// event or processor was.
void GlobalModulator::processorChanged (Chain::Handler::EventType, Processor*)
{
    self.sendOtherChangeMessage (Processor::CustomChange, juce::sendNotificationAsync);
}

void GlobalModulator::registerValueTexts()
{
    auto* tables = dynamic_cast<LookupTableProcessor*> (connection.source.get());

    // A source without tables has nothing to register with, and a modulator must not become the
    // converter of its own table.
    if (tables == nullptr || tables == this)
        return;

    // The converter is kept by the source's tables and can outlive this modulator, so it holds a
    // weak reference and falls back to the default text once that is empty.
    const juce::WeakReference<Processor> me (&self);

    tables->addYValueConverter (
        [me] (float y)
        {
            // Two global modulators could read each other's tables: a text asked for again
            // while it is being made is the plain one.
            static thread_local bool busy = false;
            auto* g = dynamic_cast<GlobalModulator*> (me.get());

            if (g == nullptr || busy)
                return Table::getDefaultTextValue (y);

            // The flag is shared by all converters made here on one thread and restored on return.
            // If A asks B and B asks A, the second request finds it set and gets the default text,
            // which ends the recursion.
            const juce::ScopedValueSetter<bool> svs (busy, true);
            auto* t = g->getTableUnchecked (0);
            return t != nullptr ? t->getYValueText (y) : Table::getDefaultTextValue (y);
        },
        &self);
}

// Returns the value unchanged when slot 0 holds no SampleLookupTable.
float GlobalModulator::lookUp (float v, juce::NotificationType n) noexcept
{
    // Looked up each time: a linked table replaces the object.
    if (auto* t = dynamic_cast<SampleLookupTable*> (getTableUnchecked (0)))
        return t->getInterpolatedValue ((double) v, n);

    return v;
}

GlobalModulatorContainer* GlobalModulator::getContainer() const noexcept
{
    return dynamic_cast<GlobalModulatorContainer*> (connection.container.get());
}

Modulator* GlobalModulator::getSource() const noexcept
{
    return dynamic_cast<Modulator*> (connection.source.get());
}

// Without a main synth chain the text is only remembered, and the result is true just for an empty
// text. With one, an empty text is still passed to connect, but no value texts are registered.
bool GlobalModulator::connectToGlobalModulator (const juce::String& text)
{
    auto* mc = self.getModuleHost();
    auto* root = mc != nullptr ? mc->getMainSynthChain() : nullptr;

    if (root == nullptr)
    {
        connection.pendingConnection = text;
        return text.isEmpty();
    }

    const bool ok = connection.connect (root, text);

    if (ok && text.isNotEmpty())
        registerValueTexts();

    return ok;
}

void GlobalModulator::retryPendingConnection()
{
    if (connection.pendingConnection.isNotEmpty())
        connectToGlobalModulator (connection.pendingConnection);
}

// Joins the two ids with a colon, such as "Container1:LFO1", the form that is saved. The
// isConnected check has to come first, since both pointers are dereferenced below it.
juce::String GlobalModulator::getConnectionText() const
{
    if (!isConnected())
        return {};

    return connection.container->getId() + ":" + connection.source->getId();
}

// Retries the waiting connections below root; modulators with no pending text are left alone.
void GlobalModulator::connectPendingModulators (Processor& root)
{
    ProcessorIterator<Processor> it (&root);

    while (auto* p = it.getNextProcessor())
        if (auto* g = dynamic_cast<GlobalModulator*> (p))
            g->retryPendingConnection();
}

void GlobalModulator::writeGlobalState (juce::ValueTree& v) const
{
    v.setProperty (useTableId, useTable, nullptr);
    v.setProperty (globalModulatorInvertedId, inverted, nullptr);

    if (auto* t = getTableUnchecked (0))
        v.setProperty (tableDataId, t->toBase64String(), nullptr);

    v.setProperty (connectionId, getConnectionText(), nullptr);
}

// Missing flags read as false, and a missing table entry leaves the current table as it is. A
// missing connection becomes an empty text and goes through the same connect call.
void GlobalModulator::restoreGlobalState (const juce::ValueTree& v)
{
    useTable = (bool) v.getProperty (useTableId, false);
    inverted = (bool) v.getProperty (globalModulatorInvertedId, false);

    if (auto* t = getTableUnchecked (0); t != nullptr && v.hasProperty (tableDataId))
        t->fromBase64String (v[tableDataId].toString());

    connectToGlobalModulator (v.getProperty (connectionId).toString());
}

} // namespace vezu
