#include "ui/css/ComponentSelectors.h"

namespace vezu::simple_css
{

void setClassesOfComponent (juce::Component* c, const juce::StringArray& classSelectors, bool keepExisting)
{
    if (c == nullptr)
        return;

    juce::Array<juce::var> classes;

    if (keepExisting)
        if (auto* existing = c->getProperties()["class"].getArray())
            classes = *existing;

    for (const auto& s : classSelectors)
        classes.add (s.substring (1));

    c->getProperties().set ("class", juce::var (classes));
}

void setSelectorsOfComponent (juce::Component* c, const juce::StringArray& selectors)
{
    if (c == nullptr)
        return;

    juce::StringArray texts;

    for (const auto& s : selectors)
        texts.add (s.trim());

    texts.removeDuplicates (false);
    texts.removeEmptyStrings (true);

    juce::StringArray classes;
    juce::String id;

    for (const auto& t : texts)
    {
        if (t.startsWithChar ('.') && t.length() > 1)
            classes.add (t);
        else if (t.startsWithChar ('#') && t.length() > 1)
            id = t.substring (1);
    }

    setClassesOfComponent (c, classes, false);

    if (id.isNotEmpty())
        c->getProperties().set ("id", id);
}

std::vector<Selector> getClassSelectorsOfComponent (const juce::Component* c)
{
    std::vector<Selector> list;

    if (c != nullptr)
        if (auto* classes = c->getProperties()["class"].getArray())
            for (const auto& v : *classes)
                list.emplace_back (SelectorType::Class, v.toString());

    return list;
}

} // namespace vezu::simple_css
