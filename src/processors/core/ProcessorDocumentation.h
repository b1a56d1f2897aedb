// The help record a module type returns from Processor::getDocumentation.
#pragma once

#include <juce_core/juce_core.h>

namespace vezu
{

struct ProcessorDocumentation
{
    struct Entry
    {
        int index = 0;
        juce::Identifier id;
        juce::String name;
        juce::String description;
        juce::String extra;
    };

    void setDescription (const juce::String& d) { description = d; }

    /** Appends the text and a line feed to the title. */
    void addLineToTitle (const juce::String& line) { title << line << "\n"; }

    void addParameter (const Entry& e) { parameters.add (e); }
    void addChain (const Entry& e) { chains.add (e); }

    juce::String title;
    int flags = 0;
    juce::String description;
    juce::Array<Entry> parameters;
    juce::Array<Entry> chains;
};

} // namespace vezu
