// The seven catalogues of the module tree and the catalogue of the hard-coded MIDI scripts.
//
// Each list is fixed at construction in the order the saved trees and menus rely on: a type's
// position is its type index. The classes behind the rows register their creators by type
// string (ProcessorCreators); a row without a creator cannot be created yet.
#pragma once

#include "processors/factory/FactoryType.h"

namespace vezu
{

/** What the catalogues share: a fixed list, and modules made with one voice count and one
    modulation mode for every row. */
class ListedFactoryType : public FactoryType
{
public:
    using Rows = std::initializer_list<std::pair<const char*, const char*>>;

    ListedFactoryType (Processor* owner, int numVoices, int modulationMode, Rows rows);

    Processor* createProcessor (int typeIndex, const juce::String& id) override;
    const juce::Array<ProcessorEntry>& getTypeNames() const override { return types; }

protected:
    const int numVoices;
    const int mode;
    juce::Array<ProcessorEntry> types;
};

/** Sound generators: the children of a synth chain, a container or a synth group. */
class ModulatorSynthChainFactoryType : public ListedFactoryType
{
public:
    ModulatorSynthChainFactoryType (int numVoices, Processor* owner);

    Processor* createProcessor (int typeIndex, const juce::String& id) override;
};

class EnvelopeModulatorFactoryType : public ListedFactoryType
{
public:
    EnvelopeModulatorFactoryType (int numVoices, int modulationMode, Processor* owner);
};

class VoiceStartModulatorFactoryType : public ListedFactoryType
{
public:
    VoiceStartModulatorFactoryType (int numVoices, int modulationMode, Processor* owner);
};

class TimeVariantModulatorFactoryType : public ListedFactoryType
{
public:
    TimeVariantModulatorFactoryType (int modulationMode, Processor* owner);
};

/** Every modulator: the voice-start, time-variant and envelope lists joined in that order. */
class ModulatorChainFactoryType : public ListedFactoryType
{
public:
    ModulatorChainFactoryType (int numVoices, int modulationMode, Processor* owner);

    /** Three sub-menus "VoiceStart", "TimeVariant" and "Envelopes" whose ids run on without gaps. */
    int fillPopupMenu (juce::PopupMenu& m, int startId) override;

    Processor* createProcessor (int typeIndex, const juce::String& id) override;

    /** Installs the constrainer here and, without ownership, on the three sub-factories. */
    void setConstrainer (Constrainer* c, bool ownConstrainer = true) override;

private:
    VoiceStartModulatorFactoryType voiceStartFactory;
    TimeVariantModulatorFactoryType timeVariantFactory;
    EnvelopeModulatorFactoryType envelopeFactory;
};

/** The eight hard-coded MIDI scripts, numbered from 4 as in the MIDI processor list. */
class HardcodedScriptFactoryType : public ListedFactoryType
{
public:
    static constexpr int firstTypeIndex = 4;

    explicit HardcodedScriptFactoryType (Processor* owner);

    /** Takes the positions 4 to 11 of the MIDI processor list. */
    Processor* createProcessor (int typeIndex, const juce::String& id) override;

private:
    /** The eight rows, in the order of their type indexes. */
    void fillTypeNameList();
};

class MidiProcessorFactoryType : public ListedFactoryType
{
public:
    explicit MidiProcessorFactoryType (Processor* owner);

    /** Its own four rows unsorted, then the sub-menu "Hardcoded Scripts". */
    int fillPopupMenu (juce::PopupMenu& m, int startId) override;

    Processor* createProcessor (int typeIndex, const juce::String& id) override;

private:
    static constexpr int numOwnTypes = 4;

    HardcodedScriptFactoryType hardcodedFactory;
};

class EffectProcessorChainFactoryType : public ListedFactoryType
{
public:
    EffectProcessorChainFactoryType (int numVoices, Processor* owner);
};

} // namespace vezu
