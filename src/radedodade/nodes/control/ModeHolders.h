// Selectable modes of control nodes: the "Mode" text property, its position in a fixed list of
// mode names, and the registry facts of node types that carry a mode object. The five mode
// lists live here; what each mode computes lives with its node.

#pragma once

#include "radedodade/core/NodeProperty.h"

#include <atomic>
#include <memory>

namespace vezu
{
class ComplexDataUIBase;
}

namespace diza
{
struct ExternalData;
}

namespace radedodade
{

class NodeBase;

namespace control::pimpl
{

/** Lists the node type under "HasModeTemplateArgument" and sets its mode namespace. */
struct templated_mode
{
    templated_mode (const juce::Identifier& nodeId, const juce::String& modeNamespace);
    virtual ~templated_mode() = default;
};

} // namespace control::pimpl

/** A node's "Mode" property over a list of mode names. The index is written on the thread that
    changes the property (normally the message thread) and read by the audio thread. */
class SelectableMode
{
public:
    /** The index is initialIndex until the node is bound. */
    SelectableMode (juce::StringArray modeNames, const juce::String& defaultMode, int initialIndex = -1);
    virtual ~SelectableMode();

    /** Binds "Mode" to the node's "Properties" tree, follows it and runs the handler once with
        the stored (or default) text. Message or scripting thread. */
    void initialise (NodeBase* node);

    /** The position of the text in the list, exact and case-sensitive; -1 when not in it. Any
        thread. */
    int getModeIndex() const noexcept { return modeIndex.load (std::memory_order_relaxed); }

    const juce::StringArray& getModeNames() const noexcept { return modeNames; }
    NodePropertyT<juce::String>& getModeProperty() noexcept { return mode; }

    /** Stores the index of the text. Overrides call it first, then react. Thread of the change. */
    virtual void onModeChange (const juce::String& newMode);

private:
    juce::StringArray modeNames;
    NodePropertyT<juce::String> mode;
    std::atomic<int> modeIndex{ -1 };

    JUCE_DECLARE_NON_COPYABLE (SelectableMode)
};

namespace conversion_logic
{
struct dynamic : public SelectableMode
{
    static constexpr const char* modeNamespace = "conversion_logic";
    static juce::StringArray getModes();
    dynamic();

    class editor;
};
} // namespace conversion_logic

namespace faders
{
struct dynamic : public SelectableMode
{
    static constexpr const char* modeNamespace = "faders";
    static juce::StringArray getModes();
    dynamic();

    class editor;
};
} // namespace faders

namespace duplilogic
{
struct dynamic : public SelectableMode
{
    static constexpr const char* modeNamespace = "duplilogic";
    static juce::StringArray getModes();
    dynamic();

    class editor;
};
} // namespace duplilogic

namespace file_analysers
{
/** Also keeps the audio file the analysis last ran on: a new mode asks that file to hand its
    content over again (on the next tick), so the analysis is redone in the new mode. */
struct dynamic : public SelectableMode
{
    static constexpr const char* modeNamespace = "file_analysers";
    static juce::StringArray getModes();
    dynamic();
    ~dynamic() override;

    void onModeChange (const juce::String& newMode) override;

    /** The file the analysis ran on (null for none). Thread of the data change. */
    void setAnalysedData (vezu::ComplexDataUIBase* d);

    /** The median pitch of half-overlapping windows of the first channel, in Hz; 0 for empty
        data and when no window fits or no pitch is found. Not for the audio thread. */
    static double getPitch (const diza::ExternalData& d);

    class editor;

private:
    struct AnalysedData;
    std::unique_ptr<AnalysedData> analysed;
};
} // namespace file_analysers

} // namespace radedodade
