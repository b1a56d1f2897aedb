/*
 * Converts an SFZ text file into a "samplemap" tree with one "sample" child per region. Parsing
 * builds a tree of control, global, group and region sections and stores each opcode in the
 * section that is current at that moment. Inheritance then copies the values of the outer sections
 * into the regions, and the export reads the regions alone. These steps must run in that order, as
 * importSfzFile does. Input that breaks the expected structure ends the import with an
 * SfzParsingError.
 */
#include "modules/sampler/SfzImporter.h"
#include "runtime/text/BoundedFileRead.h"
#include "runtime/text/TextReaders.h"

#include "runtime/text/RegexHelpers.h"
#include "streaming/monolith/MonolithIds.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <iterator>

namespace vezu
{

namespace
{

// The order must match the Opcode enum, because names and enum values are converted into each
// other by index. The assertion below checks the count only, not the order.
const char* const opcodeNames[] = { "sample", "lokey",        "hikey",      "lovel",       "hivel", "offset",
                                    "end",    "loop_mode",    "loop_start", "loop_end",    "tune",  "pitch_keycenter",
                                    "volume", "group_volume", "pan",        "group_label", "key",   "default_path",
                                    "lorand", "hirand",       "seq_length", "seq_position" };

static_assert (std::size (opcodeNames) == (size_t) SfzImporter::Opcode::numOpcodes);

// False for null as well, since a dynamic_cast of null yields null.
template <typename T> bool isA (const SfzImporter::SfzOpcodeTarget* t)
{
    return dynamic_cast<const T*> (t) != nullptr;
}

// Tests t itself before climbing, so a section of type T finds itself; a null start gives null.
template <typename T> SfzImporter::SfzOpcodeTarget* findAbove (SfzImporter::SfzOpcodeTarget* t)
{
    for (; t != nullptr; t = t->parent.get())
        if (isA<T> (t))
            return t;

    return nullptr;
}

// CR, LF or CR LF; a text that ends with a break has one more, empty, line.
juce::StringArray splitLines (const juce::String& text)
{
    juce::StringArray lines;

    if (text.isEmpty())
        return lines;

    auto p = text.getCharPointer();
    auto start = p;

    for (;;)
    {
        const auto c = *p;

        if (c == 0)
        {
            lines.add (juce::String (start, p));
            break;
        }

        if (c == '\r' || c == '\n')
        {
            lines.add (juce::String (start, p));
            ++p;

            // At the end of the text p now stands on the terminating zero, so this look-ahead
            // stays inside the string. "a\r\nb" gives two lines, not three.
            if (c == '\r' && *p == '\n')
                ++p;

            start = p;
            continue;
        }

        ++p;
    }

    return lines;
}

bool isWhiteSpaceChar (juce::juce_wchar c)
{
    // 9 to 13 are tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= 9 && c <= 13);
}

juce::String trimLeadingWhiteSpace (const juce::String& s)
{
    int i = 0;

    while (i < s.length() && isWhiteSpaceChar (s[i]))
        ++i;

    return s.substring (i);
}

// True for an empty string too, which lets the callers skip empty lines and the empty tokens left
// by repeated blanks with one test.
bool isOnlyWhiteSpace (const juce::String& s)
{
    for (auto p = s.getCharPointer(); !p.isEmpty(); ++p)
        if (!isWhiteSpaceChar (*p))
            return false;

    return true;
}

// Semitones above C in either case; -1 marks a character that is no note letter.
int getSemitone (juce::juce_wchar letter)
{
    switch (juce::CharacterFunctions::toUpperCase (letter))
    {
    case 'C':
        return 0;
    case 'D':
        return 2;
    case 'E':
        return 4;
    case 'F':
        return 5;
    case 'G':
        return 7;
    case 'A':
        return 9;
    case 'B':
        return 11;
    default:
        return -1;
    }
}

// "Db3" -> "C#3": the note names searched for are spelled with sharps only. A flat below the
// lowest note becomes a text that names none. Searched as it stands, "Db3" would match the name
// "B3" inside it and put the region ten keys above where the file means it.
juce::String spellFlatsAsSharps (const juce::String& text)
{
    juce::String result;
    int i = 0;
    const int n = text.length();

    while (i < n)
    {
        const auto semitone = getSemitone (text[i]);

        // Only a lower-case b counts as the flat sign, while the note letter may have either case:
        // "bb3" is read as B flat 3 and becomes "A#3".
        if (semitone >= 0 && i + 1 < n && text[i + 1] == 'b')
        {
            int j = i + 2;
            const bool negative = j < n && text[j] == '-';

            if (negative)
                ++j;

            const int digitStart = j;

            // At most three digits are taken, which keeps the octave arithmetic far from
            // overflowing.
            while (j < n && juce::CharacterFunctions::isDigit (text[j]) && j - digitStart < 3)
                ++j;

            if (j > digitStart)
            {
                const int octave = text.substring (digitStart, j).getIntValue() * (negative ? -1 : 1);
                // Octave -2 starts at note 0, so middle C is C3. "Db3" gives (3 + 2) * 12 + 2 - 1
                // = 61, written "C#3"; "Cb-2" gives -1 and becomes "?".
                const int note = (octave + 2) * 12 + semitone - 1;

                result << (juce::isPositiveAndBelow (note, 128)
                               ? juce::MidiMessage::getMidiNoteName (note, true, true, 3)
                               : juce::String ("?"));
                i = j;
                continue;
            }
        }

        // Also reached by a letter and b without an octave, which are copied unchanged.
        result << juce::String::charToString (text[i]);
        ++i;
    }

    return result;
}

} // namespace

//==============================================================================
SfzImporter::SfzOpcodeTarget::SfzOpcodeTarget (SfzOpcodeTarget* p) : parent (p)
{
    // Constructing a section already hooks it below its parent, so the parser needs no separate
    // step to add it.
    if (p != nullptr)
        p->children.add (this);
}

SfzImporter::SfzOpcodeTarget::~SfzOpcodeTarget()
{
    // From here on weak references to this section read as null.
    masterReference.clear();
}

// Gives a void value for an opcode that was not set, which the export uses to tell "absent" from
// 0.
juce::var SfzImporter::SfzOpcodeTarget::getOpcodeValue (Opcode o) const
{
    if (auto* v = opcodes.getVarPointer (juce::Identifier (getOpcodeName (o))))
        return *v;

    return {};
}

juce::String SfzImporter::SfzOpcodeTarget::getSampleFilename() const
{
    // Joins default path and sample with exactly one slash: "Samples" and "/kick.wav" give
    // "Samples/kick.wav". Without a default path the joining slash would lead the result, so it is
    // removed at the end and "kick.wav" remains. Backslashes were already turned into slashes when
    // the opcodes were stored.
    auto path = getOpcodeValue (Opcode::default_path).toString();

    if (!path.endsWith ("/"))
        path << "/";

    auto sample = getOpcodeValue (Opcode::sample).toString();

    if (sample.startsWith ("/"))
        sample = sample.substring (1);

    path << sample;

    return path.startsWith ("/") ? path.substring (1) : path;
}

// A group returns itself; other sections ask their parent, and the result is null when no group
// lies above.
SfzImporter::SfzOpcodeTarget::WeakPtr SfzImporter::SfzOpcodeTarget::getParentGroup()
{
    if (isA<Group> (this))
        return WeakPtr (this);

    if (auto* p = parent.get())
        return p->getParentGroup();

    return {};
}

SfzImporter::SfzOpcodeTarget* SfzImporter::SfzOpcodeTarget::findGlobal()
{
    return findAbove<Global> (this);
}

SfzImporter::SfzOpcodeTarget* SfzImporter::SfzOpcodeTarget::findControl()
{
    return findAbove<Control> (this);
}

// Searches downwards, depth first, and returns the first global met, the section itself included.
SfzImporter::SfzOpcodeTarget* SfzImporter::SfzOpcodeTarget::findGlobalBelow()
{
    if (isA<Global> (this))
        return this;

    for (auto* c : children)
        if (auto* g = c->findGlobalBelow())
            return g;

    return nullptr;
}

SfzImporter::Group::Group (SfzOpcodeTarget* p) : SfzOpcodeTarget (p)
{
    // The base constructor has already added this group to its parent, so the count includes it
    // and the first one is "Group 1".
    label = "Group " + juce::String (p != nullptr ? p->children.size() : 1);
}

//==============================================================================
SfzImporter::SfzImporter (const juce::File& f) : sfzFile (f) {}

juce::String SfzImporter::getOpcodeName (Opcode o)
{
    return juce::isPositiveAndBelow ((int) o, (int) Opcode::numOpcodes) ? opcodeNames[(int) o] : "";
}

// The comparison is case-sensitive; numOpcodes is the answer for an unknown name.
SfzImporter::Opcode SfzImporter::getOpcode (const juce::String& name)
{
    for (int i = 0; i < (int) Opcode::numOpcodes; ++i)
        if (name == opcodeNames[i])
            return (Opcode) i;

    return Opcode::numOpcodes;
}

// Unused marks the opcodes without a sample property of their own. The random range and sequence
// opcodes are among them because the export combines them into the round-robin group.
juce::Identifier SfzImporter::getSampleIdForOpcode (Opcode o)
{
    switch (o)
    {
    case Opcode::sample:
        return SampleIds::FileName;
    case Opcode::lokey:
        return SampleIds::LoKey;
    case Opcode::hikey:
        return SampleIds::HiKey;
    case Opcode::lovel:
        return SampleIds::LoVel;
    case Opcode::hivel:
        return SampleIds::HiVel;
    case Opcode::offset:
        return SampleIds::SampleStart;
    case Opcode::end:
        return SampleIds::SampleEnd;
    case Opcode::loop_mode:
        return SampleIds::LoopEnabled;
    case Opcode::loop_start:
        return SampleIds::LoopStart;
    case Opcode::loop_end:
        return SampleIds::LoopEnd;
    case Opcode::tune:
        return SampleIds::Pitch;
    case Opcode::pitch_keycenter:
        return SampleIds::Root;
    case Opcode::volume:
    case Opcode::group_volume:
        return SampleIds::Volume;
    case Opcode::pan:
        return SampleIds::Pan;
    case Opcode::key:
        return SampleIds::Root;
    case Opcode::group_label:
    case Opcode::default_path:
    case Opcode::lorand:
    case Opcode::hirand:
    case Opcode::seq_length:
    case Opcode::seq_position:
    case Opcode::numOpcodes:
        break;
    }

    return SampleIds::Unused;
}

int SfzImporter::getNoteNumber (const juce::String& text)
{
    // Text without a note name is read as a plain number, so "60" gives 60. The letter b belongs
    // to the pattern, so "Db3" passes through its "b3".
    if (!RegexHelpers::search ("[A-Ga-g]#?-?[0-9]", text))
        return text.getIntValue();

    // Flats must be respelled before the upper-casing, which would turn the flat sign into a note
    // letter.
    const auto spelled = spellFlatsAsSharps (text).toUpperCase();

    for (int n = 0; n < 128; ++n)
        if (spelled.contains (juce::MidiMessage::getMidiNoteName (n, true, true, 3)))
            return n;

    // A name outside the MIDI range, such as "G9", ends here.
    return -1;
}

juce::var SfzImporter::convertOpcodeValue (Opcode o, const juce::String& text)
{
    switch (o)
    {
    // Paths are later joined and tested with forward slashes only, so backslashes are replaced at
    // this point.
    case Opcode::sample:
    case Opcode::default_path:
    case Opcode::group_label:
        return text.replaceCharacter ('\\', '/');
    case Opcode::lokey:
    case Opcode::hikey:
    case Opcode::pitch_keycenter:
        return getNoteNumber (text);
    // Only loop_continuous turns the loop on; other modes such as no_loop give 0.
    case Opcode::loop_mode:
        return text == "loop_continuous" ? 1 : 0;
    case Opcode::lorand:
    case Opcode::hirand:
        return readDoubleValue (text);
    case Opcode::lovel:
    case Opcode::hivel:
    case Opcode::offset:
    case Opcode::end:
    case Opcode::loop_start:
    case Opcode::loop_end:
    case Opcode::tune:
    case Opcode::volume:
    case Opcode::group_volume:
    case Opcode::pan:
    case Opcode::key:
    case Opcode::seq_length:
    case Opcode::seq_position:
    case Opcode::numOpcodes:
        break;
    }

    return text.getIntValue();
}

//==============================================================================
juce::StringArray SfzImporter::splitLineIntoTokens (const juce::String& line) const
{
    // Drops the section header, so opcodes on the header's own line are read like those on later
    // lines.
    const auto afterHeader = line.containsChar ('>') ? line.fromFirstOccurrenceOf (">", false, false) : line;

    juce::StringArray raw;
    raw.addTokens (afterHeader, " ", "");

    juce::StringArray tokens;

    for (const auto& t : raw)
    {
        if (isOnlyWhiteSpace (t))
            continue;

        // A piece without '=' continues the previous value: "sample=My Kick.wav lokey=36" gives
        // "sample=My Kick.wav" and "lokey=36". With no piece before it there is nothing to
        // continue, and the line is rejected.
        if (t.containsChar ('='))
            tokens.add (t);
        else if (tokens.isEmpty())
            throw SfzParsingError (lineCounter, "Invalid token!");
        else
            tokens.getReference (tokens.size() - 1) << " " << t; // a file name with blanks
    }

    return tokens;
}

void SfzImporter::applyOpcodeToken (const juce::String& token)
{
    // Exactly one '=' with text around it is expected; "a=b=c" splits into three parts and throws.
    const auto parts = juce::StringArray::fromTokens (token, "=", "");

    if (parts.size() != 2)
        throw SfzParsingError (lineCounter, "No opcode found");

    const auto o = getOpcode (parts[0]);

    // An unknown opcode is skipped, so a file that uses others can still be imported.
    if (o == Opcode::numOpcodes)
        return;

    // The label is kept in the group itself rather than in its opcodes, so inheritance does not
    // carry it to the regions. It is accepted only while a group is the current section.
    if (o == Opcode::group_label)
    {
        auto* g = dynamic_cast<Group*> (currentTarget.get());

        if (g == nullptr)
            throw SfzParsingError (0, "type mismatch");

        g->label = parts[1];
        return;
    }

    if (currentTarget == nullptr)
        throw SfzParsingError (lineCounter, "No Region for opcode");

    // Setting an opcode twice in the same section keeps the later value.
    currentTarget->opcodes.set (juce::Identifier (parts[0]), convertOpcodeValue (o, parts[1]));
}

void SfzImporter::makeCurrent (SfzOpcodeTarget* t)
{
    currentTarget = t;

    // A section without a parent is the top of its tree and becomes the root; sections below it
    // leave the root alone.
    if (t != nullptr && t->parent.get() == nullptr)
        rootTarget = t;
}

void SfzImporter::parseFile()
{
    juce::String text;

    // A file that does not exist leaves the text empty, and the import then yields a map without
    // samples.
    if (sfzFile.existsAsFile() &&
        BoundedFileRead::readText (sfzFile, text, maxFileBytes) == BoundedFileRead::Outcome::tooLarge)
        throw SfzParsingError (0, BoundedFileRead::describeTooLarge (sfzFile, maxFileBytes));

    const auto lines = splitLines (text);

    for (int i = 0; i < lines.size(); ++i)
    {
        auto line = trimLeadingWhiteSpace (lines[i]);

        // Comments are cut before the header tests and the token split, so a commented-out header
        // or opcode has no effect.
        if (const int comment = line.indexOf ("//"); comment >= 0)
            line = line.substring (0, comment);

        // Counted before blank lines are skipped, so that they are included in the line number an
        // error reports.
        ++lineCounter;

        if (isOnlyWhiteSpace (line))
            continue;

        if (line.startsWith ("<control>"))
        {
            // The control sits above everything: it starts a tree of its own.
            makeCurrent (new Control (nullptr));
        }
        else if (line.startsWith ("<global>"))
        {
            // Climbs from the current section to its control; without one the new global is the
            // top of its own tree.
            auto* control = currentTarget != nullptr ? currentTarget->findControl() : nullptr;
            makeCurrent (new Global (control));
        }
        else if (line.startsWith ("<group>"))
        {
            // A file may open with a group. An implicit global is made current first, so that the
            // lookup below finds it.
            if (currentTarget == nullptr)
                makeCurrent (new Global (nullptr));

            // From a region the search climbs through its group to the global, so the new group
            // becomes a sibling of the previous one.
            auto* global = currentTarget->findGlobal();

            // A control followed directly by groups: they share an implicit global below it.
            if (global == nullptr && isA<Control> (currentTarget.get()))
                global = new Global (currentTarget.get());

            if (global == nullptr)
                throw SfzParsingError (lineCounter, "no valid parent for group");

            // No line is left that could hold a region for this group.
            if (i == lines.size() - 1)
                throw SfzParsingError (lineCounter, "Empty Group");

            makeCurrent (new Group (global));
        }
        else if (line.startsWith ("<region>"))
        {
            SfzOpcodeTarget* group = nullptr;

            if (currentTarget == nullptr)
            {
                // A region that opens the file gets both an implicit global and an implicit group.
                makeCurrent (new Global (nullptr));
                group = new Group (currentTarget.get());
            }
            else if (isA<Control> (currentTarget.get()))
            {
                // Neither section is made current: their constructors link them below the control,
                // and the region made current afterwards reaches them through its parents.
                group = new Group (new Global (currentTarget.get()));
            }
            else
            {
                group = currentTarget->findGroup();

                // The importer's own description gives this text for a region without a group; the
                // group lookup's summary (setCurrentTargetToGroup) reports "no valid parent for
                // group", the text of a group header without a global section.
                if (group == nullptr)
                    throw SfzParsingError (lineCounter, "No Group for region");
            }

            makeCurrent (new Region (group));
        }

        // Runs for header lines too, which is why the new section has to be current by now.
        for (const auto& token : splitLineIntoTokens (line))
            applyOpcodeToken (token);
    }
}

namespace
{

// Looks upwards from the section parsed last, and only if that fails downwards from the root.
SfzImporter::SfzOpcodeTarget* getImportedGlobal (SfzImporter::SfzOpcodeTarget* current,
                                                 SfzImporter::SfzOpcodeTarget* root)
{
    if (current != nullptr)
        if (auto* g = current->findGlobal())
            return g;

    return root != nullptr ? root->findGlobalBelow() : nullptr;
}

template <typename Fn> void forEachRegion (SfzImporter::SfzOpcodeTarget& global, Fn&& fn)
{
    int groupNumber = 0;

    for (auto* group : global.children)
    {
        // Numbers start at 1 and count groups without regions too: after an empty second group the
        // third is still 3.
        ++groupNumber;

        for (auto* region : group->children)
        {
            // The callbacks treat what they receive as a region, so any other section directly
            // below a group stops the import.
            if (dynamic_cast<SfzImporter::Region*> (region) == nullptr)
                throw SfzImporter::SfzParsingError (0, "type mismatch");

            fn (*region, *group, groupNumber);
        }
    }
}

} // namespace

void SfzImporter::inheritParentOpcodes()
{
    auto* global = getImportedGlobal (currentTarget.get(), rootTarget.get());

    if (global == nullptr)
        return;

    auto* control = global->findControl();

    // Most specific first: a value the region (or a nearer parent) holds is kept.
    forEachRegion (*global,
                   [&] (SfzOpcodeTarget& region, SfzOpcodeTarget& group, int)
                   {
                       // The order decides, because the first source to supply a value wins: with
                       // volume -6 in the group and -3 in the global, a region without its own
                       // volume gets -6. The control may be null.
                       for (auto* source : { &group, global, control })
                       {
                           if (source == nullptr)
                               continue;

                           for (const auto& nv : source->opcodes)
                               if (!region.opcodes.contains (nv.name))
                                   region.opcodes.set (nv.name, nv.value);
                       }
                   });
}

juce::ValueTree SfzImporter::importSfzFile()
{
    // Inheritance copies values, so the whole file has to be read before it runs.
    parseFile();
    inheritParentOpcodes();

    juce::ValueTree map ("samplemap");
    map.setProperty ("RelativePath", 0, nullptr);
    map.setProperty (SampleIds::FileName, sfzFile.getFullPathName(), nullptr);
    map.setProperty ("SaveMode", 1, nullptr);

    auto* global = getImportedGlobal (currentTarget.get(), rootTarget.get());
    int numGroups = 1;

    if (global != nullptr)
    {
        // At least 1, even for a global without groups; the region loop raises it when a
        // round-robin group lies higher.
        numGroups = juce::jmax (1, global->children.size());
        int id = 1;
        const auto folder = sfzFile.getParentDirectory();

        forEachRegion (*global,
                       [&] (SfzOpcodeTarget& region, SfzOpcodeTarget&, int groupNumber)
                       {
                           juce::ValueTree s ("sample");
                           s.setProperty (SampleIds::ID, id++, nullptr);
                           // The full velocity range is written first, so that lovel and hivel can
                           // replace it in the loop below.
                           s.setProperty (SampleIds::LoVel, 0, nullptr);
                           s.setProperty (SampleIds::HiVel, 127, nullptr);

                           // Opcodes are applied in enum order, not in the order of the file. As
                           // key comes after lokey, hikey and pitch_keycenter, it replaces all
                           // three when present.
                           for (int i = 0; i < (int) Opcode::numOpcodes; ++i)
                           {
                               const auto o = (Opcode) i;
                               const auto v = region.getOpcodeValue (o);

                               // The group volume is left out here because it is added to the
                               // region's volume after the loop.
                               if (v.isVoid() || o == Opcode::group_label || o == Opcode::group_volume)
                                   continue;

                               if (o == Opcode::key)
                               {
                                   for (auto p : { SampleIds::Root, SampleIds::LoKey, SampleIds::HiKey })
                                       s.setProperty (p, v, nullptr);
                               }
                               else if (o == Opcode::sample)
                               {
                                   // The region has inherited default_path by now, so the name is
                                   // complete and is resolved against the folder of the SFZ file.
                                   s.setProperty (SampleIds::FileName,
                                                  folder.getChildFile (region.getSampleFilename()).getFullPathName(),
                                                  nullptr);
                               }
                               else if (const auto id = getSampleIdForOpcode (o); id != SampleIds::Unused)
                               {
                                   s.setProperty (id, v, nullptr);
                               }
                           }

                           // An absent opcode counts as 0: a volume of -6 and a group volume of 2
                           // give -4. The sum replaces the volume the loop has written.
                           const int volume = (int) region.getOpcodeValue (Opcode::volume) +
                                              (int) region.getOpcodeValue (Opcode::group_volume);
                           s.setProperty (SampleIds::Volume, volume, nullptr);

                           const double lo = region.getOpcodeValue (Opcode::lorand);
                           // Keeps the range from being negative. With neither opcode set both
                           // ends are 0, which means no random range.
                           const double hi = juce::jmax ((double) region.getOpcodeValue (Opcode::hirand), lo);
                           const int seqLength = region.getOpcodeValue (Opcode::seq_length);
                           int rrGroup = 0;

                           // The position of the range among ranges of equal width gives the
                           // group: 0.25 to 0.5 is 0.25 / 0.25 + 1 = 2. Rounding absorbs shortened
                           // decimals: 0.666 to 1 gives 1.994, which becomes 2 and so group 3,
                           // where cutting off would give 2.
                           if (hi != lo)
                               rrGroup = (int) std::nearbyint (lo / (hi - lo)) + 1;
                           else if (seqLength != 0)
                               rrGroup = region.getOpcodeValue (Opcode::seq_position);

                           // Also covers a sequence length without a position, which reads as 0;
                           // the group's place in the file then decides.
                           if (rrGroup == 0)
                               rrGroup = groupNumber;

                           s.setProperty (SampleIds::RRGroup, rrGroup, nullptr);
                           // The amount has to cover the highest group in use: one SFZ group whose
                           // regions have sequence positions 1 to 4 ends with 4.
                           numGroups = juce::jmax (numGroups, rrGroup);
                           map.appendChild (s, nullptr);
                       });
    }

    // Written after the loop, when the highest group is known; a file without a global section
    // gives 1.
    map.setProperty ("RRGroupAmount", numGroups, nullptr);
    return map;
}

} // namespace vezu
