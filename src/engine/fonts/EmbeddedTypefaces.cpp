// The font files are included by the assembler as they are (see the build's engine fonts).

#include "engine/fonts/EmbeddedTypefaces.h"

#ifndef ORVALLIS_ENGINE_FONT_DIR
#error "The build defines the folder of the engine's font files"
#endif

#define VEZU_EMBED_FONT(name, file)                                                                                    \
    asm(".section .rodata\n"                                                                                           \
        ".balign 16\n"                                                                                                 \
        ".hidden vezu_font_" #name "\n"                                                                                \
        ".hidden vezu_font_" #name "_end\n"                                                                            \
        "vezu_font_" #name ":\n"                                                                                       \
        ".incbin \"" ORVALLIS_ENGINE_FONT_DIR file "\"\n"                                                              \
        "vezu_font_" #name "_end:\n"                                                                                   \
        ".byte 0\n"                                                                                                    \
        ".previous\n");                                                                                                \
    extern "C" const unsigned char vezu_font_##name[];                                                                 \
    extern "C" const unsigned char vezu_font_##name##_end[];

VEZU_EMBED_FONT (ui_regular, "Lato-Regular.ttf")
VEZU_EMBED_FONT (ui_bold, "Lato-Bold.ttf")
VEZU_EMBED_FONT (mono_regular, "JetBrainsMono-Regular.ttf")
VEZU_EMBED_FONT (mono_bold, "JetBrainsMono-Bold.ttf")

namespace vezu::EmbeddedTypefaces
{

namespace
{

struct Faces
{
    juce::Typeface::Ptr uiRegular, uiBold, monoRegular, monoBold;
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
        new Releaser();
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

} // namespace vezu::EmbeddedTypefaces
