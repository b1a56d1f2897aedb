#include "scripting/api/core/ApiProviderBase.h"

#include "engine/fonts/EmbeddedTypefaces.h"

namespace vezu
{

void ApiProviderBase::getTypeBadge (int, juce::Colour& colour, char& letter) const
{
    colour = juce::Colour (0xffffffff);
    letter = 'U';
}

DebugableObjectBase* ApiProviderBase::findDebugObject (const juce::String& token)
{
    if (token.isEmpty())
        return nullptr;

    const auto n = getNumEntries();

    for (int i = 0; i < n; ++i)
    {
        if (auto e = getEntry (i))
        {
            auto* o = e->getValueObject();

            if (o == nullptr)
                continue;

            const auto matches = o->getObjectTypeName().toString() == token || o->getInstanceName() == token;

            // Objects the tools list apart are never what a name in the code stands for.
            if (matches && !o->isInternalObject())
                return o;
        }
    }

    return nullptr;
}

juce::String ApiProviderBase::getHoverText (const juce::String& token)
{
    if (auto* o = findDebugObject (token))
        return o->getDebugDataType() + " " + o->getDebugName() + ": " + o->getDebugValue();

    return {};
}

juce::AttributedString createApiHelpText (const juce::ValueTree& method, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centredLeft);
    s.setWordWrap (juce::AttributedString::byWord);

    const auto bold = EmbeddedTypefaces::getUIFont (true, 14.0f);
    s.append (method["description"].toString(), bold, colour.withAlpha (0.8f));

    const auto returnType = method["returnType"].toString();

    if (returnType.isNotEmpty())
    {
        s.append ("\nReturn Type: ", bold, colour);
        s.append (returnType, juce::Font ("Consolas", 14.0f, juce::Font::plain), colour.withAlpha (0.8f));
    }

    return s;
}

juce::String createCodeToInsert (const juce::ValueTree& method, const juce::String& objectName)
{
    const auto name = method["name"].toString();
    auto code = objectName + "." + name;

    static const std::pair<const char*, const char*> callbackSetters[] = { { "setMouseCallback", "event" },
                                                                           { "setLoadingCallback", "isPreloading" },
                                                                           { "setTimerCallback", "" },
                                                                           { "setPaintRoutine", "g" } };

    for (const auto& [setter, parameter] : callbackSetters)
        if (name == setter)
            return code + "(function(" + parameter + ")\n" + "{\n\t\n});\n";

    return code + method["arguments"].toString();
}

namespace
{
// A value entry stands for no object of its own: the object its value holds counts.
DebugableObjectBase* objectOf (DebugInformationBase& entry)
{
    if (auto* o = entry.getObject())
        return o;

    return entry.getValueObject();
}

// Values may hold themselves (an object in one of its own properties): an entry whose object
// is already on the path is not walked again, else the search would never end.
DebugInformationBase::Ptr findBelow (DebugInformationBase::Ptr entry, DebugableObjectBase* object,
                                     juce::Array<DebugableObjectBase*>& path)
{
    auto* own = objectOf (*entry);

    if (own == object)
        return entry;

    if (own != nullptr && path.contains (own))
        return nullptr;

    path.add (own);

    for (int j = 0; j < entry->getNumChildElements(); ++j)
        if (auto child = entry->getChildElement (j))
            if (auto found = findBelow (child, object, path))
                return found;

    path.removeLast();
    return nullptr;
}
} // namespace

DebugInformationBase::Ptr findDebugInformationInTree (DebugInformationBase::Ptr entry, DebugableObjectBase* object)
{
    juce::Array<DebugableObjectBase*> path;
    return findBelow (entry, object, path);
}

DebugInformationBase::Ptr findDebugInformationForObject (ApiProviderBase& provider, DebugableObjectBase* object)
{
    for (int i = 0; i < provider.getNumEntries(); ++i)
        if (auto entry = provider.getEntry (i))
            if (auto found = findDebugInformationInTree (entry, object))
                return found;

    return nullptr;
}

// Components ----------------------------------------------------------------------------------

ApiProviderBase::ApiComponentBase::ApiComponentBase (Holder* h) : holder (h)
{
    registerAtHolder();
}

ApiProviderBase::ApiComponentBase::~ApiComponentBase()
{
    unregisterFromHolder();
    masterReference.clear();
    holder = nullptr;
}

void ApiProviderBase::ApiComponentBase::registerAtHolder()
{
    if (auto* hd = holder.get())
        hd->registeredComponents.addIfNotAlreadyThere (this);
}

void ApiProviderBase::ApiComponentBase::unregisterFromHolder()
{
    if (auto* hd = holder.get())
    {
        for (int i = hd->registeredComponents.size(); --i >= 0;)
            if (hd->registeredComponents.getReference (i).get() == this)
                hd->registeredComponents.remove (i);
    }
}

ApiProviderBase* ApiProviderBase::ApiComponentBase::getProvider()
{
    auto* h = holder.get();
    return h != nullptr ? h->getProvider() : nullptr;
}

// Holder --------------------------------------------------------------------------------------

ApiProviderBase::Holder::Holder() = default;

ApiProviderBase::Holder::~Holder()
{
    masterReference.clear();
    repaintUpdater.cancelPendingUpdate();
}

void ApiProviderBase::Holder::notifyComponentsRebuilt()
{
    auto components = registeredComponents;

    for (auto& c : components)
        if (auto* component = c.get())
            component->providerWasRebuilt();
}

void ApiProviderBase::Holder::notifyComponentsCleared()
{
    auto components = registeredComponents;

    for (auto& c : components)
        if (auto* component = c.get())
            component->providerWasCleared();
}

ApiProviderBase::Holder::ScopedDebugWriteLock::ScopedDebugWriteLock (Holder& h)
    : holder (h), previous (h.debugWriteLockHeld.exchange (true))
{
    holder.debugLock.enterWrite();
}

ApiProviderBase::Holder::ScopedDebugWriteLock::~ScopedDebugWriteLock()
{
    holder.debugLock.exitWrite();
    holder.debugWriteLockHeld.store (previous);
}

void ApiProviderBase::Holder::addRepaintTarget (juce::Component* c)
{
    if (c != nullptr)
        repaintUpdater.repaintTargets.add (c);
}

void ApiProviderBase::Holder::removeRepaintTarget (juce::Component* c)
{
    for (int i = repaintUpdater.repaintTargets.size(); --i >= 0;)
        if (repaintUpdater.repaintTargets.getReference (i).getComponent() == c)
            repaintUpdater.repaintTargets.remove (i);
}

void ApiProviderBase::Holder::RepaintUpdater::handleAsyncUpdate()
{
    for (auto& t : repaintTargets)
        if (auto* c = t.getComponent())
            c->repaint (0, 0, c->getWidth(), c->getHeight());
}

} // namespace vezu
