// Reads an SFZ instrument file into a "samplemap" value tree. Four headers are understood
// (<control>, <global>, <group>, <region>) and a fixed set of opcodes; other opcodes are skipped.
// A region takes the most specific value of each opcode: its own, then its group's, its
// global's and its control's.
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vezu
{

/** One importer per file: make it, call importSfzFile once, discard it. Runs on the caller's
    thread and touches no shared state. */
class SfzImporter
{
public:
    /** Every rejected input. Structural faults of the target tree carry line 0. */
    struct SfzParsingError
    {
        SfzParsingError (int l, const juce::String& m) : line (l), message (m) {}

        /** "Line 4: No opcode found". */
        juce::String getErrorMessage() const { return "Line " + juce::String (line) + ": " + message; }

        int line = 0;
        juce::String message;
    };

    /** An SFZ file is a page of text; a larger one (or a device) is refused before it is read. */
    static constexpr juce::int64 maxFileBytes = (juce::int64) 16 << 20;

    /** In the order the opcodes are written to a sample (key after the keys it overrides). */
    enum class Opcode
    {
        sample,
        lokey,
        hikey,
        lovel,
        hivel,
        offset,
        end,
        loop_mode,
        loop_start,
        loop_end,
        tune,
        pitch_keycenter,
        volume,
        group_volume,
        pan,
        group_label,
        key,
        default_path,
        lorand,
        hirand,
        seq_length,
        seq_position,
        numOpcodes
    };

    class SfzOpcodeTarget : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<SfzOpcodeTarget>;
        using WeakPtr = juce::WeakReference<SfzOpcodeTarget, juce::ReferenceCountedObject>;

        /** Appends itself to the parent's children, which keep it alive. */
        explicit SfzOpcodeTarget (SfzOpcodeTarget* parent);
        ~SfzOpcodeTarget() override;

        virtual juce::String getHeaderText() const = 0;

        /** The stored value, or void when the target does not hold the opcode. */
        juce::var getOpcodeValue (Opcode o) const;

        /** The sample's path relative to the SFZ file (or absolute), built from default_path and
            sample. */
        juce::String getSampleFilename() const;

        /** The target itself when it is a group, else its parent's group; empty without one. */
        WeakPtr getParentGroup();

        // The importer's own description names the searches findGroup, findGlobal and
        // findControl; the sampler's summary calls the last two getParentGlobal and getParentControl.
        SfzOpcodeTarget* findGroup() { return getParentGroup().get(); }
        SfzOpcodeTarget* findGlobal();
        SfzOpcodeTarget* findControl();

        /** The target itself when it is a global, else the first one among its children, depth
            first. */
        SfzOpcodeTarget* findGlobalBelow();

        juce::NamedValueSet opcodes;
        juce::ReferenceCountedArray<SfzOpcodeTarget> children;
        WeakPtr parent;

    private:
        JUCE_DECLARE_WEAK_REFERENCEABLE (SfzOpcodeTarget)
    };

    struct Region : public SfzOpcodeTarget
    {
        using SfzOpcodeTarget::SfzOpcodeTarget;
        juce::String getHeaderText() const override { return "<region>"; }
    };

    struct Group : public SfzOpcodeTarget
    {
        explicit Group (SfzOpcodeTarget* parent);
        juce::String getHeaderText() const override { return "<group>"; }

        juce::String label;
    };

    struct Global : public SfzOpcodeTarget
    {
        using SfzOpcodeTarget::SfzOpcodeTarget;
        juce::String getHeaderText() const override { return "<global>"; }
    };

    struct Control : public SfzOpcodeTarget
    {
        using SfzOpcodeTarget::SfzOpcodeTarget;
        juce::String getHeaderText() const override { return "<control>"; }
    };

    explicit SfzImporter (const juce::File& sfzFile);

    /** The "samplemap" tree of the file; a file without headers gives one without samples.
        Throws SfzParsingError. */
    juce::ValueTree importSfzFile();

    static juce::String getOpcodeName (Opcode o);

    /** The opcode with that exact name, or numOpcodes. */
    static Opcode getOpcode (const juce::String& name);

    /** The sample property the opcode writes ("Unused" for those that write none). */
    static juce::Identifier getSampleIdForOpcode (Opcode o);

    static juce::var convertOpcodeValue (Opcode o, const juce::String& text);

    /** The note number a text names ("c4" 72, "F#3" 66, "Db3" 61); a text without a note name
        reads as an integer; a name outside 0 ... 127 gives -1. */
    static int getNoteNumber (const juce::String& text);

    /** The opcode tokens of one line (the part after its header); throws for a first token
        that is no opcode. */
    juce::StringArray splitLineIntoTokens (const juce::String& line) const;

    void applyOpcodeToken (const juce::String& token);
    void parseFile();
    void inheritParentOpcodes();

private:
    void makeCurrent (SfzOpcodeTarget* t);

    juce::File sfzFile;
    int lineCounter = 0;
    SfzOpcodeTarget::Ptr currentTarget, rootTarget;
};

} // namespace vezu
