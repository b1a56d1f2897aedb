#include "ui/debug/BroadcasterMapItems.h"

#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <cmath>

namespace vezu::ScriptingObjects
{

juce::Path GotoMapItem::Icons::createPath (const juce::String& name) const
{
    registerId (name);
    juce::Path p;

    if (name == "goto")
    {
        // An arrow pointing right out of a box.
        p.setUsingNonZeroWinding (false);
        p.addRoundedRectangle (0.0f, 0.0f, 40.0f, 40.0f, 6.0f);
        p.addRoundedRectangle (4.0f, 4.0f, 32.0f, 32.0f, 4.0f);
        p.addRectangle (9.0f, 18.0f, 14.0f, 4.0f);
        p.addTriangle (21.0f, 11.0f, 31.0f, 20.0f, 21.0f, 29.0f);
    }

    return p;
}

GotoMapItem::GotoMapItem (JavascriptProcessor* p, const juce::String& t, int preferredHeight, int extraWidth)
    : text (t), gotoButton ("goto", this, icons), processor (p), height (preferredHeight), extra (extraWidth)
{
    addAndMakeVisible (gotoButton);
    setSize (getPreferredWidth(), getPreferredHeight());
}

int GotoMapItem::getPreferredWidth() const
{
    return (int) std::ceil (SimpleVarBody::getMonospaceFont().getStringWidthFloat (text)) + extra;
}

JavascriptProcessor* GotoMapItem::getProcessor() const
{
    return processor.get();
}

void GotoMapItem::buttonClicked (juce::Button*)
{
    // The code editor that would show the place is not part of the engine.
    juce::ignoreUnused (getProcessor());
}

//==============================================================================
CallItem::CallItem (PooledUIUpdater* updater, JavascriptProcessor* p, const juce::String& name,
                    std::function<bool()> isActive, std::function<int()> callCount)
    : GotoMapItem (p, name, 24, 50), SimpleTimer (updater), activeFunction (std::move (isActive)),
      countFunction (std::move (callCount))
{
    active = activeFunction != nullptr && activeFunction();
    lastCount = countFunction != nullptr ? countFunction() : 0;
    resized();
}

CallItem::~CallItem()
{
    detachFromUpdater();
}

void CallItem::timerCallback()
{
    const auto nowActive = activeFunction != nullptr && activeFunction();
    const auto count = countFunction != nullptr ? countFunction() : 0;
    bool shouldRepaint = nowActive != active;
    active = nowActive;

    if (count != lastCount)
    {
        lastCount = count;
        flashLevel = 1.0f;
        shouldRepaint = true;
    }
    else if (flashLevel > 0.0f)
    {
        flashLevel = juce::jmax (0.0f, flashLevel - 0.05f);
        shouldRepaint = true;
    }

    if (shouldRepaint)
        repaint();
}

void CallItem::resized()
{
    const auto side = juce::jmin (getWidth(), getHeight());
    getGotoButton().setBounds (5, 5, juce::jmax (0, side - 10), juce::jmax (0, getHeight() - 10));
}

void CallItem::paint (juce::Graphics& g)
{
    const auto side = juce::jmin (getWidth(), getHeight());
    g.setColour (juce::Colours::white.withAlpha (0.2f + 0.8f * flashLevel));

    const juce::Rectangle<float> circle ((float) side, (float) getHeight() / 2.0f - 4.0f, 8.0f, 8.0f);
    g.drawEllipse (circle, 1.0f);

    if (active)
        g.fillEllipse (circle.reduced (2.0f));

    g.setFont (SimpleVarBody::getMonospaceFont());
    auto area = getLocalBounds();
    area.removeFromLeft (juce::jmin (area.getWidth(), side + 12));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

//==============================================================================
namespace
{
bool standsFor (DebugInformationBase& entry, DebugableObjectBase* object)
{
    // A constant's entry holds its value's object; others stand for theirs.
    auto* o = entry.getValueObject();
    return (o != nullptr ? o : entry.getObject()) == object;
}

/** The top-level entries and their children: values may hold themselves, so the tree is not
    walked deeper. */
DebugInformationBase::Ptr findEntry (JavascriptProcessor* p, DebugableObjectBase* object)
{
    if (p == nullptr || object == nullptr)
        return nullptr;

    const juce::ScopedReadLock sl (p->getDebugLock());

    for (int i = 0; i < p->getNumDebugObjects(); ++i)
    {
        auto entry = p->getDebugInformation (i);

        if (entry == nullptr)
            continue;

        if (standsFor (*entry, object))
            return entry;

        for (int c = 0; c < entry->getNumChildElements(); ++c)
            if (auto child = entry->getChildElement (c); child != nullptr && standsFor (*child, object))
                return child;
    }

    return nullptr;
}
} // namespace

DebugableObjectItem::DebugableObjectItem (JavascriptProcessor* p, DebugableObjectBase* object)
    : GotoMapItem (p, {}, 28, 54)
{
    if (auto entry = findEntry (p, object))
    {
        text = entry->getTextForName();
        location = entry->getLocation();
    }

    setSize (getPreferredWidth(), getPreferredHeight());
    resized();
}

ComponentWithPreferredSize* DebugableObjectItem::create (juce::Component*, const juce::var& entry)
{
    auto* scriptObject = dynamic_cast<ScriptingObject*> (entry.getObject());
    auto* debuggable = dynamic_cast<DebugableObjectBase*> (entry.getObject());

    if (scriptObject == nullptr || debuggable == nullptr)
        return nullptr;

    return new DebugableObjectItem (scriptObject->getScriptProcessor(), debuggable);
}

void DebugableObjectItem::resized()
{
    const auto side = juce::jmin (getWidth(), getHeight());
    getGotoButton().setBounds (6, 6, juce::jmax (0, side - 12), juce::jmax (0, getHeight() - 12));
}

void DebugableObjectItem::paint (juce::Graphics& g)
{
    auto area = getLocalBounds();
    area.removeFromLeft (juce::jmin (getWidth(), 28));
    g.setFont (SimpleVarBody::getMonospaceFont());
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.drawText (text, area, juce::Justification::centredLeft, true);
}

void installBroadcasterMapItems()
{
    ComponentWithPreferredSize::BodyFactory::installCreator ("DebugableObjectItem", DebugableObjectItem::create);
}

} // namespace vezu::ScriptingObjects
