// Shader objects: the text that gets compiled (files, includes, definitions, base-64 form),
// replay without an OpenGL context, and the screenshot hand-shake.

#include "engine/EngineTestSupport.h"

#include "scripting/drawing/ScriptShader.h"
#include "scripting/processor/JavascriptMidiProcessor.h"

namespace vezu::test
{
namespace
{
using ScriptingObjects::ScriptShader;

struct Shaders : ::testing::Test
{
    Shaders()
    {
        juce::ValueTree scripts ("ExternalScripts");

        auto add = [&] (const char* name, const char* content)
        {
            juce::ValueTree s ("Script");
            s.setProperty ("FileName", name, nullptr);
            s.setProperty ("Content", content, nullptr);
            scripts.appendChild (s, nullptr);
        };

        add ("glow.glsl", "void main()\n{\n#include \"common\"\n}");
        add ("common.glsl", "fragColor = tint();\n#include inner.glsl");
        add ("inner.glsl", "// inner");
        add ("self.glsl", "#include self");
        mc.setExternalScriptData (scripts);

        module.splitScriptIntoCallbacks ("function onNoteOn() {}\nfunction onNoteOff() {}\n"
                                         "function onController() {}\nfunction onTimer() {}\n"
                                         "function onControl(c, value) {}\n");
        module.compileScript();
    }

    juce::var eval (const juce::String& code)
    {
        auto* engine = module.getScriptEngine();
        return engine->evaluate (code);
    }

    HeadlessMainController mc;
    JavascriptMidiProcessor module{ &mc, "Script" };
    ScriptShader::Ptr shader{ new ScriptShader (&module) };
};
} // namespace

TEST_F (Shaders, TheCompiledTextIsDefinitionsHeaderAndTheFileWithItsIncludes)
{
    struct Case
    {
        const char* name;
        const char* code;
    };

    const Case cases[] = {
        { "glow", "void main()\n{\nfragColor = tint();\n// inner\n}" },
        { "glow.glsl", "void main()\n{\nfragColor = tint();\n// inner\n}" },
        { "missing", "" },
        // An include of itself stops instead of recursing for ever; the driver then rejects
        // the line that is left.
        { "self", "#include self" },
    };

    for (const auto& c : cases)
    {
        shader->setFragmentShader (c.name);
        EXPECT_EQ (shader->getShaderCode(), c.code) << c.name;
        EXPECT_EQ (shader->getCompiledCode(), ScriptShader::getHeader() + c.code) << c.name;
        EXPECT_TRUE (shader->isDirty());
    }

    EXPECT_TRUE (ScriptShader::getHeader().contains ("#define fragCoord _gl_fc()\n#define fragColor gl_FragColor\n"));
}

TEST_F (Shaders, DefinitionsBase64AndUniformsThroughTheScriptMethods)
{
    module.getScriptEngine()->registerNativeObject ("S", shader.get());
    eval ("S.setFragmentShader(\"glow\")");
    eval ("S.setPreprocessor(\"NUM\", 4)");
    eval ("S.setPreprocessor(\"MODE\", \"fast\")");
    EXPECT_TRUE (
        shader->getCompiledCode().startsWith ("#define NUM 4\n#define MODE fast\n" + ScriptShader::getHeader()));

    eval ("S.setPreprocessor(\"\", 0)");
    EXPECT_TRUE (shader->getCompiledCode().startsWith (ScriptShader::getHeader()));

    ScriptShader::Ptr other (new ScriptShader (&module));
    module.getScriptEngine()->registerNativeObject ("T", other.get());
    eval ("T.fromBase64(S.toBase64())");
    EXPECT_EQ (other->getShaderCode(), shader->getShaderCode());

    // Text that does not decode changes nothing.
    eval ("T.fromBase64(\"%%%\")");
    EXPECT_EQ (other->getShaderCode(), shader->getShaderCode());

    EXPECT_EQ ((int) eval ("S.GL_ONE_MINUS_SRC_ALPHA"), 771);
    EXPECT_TRUE (eval ("S.getOpenGLStatistics()").isVoid());
}

TEST_F (Shaders, WithoutAnOpenGLContextTheReplaySaysWhyAndKeepsTheCodeForLater)
{
    juce::StringArray messages;
    shader->addCompileListener ([&] (const juce::String& m) { messages.add (m); });

    juce::Image img (juce::Image::ARGB, 10, 10, true, juce::SoftwareImageType());
    juce::Graphics g (img);

    shader->draw (g, { 0, 0, 10, 10 }, 1.0f);
    EXPECT_EQ (shader->getCompileResult().getErrorMessage(), "uncompiled") << "nothing to draw yet";

    shader->setFragmentShader ("missing");
    shader->draw (g, { 0, 0, 10, 10 }, 1.0f);
    shader->setFragmentShader ("glow");
    shader->draw (g, { 0, 0, 10, 10 }, 2.0f);
    shader->draw (g, { 0, 0, 10, 10 }, 2.0f);

    EXPECT_EQ (messages.joinIntoString ("|"), "The shader has no code|OpenGL is not active");
    EXPECT_TRUE (shader->isDirty());
    EXPECT_EQ (img.getPixelAt (5, 5).getAlpha(), 0);

    const auto stats = shader->getOpenGLStatistics();
    EXPECT_EQ (stats["Vendor"].toString(), "Inactive");
    EXPECT_EQ (stats["GLSL Version"].toString(), "0.0.0");
    EXPECT_EQ ((int) stats["Major"], 0);
}

TEST_F (Shaders, AScreenshotWaitsOnlyForACompiledCachingShaderAndKeepsItsRender)
{
    shader->prepareScreenshot();
    EXPECT_FALSE (shader->isScreenshotPending()) << "not compiled";
    EXPECT_EQ (shader->waitForRender(), 0);

    shader->setCompileResult (juce::Result::ok());
    shader->prepareScreenshot();
    EXPECT_FALSE (shader->isScreenshotPending()) << "caching is off";

    module.getScriptEngine()->registerNativeObject ("S", shader.get());
    eval ("S.setEnableCachedBuffer(true)");
    shader->prepareScreenshot();
    EXPECT_TRUE (shader->isScreenshotPending());

    juce::Image render (juce::Image::ARGB, 4, 4, true);
    render.clear (render.getBounds(), juce::Colours::red);
    shader->storeCachedImage (render);
    EXPECT_FALSE (shader->isScreenshotPending());
    EXPECT_EQ (shader->waitForRender(), 0);

    // The kept render only stands in while the interface is being captured.
    EXPECT_FALSE (shader->getCachedImageForDrawing().isValid());
    ScriptShader::setScreenshotMode (true);
    EXPECT_TRUE (shader->getCachedImageForDrawing().isValid());

    juce::Image target (juce::Image::ARGB, 10, 10, true, juce::SoftwareImageType());
    {
        juce::Graphics g (target);
        shader->draw (g, { 2, 2, 4, 4 }, 1.0f);
    }
    ScriptShader::setScreenshotMode (false);
    EXPECT_EQ (target.getPixelAt (3, 3).getARGB(), 0xffff0000u);
    EXPECT_EQ (target.getPixelAt (8, 8).getAlpha(), 0);

    // A render with no screenshot waiting drops the kept one.
    shader->storeCachedImage (render);
    ScriptShader::setScreenshotMode (true);
    EXPECT_FALSE (shader->getCachedImageForDrawing().isValid());
    ScriptShader::setScreenshotMode (false);
}

} // namespace vezu::test
