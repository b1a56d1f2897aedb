// orvallis-render: renders a WAV file through the Orvallis plug-in, loaded as a host loads it.

#include "hosting/EditorCapture.h"
#include "hosting/PluginLoader.h"
#include "orvallis-render/Renderer.h"
#include "runtime/audio/WavChunkCheck.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <unistd.h>

namespace
{

void printUsage()
{
    std::cerr << "usage: orvallis-render [in.wav] out.wav [--preset FILE] [--sample-rate N] [--block-size N] [--plugin "
                 "PATH]\n"
                 "       orvallis-render --screenshot FILE [--zoom F] [--plugin PATH]\n"
                 "Without an input file a built-in test signal is rendered. --screenshot opens the plug-in's\n"
                 "editor on the X display and writes its picture as PNG; --zoom takes it at the interface zoom\n"
                 "F (0.5, 0.75, 1 or 1.25 in its list), in a fresh home as a new user sees it.\n";
}

// Redraws one line on stderr by returning the cursor to its start. The bar is 50 characters wide,
// two percent each: 0.375 gives 37 %, 18 marks and 32 blanks. Fractions must lie in 0..1, or the
// blank count would go negative.
class ProgressBar
{
public:
    explicit ProgressBar (bool enabled) : enabled (enabled) {}

    void update (double fraction)
    {
        if (!enabled)
            return;
        const auto percent = static_cast<int> (fraction * 100.0);
        // Progress arrives once per audio block; skipping equal percentages limits the output and
        // also lets the final newline appear once.
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        const auto filled = percent / 2;
        std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#')
                  << std::string (static_cast<size_t> (50 - filled), ' ') << "] " << percent << "%" << std::flush;
        if (percent == 100)
            std::cerr << "\n";
    }

private:
    bool enabled;
    // Starts at a value no percentage has, so 0 % is drawn too.
    int lastPercent = -1;
};

bool parseNumber (const juce::String& text, double& value)
{
    // Turns away signs and exponents such as "-5" or "1e3". An empty text passes here but reads as
    // 0 and fails the test below, which is how an option without its value is caught.
    if (!text.containsOnly ("0123456789."))
        return false;
    value = text.getDoubleValue();
    return value > 0.0;
}

// A fresh home whose settings hold one interface zoom, for as long as it lives: the plug-in
// reads its zoom from the user's settings file, which a screenshot leaves alone.
class ZoomedHome
{
public:
    // HOME is switched for the whole process, so this must exist before the plug-in loads and
    // outlive it. Check wasCreated afterwards: HOME is changed even when the settings could not be
    // written.
    explicit ZoomedHome (double zoom)
    {
        if (const char* old = std::getenv ("HOME"))
            previous = old;

        const auto settings = home.getChildFile (".config/Quorvane/Orvallis");
        ok = settings.createDirectory().wasOk() &&
             settings.getChildFile ("GeneralSettings.xml")
                 .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<GLOBAL_SETTINGS SCALE_FACTOR=\"" +
                                   juce::String (zoom) + "\"/>\n");
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    ~ZoomedHome()
    {
        // An empty previous means HOME was unset, so it is removed again instead of being set to
        // nothing.
        if (previous.isNotEmpty())
            ::setenv ("HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("HOME");

        home.deleteRecursively();
    }

    bool wasCreated() const noexcept { return ok; }

private:
    // Picks a name not yet in use, so deleting the folder at the end takes nothing that was there
    // before.
    const juce::File home{ juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getNonexistentChildFile ("orvallis-screenshot-home", {}) };
    juce::String previous;
    bool ok = false;
};

} // namespace

int main (int argc, char** argv)
{
    // Declared first and so destroyed last: windows and plug-in instances below need JUCE's
    // message manager until they are gone.
    juce::ScopedJuceInitialiser_GUI juceInit;

    vezu::render::Options options;
    options.plugin = juce::File (ORVALLIS_DEFAULT_VST3_PATH);
    juce::StringArray positional;
    juce::File screenshot;
    // Zero stands for "not given"; parseNumber accepts only positive values.
    double zoom = 0.0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Consumes the following argument by advancing i, so the loop does not take it for an
        // option or a file name. At the end of the line it yields an empty string.
        auto next = [&]() -> juce::String { return i + 1 < argc ? juce::String (argv[++i]) : juce::String(); };

        if (arg == "--help" || arg == "-h")
        {
            printUsage();
            return 0;
        }

        double number = 0.0;
        if (arg == "--screenshot")
            screenshot = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--zoom")
        {
            if (!parseNumber (next(), number) || number < 0.25 || number > 2.0)
            {
                std::cerr << "orvallis-render: --zoom needs a factor between 0.25 and 2\n";
                // Exit code 2 marks a wrong command line, 1 a run that failed.
                return 2;
            }
            zoom = number;
        }
        else if (arg == "--preset")
            options.preset = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--plugin")
            options.plugin = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (arg == "--sample-rate")
        {
            if (!parseNumber (next(), number) || number < vezu::render::limits::minSampleRate ||
                number > vezu::render::limits::maxSampleRate)
            {
                std::cerr << "orvallis-render: --sample-rate needs a rate between 8000 and 384000\n";
                return 2;
            }
            options.sampleRate = number;
        }
        else if (arg == "--block-size")
        {
            if (!parseNumber (next(), number) || number < 1.0 || number > 65536.0)
            {
                std::cerr << "orvallis-render: --block-size needs a size between 1 and 65536\n";
                return 2;
            }
            // Fractions are cut off: 512.7 becomes 512.
            options.blockSize = static_cast<int> (number);
        }
        else if (arg.startsWith ("--"))
        {
            std::cerr << "orvallis-render: unknown option " << arg << "\n";
            printUsage();
            return 2;
        }
        else
            positional.add (arg);
    }

