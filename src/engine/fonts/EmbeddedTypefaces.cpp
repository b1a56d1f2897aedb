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

#define VEZU_TYPEFACE_GETTER(function, name)                                                                           \
    juce::Typeface::Ptr function()                                                                                     \
    {                                                                                                                  \
        static const juce::Typeface::Ptr t = juce::Typeface::createSystemTypefaceFor (                                 \
            vezu_font_##name, (size_t) (vezu_font_##name##_end - vezu_font_##name));                                   \
        return t;                                                                                                      \
    }

VEZU_TYPEFACE_GETTER (getUIRegular, ui_regular)
VEZU_TYPEFACE_GETTER (getUIBold, ui_bold)
VEZU_TYPEFACE_GETTER (getMonoRegular, mono_regular)
VEZU_TYPEFACE_GETTER (getMonoBold, mono_bold)

} // namespace vezu::EmbeddedTypefaces
