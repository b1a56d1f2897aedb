/*
 * Writes a component's classes and id into its property set and reads the classes back as
 * selectors, going to the content of a viewport in both directions. Every way of setting classes
 * ends in the overload that takes selectors, which stores the array and then drops the cached
 * style.
 */
#include "ui/css/ComponentSelectors.h"

#include "ui/css/CSSRootComponent.h"
#include "ui/css/FlexboxViewport.h"

namespace vezu::simple_css
{

namespace
{
// To selectors a scrolling box is its content: what is written to it goes there.
juce::Component* selectorTarget (juce::Component* c)
{
    if (auto* v = dynamic_cast<FlexboxViewport*> (c))
        return &v->getContent();

    return c;
}
} // namespace

void setClassesOfComponent (juce::Component* c, const std::vector<Selector>& classSelectors, bool keepExisting)
{
    c = selectorTarget (c);

    if (c == nullptr)
        return;

    juce::Array<juce::var> classes;

    // getArray() gives null when "class" is missing or not an array; the list then starts empty
    // even with keepExisting.
    if (keepExisting)
        if (auto* existing = c->getProperties()["class"].getArray())
            classes = *existing;

    // Cuts off the leading dot, so ".title" is stored as "title". Names already in the array are
    // not looked for, so adding one again stores it twice.
    for (const auto& s : classSelectors)
        classes.add (s.toString().substring (1));

    c->getProperties().set ("class", juce::var (classes));
    clearCachedStyleOfComponent (c);
}

void setClassesOfComponent (juce::Component* c, const juce::StringArray& classSelectors, bool keepExisting)
{
    std::vector<Selector> selectors;

    for (const auto& s : classSelectors)
        selectors.emplace_back (s);

    setClassesOfComponent (c, selectors, keepExisting);
}

void setSelectorsOfComponent (juce::Component* c, const juce::StringArray& selectors)
{
    c = selectorTarget (c);

    if (c == nullptr)
        return;

    juce::StringArray texts;

    for (const auto& s : selectors)
        texts.add (s.trim());

    // Runs after trimming, so " .a" and ".a" become one entry; case is respected, so ".A" and ".a"
    // stay two.
    texts.removeDuplicates (false);
    texts.removeEmptyStrings (true);

    std::vector<Selector> classes;
    juce::String id;

    for (const auto& t : texts)
    {
        const Selector s (t);

        if (s.type == SelectorType::Class)
            classes.push_back (s);
        else if (s.type == SelectorType::ID)
            id = s.name;
    }

    // Replaces the whole class list, so texts without any class selector leave the component with
    // no classes.
    setClassesOfComponent (c, classes, false);

    if (id.isNotEmpty())
        c->getProperties().set ("id", id);
}

std::vector<Selector> getClassSelectorsOfComponent (const juce::Component* c)
{
    std::vector<Selector> list;

    // To selectors a scrolling box is its content.
    if (auto* v = dynamic_cast<const FlexboxViewport*> (c))
        c = &v->getContent();

    // A "class" property holding plain text instead of an array yields no selectors.
    if (c != nullptr)
        if (auto* classes = c->getProperties()["class"].getArray())
            for (const auto& v : *classes)
                list.emplace_back (SelectorType::Class, v.toString());

    return list;
}

} // namespace vezu::simple_css
