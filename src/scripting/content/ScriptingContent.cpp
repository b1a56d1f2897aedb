#include "scripting/content/ScriptingContent.h"

#include "scripting/processor/ProcessorWithScriptingContent.h"

#include <cmath>
#include <cstdlib>

namespace vezu::ScriptingApi
{

namespace
{
using Args = juce::var::NativeFunctionArgs;

juce::var arg (const Args& a, int index)
{
    return index < a.numArguments ? a.arguments[index] : juce::var::undefined();
}

} // namespace

using Component = Content::ScriptComponent;

// Content --------------------------------------------------------------------------------------

Content::Content (ProcessorWithScriptingContent* h) : host (h)
{
    addScriptMethods();
}

Content::~Content()
{
    releaseScriptObjects();
    masterReference.clear();
}

void Content::addScriptMethods()
{
    setMethod ("makeFrontInterface",
               [this] (const Args& a)
               {
                   makeFrontInterface ((int) arg (a, 0), (int) arg (a, 1));
                   return juce::var::undefined();
               });

    auto adder = [this] (const char* typeName)
    {
        const juce::Identifier t (typeName);
        return [this, t] (const Args& a) -> juce::var
        {
            const auto n = arg (a, 0).toString();

            if (!juce::Identifier::isValidIdentifier (n))
                throw juce::String ("The component name " + n.quoted() + " is no valid identifier");

            return addComponent (t, n, (int) arg (a, 1), (int) arg (a, 2));
        };
    };

    setMethod ("addKnob", adder ("ScriptSlider"));
    setMethod ("addButton", adder ("ScriptButton"));
    setMethod ("getComponent",
               [this] (const Args& a) -> juce::var
               {
                   if (auto* c = getComponentWithName (arg (a, 0).toString()))
                       return c;

                   return {};
               });
    setMethod ("setWidth",
               [this] (const Args& a)
               {
                   width = (int) arg (a, 0);
                   return juce::var::undefined();
               });
    setMethod ("setHeight",
               [this] (const Args& a)
               {
                   height = (int) arg (a, 0);
                   return juce::var::undefined();
               });
}

Component* Content::getComponentWithName (const juce::Identifier& n) const
{
    for (auto* c : components)
        if (c->getName() == n)
            return c;

    return nullptr;
}

Component* Content::addComponent (const juce::Identifier& t, const juce::Identifier& n, int x, int y)
{
    if (!defining)
        return nullptr;

    if (auto* existing = getComponentWithName (n))
    {
        existing->setScriptObjectProperty ("x", x);
        existing->setScriptObjectProperty ("y", y);
        return existing;
    }

    // The component works on the content's own tree of that name.
    auto properties = contentProperties.getChildWithProperty ("id", n.toString());

    if (!properties.isValid())
    {
        properties = juce::ValueTree ("Component");
        properties.setProperty ("type", t.toString(), nullptr);
        properties.setProperty ("id", n.toString(), nullptr);
        contentProperties.appendChild (properties, nullptr);
    }

    properties.setProperty ("x", x, nullptr);
    properties.setProperty ("y", y, nullptr);

    auto* c = new ScriptComponent (*this, t, n, properties);
    components.add (c);

    // The ids of the widget types that scripts already set, until those types have classes.
    if (t == juce::Identifier ("ScriptButton"))
        c->addPropertyId ("radioGroup", 0);
    else if (t == juce::Identifier ("ScriptSlider"))
        c->addPropertyId ("stepSize", 0.01);

    if (host != nullptr)
    {
        const auto saved = host->getSavedValue (n);

        if (!saved.isUndefined())
        {
            juce::ValueTree control ("Control");
            control.setProperty ("value", saved, nullptr);
            c->restoreState (control);
        }
    }

    return c;
}

void Content::beginDefinition()
{
    releaseScriptObjects();
    defining = true;
    ready = false;
}

void Content::endDefinition()
{
    defining = false;
    ready = true;
}

void Content::releaseScriptObjects()
{
    cancelPendingCallbacks();

    for (auto* c : components)
        c->controlCallback = juce::var();

    components.clear();
}

void Content::cancelPendingCallbacks()
{
    for (auto* c : components)
        c->cancelPendingCallbacks();
}

void Content::setContentProperties (const juce::ValueTree& tree, bool rebuildComponents)
{
    contentProperties = tree.isValid() ? tree : juce::ValueTree ("ContentProperties");

    if (!rebuildComponents)
        return;

    // A rebuild outside a compilation applies the stored properties to the components of the
    // same name; components are only made by a compilation.
    for (const auto& child : contentProperties)
        if (auto* c = getComponentWithName (child["id"].toString()))
            for (int i = 0; i < child.getNumProperties(); ++i)
                c->setScriptObjectProperty (child.getPropertyName (i), child.getProperty (child.getPropertyName (i)));
}

void Content::normaliseNumericProperties (juce::ValueTree tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto id = tree.getPropertyName (i);
        const auto v = tree[id];

        if (v.isDouble() && !std::isfinite ((double) v))
            tree.setProperty (id, 0.0, nullptr);
        else if (v.isString())
        {
            // Only a text that is a whole number literal becomes a number ("12", "-0.5").
            const auto text = v.toString().trim().toStdString();
            char* end = nullptr;
            const auto d = std::strtod (text.c_str(), &end);

            if (!text.empty() && end == text.c_str() + text.size() &&
                text.find_first_not_of ("0123456789.-+eE") == std::string::npos)
                tree.setProperty (id, std::isfinite (d) ? d : 0.0, nullptr);
        }
    }

    for (auto child : tree)
        normaliseNumericProperties (child);
}

void Content::makeFrontInterface (int newWidth, int newHeight)
{
    if (host == nullptr || !host->makeFrontInterfaceOfContent())
        throw juce::String ("makeFrontInterface can only be called by the interface script processor");

    width = newWidth;
    height = newHeight;
}

juce::ValueTree Content::exportAsValueTree() const
{
    juce::ValueTree v ("Content");

    for (auto* c : components)
    {
        if (!c->isSavedInPreset())
            continue;

        v.appendChild (c->exportState(), nullptr);
    }

    return v;
}

void Content::restoreFromValueTree (const juce::ValueTree& v)
{
    for (const auto& control : v)
        if (auto* c = getComponentWithName (control["id"].toString()))
            c->restoreState (control);
}

void Content::restoreAllControlsFromPreset (const juce::ValueTree& v)
{
    restoreFromValueTree (v);

    if (host == nullptr)
        return;

    for (const auto& control : v)
        if (auto* c = getComponentWithName (control["id"].toString()))
            host->controlCallback (c, c->getValue());
}

} // namespace vezu::ScriptingApi
