// orvallis-pack: the build's packer of the embedded project.
//
//   orvallis-pack pack <output folder> <project folder>...
//   orvallis-pack list <pool file>
//   orvallis-pack train-dictionary --id <hex id> --size <bytes> [--trailing-zeros <n>]
//                                  --output <file> <input files or folders>...

#include "orvallis-pack/DictionaryTrainer.h"
#include "orvallis-pack/ProjectPacker.h"

#include <iostream>

namespace
{

// Command-line front end that picks a subcommand by the first argument and turns the remaining
// strings into files and settings. Each subcommand receives the whole list including its own name,
// so its operands start at index 1. The exit code is 0 on success, 1 when the work fails and 2
// when the arguments are wrong.
int usage()
{
    std::cerr << "usage:\n"
                 "  orvallis-pack pack <output folder> <project folder>...\n"
                 "  orvallis-pack list <pool file>\n"
                 "  orvallis-pack train-dictionary --id <hex id> --size <bytes> [--trailing-zeros <n>] --output <file> "
                 "<inputs>...\n";
    return 2;
}

int fail (const juce::Result& r)
{
    std::cerr << "orvallis-pack: " << r.getErrorMessage() << "\n";
    return 1;
}

// getChildFile returns an absolute path unchanged, so both relative and absolute arguments work.
juce::File argumentFile (const juce::String& argument)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (argument);
}

int pack (const juce::StringArray& args)
{
    // The command name, the output folder and at least one project folder.
    if (args.size() < 3)
        return usage();

    juce::Array<juce::File> projects;
    // The order given on the command line is kept, because the packer lets later projects override
    // earlier ones.
    for (int i = 2; i < args.size(); ++i)
        projects.add (argumentFile (args[i]));

    orvallis::pack::ProjectPacker packer (projects, argumentFile (args[1]));
    if (auto r = packer.packAll(); r.failed())
        return fail (r);

    for (const auto& block : packer.getPackedBlocks())
    {
        std::cout << block.fileName << ": " << block.size << " bytes";
        // An unpacked size of 0 marks a pool file, which is reported by its item count; the tree
        // blocks carry their unpacked size instead.
        if (block.unpackedSize > 0)
            std::cout << ", " << block.unpackedSize << " unpacked";
        else
            std::cout << ", " << block.numItems << " items";
        std::cout << "\n";
    }

    return 0;
}

int list (const juce::StringArray& args)
{
    if (args.size() != 2)
        return usage();

    juce::StringArray lines;
    if (auto r = orvallis::pack::listPoolFile (argumentFile (args[1]), lines); r.failed())
        return fail (r);

    for (const auto& line : lines)
        std::cout << line << "\n";

    return 0;
}

int train (const juce::StringArray& args)
{
    orvallis::pack::DictionarySettings settings;
    juce::File output;
    juce::Array<juce::File> inputs;

    for (int i = 1; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // An option that comes last without a value fails all the tests that need one, reaches the
        // "--" branch and ends in the usage text.
        const auto hasValue = i + 1 < args.size();

        // Dropping the "x" lets the id be written with or without its prefix: "0x1F" becomes
        // "01F", which reads as 31.
        if (a == "--id" && hasValue)
            settings.id = juce::uint32 (args[++i].removeCharacters ("x").getHexValue64());
        else if (a == "--size" && hasValue)
            settings.size = size_t (args[++i].getLargeIntValue());
        else if (a == "--trailing-zeros" && hasValue)
            settings.trailingZeros = args[++i].getIntValue();
        else if (a == "--output" && hasValue)
            output = argumentFile (args[++i]);
        else if (a.startsWith ("--"))
            return usage();
        else
            inputs.add (argumentFile (a));
    }

    // The default values double as "not given", so an explicit id or size of 0 is refused too. The
    // trailing zeros are optional and default to none.
    if (settings.id == 0 || settings.size == 0 || output == juce::File() || inputs.isEmpty())
        return usage();

    juce::MemoryBlock dictionary;
    if (auto r = orvallis::pack::trainDictionary (inputs, settings, dictionary); r.failed())
        return fail (r);

    // The parent folder is created first, as the output may go to a build folder that doesn't
    // exist yet.
    if (!output.getParentDirectory().createDirectory() ||
        !output.replaceWithData (dictionary.getData(), dictionary.getSize()))
        return fail (juce::Result::fail ("Can't write " + output.getFullPathName()));

    std::cout << output.getFileName() << ": " << dictionary.getSize() << " bytes\n";
    return 0;
}

} // namespace

int main (int argc, char* argv[])
{
    // Stays alive for the whole run, since the subcommands work with JUCE objects throughout.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;
    // Starts at 1 to skip the program name, which makes args[0] the subcommand.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
        return usage();

    if (args[0] == "pack")
        return pack (args);
    if (args[0] == "list")
        return list (args);
    if (args[0] == "train-dictionary")
        return train (args);

    return usage();
}