    if (zoom > 0.0 && screenshot == juce::File())
    {
        std::cerr << "orvallis-render: --zoom goes with --screenshot\n";
        return 2;
    }

    if (screenshot != juce::File())
    {
        if (!positional.isEmpty())
        {
            printUsage();
            return 2;
        }

        // Declared before the window manager and the plug-in, so it is destroyed after both and
        // HOME stays switched while they live.
        std::optional<ZoomedHome> zoomedHome;

        // Without --zoom the left side is false, nothing is created and the user's own home is
        // used.
        if (zoom > 0.0 && !zoomedHome.emplace (zoom).wasCreated())
        {
            std::cerr << "orvallis-render: can't make a home for the zoomed editor\n";
            return 1;
        }

        // The window manager comes first: the plug-in's windows are made as it loads.
        vezu::hosting::WindowManagerScope wm;

        if (wm.getError().isNotEmpty())
        {
            std::cerr << "orvallis-render: can't show the editor: " << wm.getError() << "\n";
            return 1;
        }

        vezu::hosting::LoadedPlugin loaded;
        // No audio runs for a screenshot; the rate and block size are just what instantiation asks
        // for.
        auto result = vezu::hosting::loadVst3 (options.plugin, 44100.0, 512, loaded);

        if (result.wasOk())
            result = vezu::hosting::writeEditorScreenshot (*loaded.instance, screenshot);

        if (result.failed())
        {
            std::cerr << "orvallis-render: " << result.getErrorMessage() << "\n";
            return 1;
        }

        std::cout << "wrote " << screenshot.getFullPathName() << "\n";
        return 0;
    }

    if (positional.size() < 1 || positional.size() > 2)
    {
        printUsage();
        return 2;
    }

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (positional.size() == 2)
        options.input = cwd.getChildFile (positional[0]);
    // The last name is the output: index 0 when it stands alone, index 1 after an input.
    options.output = cwd.getChildFile (positional[positional.size() - 1]);

    // A bar only where someone watches, and only for files that take a while.
    double inputSeconds = 8.0;
    // Without an input, the 8 s of the test signal stand. They also stand for a file that can't be
    // opened: the bar stays off and render reports the error.
    if (options.input != juce::File())
    {
        juce::AudioFormatManager formats;
        vezu::registerBasicAudioFormats (formats);
        if (std::unique_ptr<juce::AudioFormatReader> reader{ formats.createReaderFor (options.input) })
            if (reader->sampleRate > 0.0)
                inputSeconds = static_cast<double> (reader->lengthInSamples) / reader->sampleRate;
    }
    // The bar goes to stderr, so that is the stream tested for a terminal; stdout keeps only the
    // closing message.
    ProgressBar bar (isatty (STDERR_FILENO) && inputSeconds > 30.0);

    const auto result = vezu::render::render (options, [&bar] (double f) { bar.update (f); });
    if (result.failed())
    {
        std::cerr << "orvallis-render: " << result.getErrorMessage() << "\n";
        return 1;
    }

    std::cout << "wrote " << options.output.getFullPathName() << "\n";
    return 0;
}
