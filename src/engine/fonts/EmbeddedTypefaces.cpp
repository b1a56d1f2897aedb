// The font files are included by the assembler as they are (see the build's engine fonts).

#include "engine/fonts/EmbeddedTypefaces.h"

#include "runtime/containers/EmbeddedFile.h"

#ifndef ORVALLIS_ENGINE_FONT_DIR
#error "The build defines the folder of the engine's font files"
#endif

VEZU_EMBED_FILE (vezu_font_ui_regular, ORVALLIS_ENGINE_FONT_DIR "Lato-Regular.ttf")
VEZU_EMBED_FILE (vezu_font_ui_bold, ORVALLIS_ENGINE_FONT_DIR "Lato-Bold.ttf")
VEZU_EMBED_FILE (vezu_font_mono_regular, ORVALLIS_ENGINE_FONT_DIR "SourceCodePro-Regular.otf")
VEZU_EMBED_FILE (vezu_font_mono_bold, ORVALLIS_ENGINE_FONT_DIR "SourceCodePro-Bold.otf")

namespace vezu::EmbeddedTypefaces
{

namespace
{

struct Faces
{
    juce::Typeface::Ptr uiRegular, uiBold, monoRegular, monoBold;

    // Held, never read: in a process that never shuts JUCE down (a fuzzer, a tool) the releaser
    // stays reachable instead of counting as a leak at exit.
    const void* releaser = nullptr;
};

juce::Typeface::Ptr make (const unsigned char* start, const unsigned char* end)
{
    return juce::Typeface::createSystemTypefaceFor (start, (size_t) (end - start));
}

juce::CriticalSection& getLock()
{
    static juce::CriticalSection lock;
    return lock;
}

Faces& getStorage()
{
    static Faces faces;
    return faces;
}

/** Releases the typefaces when JUCE shuts down, before its font library goes: a typeface
    released after that (at static destruction) would touch freed memory. Created after the
    typefaces, so it is deleted before the font caches they created. */
struct Releaser final : public juce::DeletedAtShutdown
{
    ~Releaser() override
    {
        const juce::ScopedLock sl (getLock());
        getStorage() = {};
    }
};

/** A copy, made (again, after a shutdown of JUCE) when needed. */
Faces getFaces()
{
    const juce::ScopedLock sl (getLock());
    auto& faces = getStorage();

    if (faces.uiRegular == nullptr)
    {
        faces = { make (vezu_font_ui_regular, vezu_font_ui_regular_end),
                  make (vezu_font_ui_bold, vezu_font_ui_bold_end),
                  make (vezu_font_mono_regular, vezu_font_mono_regular_end),
                  make (vezu_font_mono_bold, vezu_font_mono_bold_end) };
        faces.releaser = new Releaser();
    }

    return faces;
}

} // namespace

juce::Typeface::Ptr getUIRegular()
{
    return getFaces().uiRegular;
}

juce::Typeface::Ptr getUIBold()
{
    return getFaces().uiBold;
}

juce::Typeface::Ptr getMonoRegular()
{
    return getFaces().monoRegular;
}

juce::Typeface::Ptr getMonoBold()
{
    return getFaces().monoBold;
}

juce::Font getUIFont (bool bold, float height)
{
    return juce::Font (bold ? getUIBold() : getUIRegular()).withHeight (height);
}

juce::Font boldOf (const juce::Font& f)
{
    const auto faces = getFaces();
    const auto name = f.getTypefaceName();
    const auto* own = f.getTypefacePtr().get();

    juce::Typeface::Ptr face;

    if (own == faces.monoRegular.get() || own == faces.monoBold.get() || name.startsWith ("Source Code Pro"))
        face = faces.monoBold;
    else if (own == faces.uiRegular.get() || own == faces.uiBold.get() || name == "Lato" ||
             name == juce::Font::getDefaultSansSerifFontName())
        face = faces.uiBold;

    if (face == nullptr)
        return f.boldened();

    juce::Font b (face);
    b.setHeight (f.getHeight());
    b.setHorizontalScale (f.getHorizontalScale());
    b.setExtraKerningFactor (f.getExtraKerningFactor());
    b.setUnderline (f.isUnderlined());

    if (f.isItalic())
        b = b.italicised();

    return b;
}

} // namespace vezu::EmbeddedTypefaces
