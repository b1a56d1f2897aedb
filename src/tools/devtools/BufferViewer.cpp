/*
 * Plots the numeric content of one debug entry and refreshes the graphs from a timer.
 * setDebugInformation stores name, value and child names; timerCallback then checks the value with
 * containsPlottableData, flattens it with normaliseValue and passes each graph to showData. The
 * dirty flag links the two sides: findEntryAgain raises it when it meets a matching entry, and the
 * timer lowers it after plotting. Provider callbacks are moved to the message thread, where the
 * timer runs too, so they do not change the value while it is being plotted.
 */
#include "tools/devtools/BufferViewer.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/updaters/SafeLambda.h"

namespace vezu
{

BufferViewer::BufferViewer (DebugInformationBase* entry, ApiProviderBase::Holder* holder) : ApiComponentBase (holder)
{
    setName ("Graph Viewer: " + (entry != nullptr ? entry->getCodeToken() : juce::String()));

    resizer = std::make_unique<juce::ResizableCornerComponent> (this, nullptr);
    viewer = std::make_unique<ZoomableDataViewer>();
    addAndMakeVisible (*viewer);
    addAndMakeVisible (*resizer);

    setDebugInformation (entry);
    startTimer (refreshMilliseconds);
    // Calls resized at once, which uses viewer and resizer, so both must exist by now.
    setSize (700, 500);
}

BufferViewer::~BufferViewer()
{
    stopTimer();
    // Nulls the weak references to this viewer before its members are destroyed.
    masterReference.clear();
}

void BufferViewer::resized()
{
    const auto w = juce::jmin (getWidth(), 20), h = juce::jmin (getHeight(), 20);
    resizer->setBounds (getWidth() - w, getHeight() - h, w, h);
    viewer->setBounds (0, 0, getWidth(), getHeight() - h);
}

void BufferViewer::setDebugInformation (DebugInformationBase* entry)
{
    if (entry == nullptr)
        return;

    name = entry->getCodeToken();
    value = entry->getVariantCopy();
    childNames.clear();

    for (int i = 0; i < entry->getNumChildElements(); ++i)
    {
        auto child = entry->getChildElement (i);
        // A missing child still adds an empty name, which keeps each name at the index of its
        // child for timerCallback.
        childNames.add (child != nullptr ? child->getCodeToken() : juce::String());
    }
}

bool BufferViewer::containsPlottableData (const juce::var& v, bool allowNumbers)
{
    if (VariantBuffer::fromVar (v) != nullptr)
        return true;

    if (auto* a = v.getArray())
    {
        for (const auto& element : *a)
            if (!containsPlottableData (element, true))
                return false;

        return true;
    }

    // Only plain objects: other objects (script objects among them) hold no numbers to plot.
    if (auto* o = v.getDynamicObject(); o != nullptr && typeid (*o) == typeid (juce::DynamicObject))
    {
        // A bare number as a property makes no graph: {a: [1, 2]} passes, {a: 5} does not.
        for (const auto& p : o->getProperties())
            if (!containsPlottableData (p.value, false))
                return false;

        return true;
    }

    if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool())
        return allowNumbers;

    return false;
}

void BufferViewer::normaliseValue (juce::var& v)
{
    if (auto* a = v.getArray())
    {
        if (a->size() == 1)
        {
            // Copied first, because assigning to v can free the array that holds the element.
            const auto only = a->getReference (0);
            v = only;
        }
        else
        {
            for (auto& element : *a)
                normaliseValue (element);
        }
    }

    // Tested on the possibly unwrapped value, so an array holding one object with a single buffer
    // property ends up as that buffer.
    if (auto* o = v.getDynamicObject(); o != nullptr && o->getProperties().size() == 1)
    {
        const auto only = o->getProperties().getValueAt (0);
        v = only;
    }
}

