// The envelope whose attack and release are drawn: per voice it plays the attack table over the
// attack time, holds the value the table ends on while the note is held, then plays the release
// table over the release time, scaled by the level at note-off. The two tables are the module's
// data objects, so editors, scripts and other modules can show, edit or share them.
#pragma once

#include "processors/data/ProcessorWithExternalData.h"
#include "processors/modulators/Modulator.h"
#include "processors/modulators/ModulatorChain.h"

#include <memory>

namespace vezu
{

class TableEnvelope : public EnvelopeModulator, public LookupTableProcessor
{
public:
    enum SpecialParameters
    {
        Attack = EnvelopeModulator::numEnvelopeParameters,
        Release,
        numTotalParameters
    };

    enum InternalChains
    {
        AttackChain = 0,
        ReleaseChain,
        numInternalChains
    };

    struct TableEnvelopeState : public EnvelopeModulator::ModulatorState
    {
        enum Phase
        {
            Attack = 0,
            Sustain,
            Retrigger,
            Release,
            Idle
        };

        explicit TableEnvelopeState (int voiceIndex) : ModulatorState (voiceIndex) {}

        float currentValue = 0.0f;
        float attackSpeed = 1.0f;
        float releaseSpeed = 1.0f;
        float releaseStartValue = 1.0f;
        float position = 0.0f;
        int phase = Idle;
    };

    static constexpr int tableLength = SampleLookupTable::lookupSize;

    TableEnvelope (ModuleHost* mc, const juce::String& id, int numVoices, int mode, float attackMs = 20.0f,
                   float releaseMs = 20.0f);
    ~TableEnvelope() override;

    static juce::Identifier getClassType() { return "TableEnvelope"; }
    juce::Identifier getType() const override { return getClassType(); }
    juce::String getName() const override { return "Table Envelope"; }
    juce::String getDescription() const override
    {
        return "A Envelope that uses two Tables for the attack and release time.";
    }

    float getAttribute (int index) const override;
    float getDefaultValue (int index) const override;

    juce::ReferenceCountedObjectPtr<ModulationDisplayValue::QueryFunction>
    getChainOutputQuery (int index) const override;

    Processor* getChildProcessor (int index) override;
    const Processor* getChildProcessor (int index) const override;
    int getNumChildProcessors() const override { return numInternalChains; }
    int getNumInternalChains() const override { return numInternalChains; }

    void prepareToPlay (double sampleRate, int blockSize) override;

    /** Audio thread. */
    void handleVezuEvent (const VezuEvent& e) override;
    float startVoice (int voiceIndex) override;
    void stopVoice (int voiceIndex) override;
    void reset (int voiceIndex) override;
    bool isPlaying (int voiceIndex) const override;
    void calculateBlock (int startSample, int numSamples) override;

    /** Audio thread: one sample of the voice (the monophonic state when monophonic). */
    float tick (int voiceIndex);

    ModulatorState* createSubclassedState (int voiceIndex) const override
    {
        return new TableEnvelopeState (voiceIndex);
    }

    juce::ValueTree exportAsValueTree() const override;
    void restoreFromValueTree (const juce::ValueTree& v) override;

    TableEnvelopeState* getStateForVoice (int voiceIndex) const noexcept
    {
        return getStateAs<TableEnvelopeState> (voiceIndex);
    }

    SampleLookupTable* getAttackTable() const noexcept { return attackTable; }
    SampleLookupTable* getReleaseTable() const noexcept { return releaseTable; }

    /** The chains and tables show their x values as milliseconds of the two times. */
    void installValueConverters();

protected:
    void applyAttribute (int index, float value) override;
    void externalDataLinked (DataType t, int index) override;

private:
    /** Table positions (out of 512) per sample for a time; a time no sample long passes the
        whole table at once. */
    double stepFor (float ms) const noexcept;

    void refreshTables();
    void updateDisplay (const TableEnvelopeState& s);

    double displayRefreshRate = 30.0;
    int blocksPerDisplayUpdate = 1;
    int displayBlockCounter = 0;
    double sampleRate = 0.0;
    double attackStep = 1.0;
    double releaseStep = 1.0;
    float attack;
    float release;
    SampleLookupTable* attackTable = nullptr;
    SampleLookupTable* releaseTable = nullptr;
    std::unique_ptr<ModulatorChain> attackChain;
    std::unique_ptr<ModulatorChain> releaseChain;
};

} // namespace vezu
