// The named ranges the range editors offer, kept in the user's "RangePresets.xml".
//
// The file is read as it is; only a missing file is created, from the built-in list. A file
// that exists but cannot be read is left alone (it may hold the user's own presets): the
// built-ins are used meanwhile and the load result says why.

#pragma once

#include "processors/core/RestorableObject.h"
#include "radedodade/core/ParameterRange.h"

namespace radedodade
{

class RangePresets
{
public:
    struct Preset : public vezu::RestorableObject
    {
        /** A "Range" tree: "ID" and the range as set 0 writes it (an inverted one as start above end).
            The two keep the names of the restorable-object base they override, as its own
            description gives them; the range presets' summary calls them exportState and
            restoreState. */
        juce::ValueTree exportAsValueTree() const override;

        /** Reads the range with set 0; an "Inverted" property that an older writer added counts too. */
        void restoreFromValueTree (const juce::ValueTree& v) override;

        ParameterRange range;
        juce::String name;
        int index = 0; // 1-based position, the editors' menu item id
    };

    /** "RangePresets.xml" in the "VEZU" folder of the user's application data (created when missing). */
    static juce::File getPresetFile();

    /** Message thread. Loads the file, or creates it from the built-ins when it is missing. */
    explicit RangePresets (const juce::File& file = getPresetFile());

    /** Appends a preset; a middle position strictly between start and end sets the skew that puts it at half travel. */
    void add (const juce::String& name, const ParameterRange& range, double middlePosition);

    /** Appends a preset and writes the file: presets another editor saved to it meanwhile are
        read first and kept. A file that cannot be read is left alone (the preset stays in memory).
        Kept in memory only, a saved preset would be gone once the editor closes. */
    juce::Result addAndSave (const juce::String& name, const ParameterRange& range);

    /** A copy, or a preset without content outside the list. */
    Preset getPreset (int position) const;

    int getNumPresets() const noexcept { return presets.size(); }
    const juce::Array<Preset>& getPresets() const noexcept { return presets; }
    const juce::File& getFile() const noexcept { return presetFile; }

    /** Fails when the file exists but could not be read; the built-ins are in use then. */
    juce::Result getLoadResult() const { return loadResult; }

private:
    void addBuiltIns();
    void writeFile() const;

    juce::File presetFile;
    juce::Array<Preset> presets;
    juce::Result loadResult = juce::Result::ok();
};

} // namespace radedodade