void BufferViewer::showData (int index, const juce::String& graphName, const juce::var& v)
{
    auto* info = new juce::DynamicObject();
    info->setProperty ("index", index);
    info->setProperty ("graph", graphName);
    const juce::var metadata (info);

    if (auto* b = VariantBuffer::fromVar (v))
    {
        // The script may write the samples meanwhile; its operations hold this lock.
        const juce::SpinLock::ScopedLockType sl (b->lock);
        viewer->setData (metadata, b->getReadPointer(), (size_t) juce::jmax (0, b->size()));
        return;
    }

    if (auto* a = v.getArray())
    {
        std::vector<float> samples ((size_t) a->size());

        for (int i = 0; i < a->size(); ++i)
            samples[(size_t) i] = (float) (double) a->getReference (i);

        viewer->setData (metadata, samples.data(), samples.size());
    }
}

void BufferViewer::timerCallback()
{
    if (lookupPending)
        findEntryAgain();

    // dirty stays set when the value cannot be plotted, so a value that arrives later is tried on
    // the next tick.
    if (!dirty || value.isUndefined() || !containsPlottableData (value, false))
        return;

    normaliseValue (value);

    auto childName = [this] (int i) { return i < childNames.size() ? childNames[i] : juce::String(); };

    if (VariantBuffer::fromVar (value) != nullptr)
    {
        showData (0, name, value);
    }
    else if (auto* a = value.getArray())
    {
        if (a->isEmpty())
        {
            showData (0, "empty", juce::var (juce::Array<juce::var>()));
        }
        else if (a->size() == 1)
        {
            // normaliseValue takes off one level, so [[[1, 2]]] arrives as [[1, 2]] and plots [1,
            // 2], while [[5]] arrives as [5] and plots nothing.
            if (containsPlottableData (a->getReference (0), false))
            {
                showData (0, childName (0), a->getReference (0));
            }
        }
        else if (a->getReference (0).isArray() || VariantBuffer::fromVar (a->getReference (0)) != nullptr)
        {
            // The first element decides for the whole array: if it is an array or a buffer, each
            // element gets its own graph, otherwise the array is drawn as one.
            for (int i = 0; i < a->size(); ++i)
                showData (i, childName (i), a->getReference (i));
        }
        else
        {
            showData (0, name, value);
        }
    }
    else if (auto* o = value.getDynamicObject())
    {
        const auto& props = o->getProperties();

        for (int i = 0; i < props.size(); ++i)
            showData (i, childName (i), props.getValueAt (i));
    }

    dirty = false;
}

void BufferViewer::providerWasRebuilt()
{
    SafeAsyncCall::callOnMessageThread<BufferViewer> (*this, [] (BufferViewer& b) { b.findEntryAgain(); });
}

void BufferViewer::providerWasCleared()
{
    // The name is kept, as findEntryAgain needs it to recognise the entry after a rebuild.
    SafeAsyncCall::callOnMessageThread<BufferViewer> (*this, [] (BufferViewer& b) { b.value = juce::var(); });
}

bool BufferViewer::findEntryAgain()
{
    auto* holder = getHolder();
    auto* provider = getProvider();
    lookupPending = false;

    if (holder == nullptr || provider == nullptr)
        return true;

    auto& lock = holder->getDebugLock();

    // Tried and not waited for, so the message thread does not stall; the timer repeats the lookup
    // while lookupPending is set.
    if (!lock.tryEnterRead())
    {
        // A compile replaces the entries right now.
        lookupPending = true;
        return false;
    }

    const auto numEntries = provider->getNumEntries();

    for (int i = 0; i < numEntries; ++i)
    {
        if (auto entry = provider->getEntry (i))
        {
            entry->visitRecursive (
                [this] (DebugInformationBase& d)
                {
                    if (d.getCodeToken() != name)
                        return false;

                    setDebugInformation (&d);
                    dirty = true;
                    return true;
                });
        }
    }

    // The returns in the visitor leave just the lambda, so the loop always ends here and the read
    // lock is released.
    lock.exitRead();
    return true;
}

} // namespace vezu
