// Shader objects: the text that gets compiled (files, includes, definitions, base-64 form),
// replay without an OpenGL context, and the screenshot hand-shake.

#include "scripting/drawing/ScriptShader.h"
#include "engine/MainController.h"
#include "scripting/processor/ScriptTestModule.h"
#include "scripting/processor/JavascriptMidiProcessor.h"
#include "support/ExternalScripts.h"
#include "support/ScriptedInterface.h"

#include <atomic>
#include <thread>

namespace vezu::test
{
namespace
{
using ScriptingObjects::ScriptShader;

// The fixture gives each test its own controller, module and shader, so code, definitions and
// compile results set in one test do not carry over to the next.
struct Shaders : ::testing::Test
{
    Shaders()
    {
        // The four files cover the include spellings: glow names common in quotes without an
        // extension, common names inner.glsl bare with its extension, and self includes itself.
        mc.setExternalScriptData (externalScripts ({ { "glow.glsl", "void main()\n{\n#include \"common\"\n}" },
                                                     { "common.glsl", "fragColor = tint();\n#include inner.glsl" },
                                                     { "inner.glsl", "// inner" },
                                                     { "self.glsl", "#include self" } }));

        compileScript (module, {});
    }

    // Evaluates one script expression in the module's engine. No Result is looked at, so a call
    // that fails shows up only in the expectations that follow it.
    juce::var eval (const juce::String& code)
    {
        auto* engine = module.getScriptEngine();
        return engine->evaluate (code);
    }

    // The order of these members matters: the module is built from the controller and the shader
    // from the module, and they are destroyed in reverse, so neither outlives what it was built
    // on.
    HeadlessModuleHost mc;
    JavascriptMidiProcessor module{ mc.controller(), "Script" };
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

    // For glow, the line with the include of common is replaced by the two lines of common.glsl,
    // and the second of those by the text of inner.glsl, which gives five lines. The name works
    // with or without its extension, and an unknown name gives empty code.
    const Case cases[] = {
        { "glow", "void main()\n{\nfragColor = tint();\n// inner\n}" },
        { "glow.glsl", "void main()\n{\nfragColor = tint();\n// inner\n}" },
        { "missing", "" },
        // An include of itself stops instead of recursing for ever; the driver then rejects
        // the line that is left.
        { "self", "#include self" },
    };

    // One shader goes through all the cases, so each also checks that the text of the case before
    // it is gone; "missing" has to empty the code that glow.glsl left.
    for (const auto& c : cases)
    {
        shader->setFragmentShader (c.name);
        EXPECT_EQ (shader->getShaderCode(), c.code) << c.name;
        // No definitions are set in this test, so the header comes first. With definitions set,
        // they would stand in front of it.
        EXPECT_EQ (shader->getCompiledCode(), ScriptShader::getHeader() + c.code) << c.name;
        EXPECT_TRUE (shader->isDirty());
    }

    // These two defines let shader text use its own names: fragCoord becomes a function call, and
    // a line such as glow's "fragColor = tint();" writes to OpenGL's gl_FragColor.
    EXPECT_TRUE (ScriptShader::getHeader().contains ("#define fragCoord _gl_fc()\n#define fragColor gl_FragColor\n"));
}

TEST_F (Shaders, CompileResultsReachTheRecordsOfTheFileAndItsIncludes)
{
    // A second module on the same controller that does report a scripts folder. The fixture's own
    // module is kept for the case without one at the end.
    struct ModuleWithScripts : public ScriptTestModule
    {
        using ScriptTestModule::ScriptTestModule;
        juce::File getScriptsFolder() const override { return juce::File ("/project/Scripts"); }
    };

    ModuleWithScripts withFolder (mc.controller());
    ScriptShader::Ptr s (new ScriptShader (&withFolder));
    s->setFragmentShader ("glow");

    // Records come in the order the includes are met: the file itself first, then common, then
    // inner. That is why getLast() below is the record of inner.glsl.
    const auto records = s->getIncludedFiles();
    juce::StringArray names;

    for (auto* r : records)
        names.add (r->getFile().getFullPathName());

    EXPECT_EQ (names.joinIntoString (" "),
               "/project/Scripts/glow.glsl /project/Scripts/common.glsl /project/Scripts/inner.glsl");
    // The pointers are compared, not the paths: the shader lists the very record the controller
    // hands out, so errors set through the shader are seen by whoever asks the controller for that
    // file.
    EXPECT_EQ (mc.controller()->getExternalScriptFile (juce::File ("/project/Scripts/inner.glsl"), false).get(),
               records.getLast());

    // The order of the results counts. The success follows a failure, so it has to clear errors
    // that are really there, and the last failure has no message yet must still leave an error in
    // each record.
    for (const auto& [result, failed] :
         { std::pair (juce::Result::fail ("0:3: error: x"), true), std::pair (juce::Result::ok(), false),
           std::pair (juce::Result::fail (""), true) })
    {
        s->setCompileResult (result);

        for (auto* r : records)
            EXPECT_EQ (r->getRuntimeErrors().isEmpty(), !failed) << result.getErrorMessage();
    }

    // Without a scripts folder (the plug-in) there are no records to tell.
    shader->setFragmentShader ("glow");
    EXPECT_TRUE (shader->getIncludedFiles().isEmpty());
}

TEST_F (Shaders, DefinitionsBase64AndUniformsThroughTheScriptMethods)
{
    // Makes the shader reachable from script code under the name S, so that the calls below run
    // through its script methods instead of the C++ ones.
    module.getScriptEngine()->registerNativeObject ("S", shader.get());
    eval ("S.setFragmentShader(\"glow\")");
    eval ("S.setPreprocessor(\"NUM\", 4)");
    eval ("S.setPreprocessor(\"MODE\", \"fast\")");
    // Definitions stand before the header in the order they were set, and numbers and strings are
    // both written as plain text: 4 gives "#define NUM 4", "fast" gives "#define MODE fast".
    EXPECT_TRUE (
        shader->getCompiledCode().startsWith ("#define NUM 4\n#define MODE fast\n" + ScriptShader::getHeader()));

    // An empty name removes the definitions set so far, so the compiled text starts with the
    // header again.
    eval ("S.setPreprocessor(\"\", 0)");
    EXPECT_TRUE (shader->getCompiledCode().startsWith (ScriptShader::getHeader()));

    ScriptShader::Ptr other (new ScriptShader (&module));
    module.getScriptEngine()->registerNativeObject ("T", other.get());
    // A round trip between two shaders: the second has no code of its own yet, so a match can only
    // come from the decoded text.
    eval ("T.fromBase64(S.toBase64())");
    EXPECT_EQ (other->getShaderCode(), shader->getShaderCode());

    // Text that does not decode changes nothing.
    eval ("T.fromBase64(\"%%%\")");
    EXPECT_EQ (other->getShaderCode(), shader->getShaderCode());

    // 771 is 0x0303, the value OpenGL itself gives this blend factor, so the constant can go
    // straight to a GL call.
    EXPECT_EQ ((int) eval ("S.GL_ONE_MINUS_SRC_ALPHA"), 771);
    EXPECT_TRUE (eval ("S.getOpenGLStatistics()").isVoid());
}

TEST_F (Shaders, WithoutAnOpenGLContextTheReplayKeepsTheCodeAndTheResultForLater)
{
    juce::StringArray messages;
    shader->addCompileListener ([&] (const juce::String& m) { messages.add (m); });

    // A software image gives a Graphics that paints into memory, so no OpenGL context is active
    // while the shader draws.
    juce::Image img (juce::Image::ARGB, 10, 10, true, juce::SoftwareImageType());
    juce::Graphics g (img);

    // Four draws cover the states a replay can meet: no file set, a file with empty code, new
    // code, and the same code again.
    shader->draw (g, { 0, 0, 10, 10 }, 1.0f);
    shader->setFragmentShader ("missing");
    shader->draw (g, { 0, 0, 10, 10 }, 1.0f);
    shader->setFragmentShader ("glow");
    shader->draw (g, { 0, 0, 10, 10 }, 2.0f);
    shader->draw (g, { 0, 0, 10, 10 }, 2.0f);

    EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("|");
    // This is the result a shader starts with. Finding it here shows that none of the draws
    // recorded a success or a failure, so a later draw with a context still has the code to
    // compile.
    EXPECT_EQ (shader->getCompileResult().getErrorMessage(), "uncompiled");
    EXPECT_TRUE (shader->isDirty());
    // The image was cleared to transparent when it was made, so zero alpha in the middle of the
    // drawn area means nothing was painted there.
    EXPECT_EQ (img.getPixelAt (5, 5).getAlpha(), 0);
    EXPECT_TRUE (shader->getOpenGLStatistics().isVoid()) << "no context to ask";
}

TEST_F (Shaders, AScreenshotWaitsOnlyForACompiledCachingShaderAndKeepsItsRender)
{
    // Two conditions must hold before a screenshot waits for a shader: a successful compile result
    // and enabled caching. They are met one after the other here, and waitForRender() returns 0
    // while nothing is pending.
    shader->prepareScreenshot();
    EXPECT_FALSE (shader->isScreenshotPending()) << "not compiled";
    EXPECT_EQ (shader->waitForRender(), 0);

    // Sets the result by hand in place of a real compile, which leaves caching as the only
    // condition not met.
    shader->setCompileResult (juce::Result::ok());
    shader->prepareScreenshot();
    EXPECT_FALSE (shader->isScreenshotPending()) << "caching is off";

    module.getScriptEngine()->registerNativeObject ("S", shader.get());
    eval ("S.setEnableCachedBuffer(true)");
    shader->prepareScreenshot();
    EXPECT_TRUE (shader->isScreenshotPending());

    juce::Image render (juce::Image::ARGB, 4, 4, true);
    render.clear (render.getBounds(), juce::Colours::red);
    // Storing a render while a screenshot is pending keeps the image and ends the wait.
    shader->storeCachedImage (render);
    EXPECT_FALSE (shader->isScreenshotPending());
    EXPECT_EQ (shader->waitForRender(), 0);

    // The kept render only stands in while the interface is being captured.
    EXPECT_FALSE (shader->getCachedImageForDrawing().isValid());
    // The mode is a static setting shared by all shaders, so each switch to true in this test is
    // followed by a switch back; otherwise it would leak into tests that run later.
    ScriptShader::setScreenshotMode (true);
    EXPECT_TRUE (shader->getCachedImageForDrawing().isValid());

    juce::Image target (juce::Image::ARGB, 10, 10, true, juce::SoftwareImageType());
    {
        juce::Graphics g (target);
        // The area covers pixels 2 to 5 both ways, the size of the kept render. So (3, 3) shows
        // its red, while (8, 8) lies outside and stays transparent.
        shader->draw (g, { 2, 2, 4, 4 }, 1.0f);
    }
    ScriptShader::setScreenshotMode (false);
    EXPECT_EQ (target.getPixelAt (3, 3).getARGB(), 0xffff0000u);
    EXPECT_EQ (target.getPixelAt (8, 8).getAlpha(), 0);

    // A render with no screenshot waiting drops the kept one.
    shader->storeCachedImage (render);
    // The mode goes on before asking, because with it off the image would be invalid anyway and
    // the check would prove nothing.
    ScriptShader::setScreenshotMode (true);
    EXPECT_FALSE (shader->getCachedImageForDrawing().isValid());
    ScriptShader::setScreenshotMode (false);
}

TEST_F (Shaders, ARenderThreadDrawsFromACopyWhileTheScriptReplacesTheShader)
{
    module.getScriptEngine()->registerNativeObject ("S", shader.get());
    std::atomic<int> results{ 0 };
    shader->addCompileListener ([&] (const juce::String&) { ++results; });
    // Gives the shader code before the thread starts, so that even its first frame has a text to
    // check.
    shader->compileRawCode ("// 0");

    std::atomic<bool> stop{ false };
    // Counted on the render thread and read here, hence atomic. The mismatches are counted there
    // and expected to be zero after the join.
    std::atomic<int> frames{ 0 }, torn{ 0 };

    // Stands in for the OpenGL thread: each frame copies the state once and reads only the copy.
    std::thread render (
        [&]
        {
            juce::Image target (juce::Image::ARGB, 16, 16, true, juce::SoftwareImageType());
            juce::Graphics g (target);

            // Runs until told to stop, but for at least 20 frames, so the test still means
            // something when the loop below finishes before the thread gets going.
            while (!stop.load() || frames.load() < 20)
            {
                const auto state = shader->takeDrawState();
                const auto uniforms = ScriptShader::getUniforms (state, { 0, 0, 16, 16 }, { 0, 0, 32, 32 }, 2.0f,
                                                                 juce::Time::getMillisecondCounterHiRes());

                // A frame is torn when its parts come from different moments, for example a shader
                // code of "// 7" beside a compiled text that ends in "// 8". Four uniforms are
                // built in, so fewer than four is wrong as well.
                if (state.shader == nullptr || !state.compiledCode.endsWith (state.shaderCode) ||
                    !state.compiledCode.contains (ScriptShader::getHeader()) || uniforms.size() < 4 ||
                    uniforms[0].name != "iTime")
                    ++torn;

                // Drawing runs on this thread too, so it also competes with the script's setters.
                shader->draw (g, { 0, 0, 16, 16 }, 2.0f);
                ++frames;
            }
        });

    for (int i = 1; i <= 200; ++i)
    {
        shader->compileRawCode ("// " + juce::String (i));
        eval ("S.setUniformData(\"u\", [1, 2, 3, " + juce::String (i) + "])");
        // Blending is on for even numbers. The last round is 200, so it ends enabled.
        eval ("S.setBlendFunc(" + juce::String (i % 2 == 0 ? "true" : "false") + ", S.GL_ONE, S.GL_ZERO)");
        eval ("S.setPreprocessor(\"N\", " + juce::String (i) + ")");
        eval ("S.setEnableCachedBuffer(true)");
    }

    // The thread must have ended before the counters are read and before the locals it captured by
    // reference go away.
    stop = true;
    render.join();

    EXPECT_EQ (torn.load(), 0);
    EXPECT_EQ (results.load(), 0) << "without a context the frames compile nothing";

    // The last copy holds what the script set last, the script's uniform after the built-ins.
    const auto state = shader->takeDrawState();
    // Setting N again replaces its value. If definitions piled up, the text would start with
    // "#define N 1".
    EXPECT_TRUE (state.compiledCode.startsWith ("#define N 200\n"));
    EXPECT_TRUE (state.compiledCode.endsWith ("// 200"));
    EXPECT_TRUE (state.blendEnabled);
    EXPECT_TRUE (state.cacheEnabled);

    // The time origin is passed as the current time, so the elapsed time, and with it iTime, is
    // exactly 0.
    const auto uniforms =
        ScriptShader::getUniforms (state, { 5, 5, 10, 20 }, { 20, 20, 20, 40 }, 2.0f, state.timeOrigin);
    // Four built-in uniforms (iTime, uOffset, iResolution, uScale) and one "u", although the
    // script set it 200 times. An assertion, since the lines below index up to 4.
    ASSERT_EQ (uniforms.size(), 5u);
    EXPECT_EQ (uniforms[0].values, std::vector<float> ({ 0.0f })) << "iTime restarts with each code change";
    EXPECT_EQ (uniforms[1].values, std::vector<float> ({ 10.0f, 10.0f }));
    EXPECT_EQ (uniforms[2].values, std::vector<float> ({ 10.0f, 20.0f, 1.0f }));
    EXPECT_EQ (uniforms[4].name, "u");
    EXPECT_EQ (uniforms[4].values, std::vector<float> ({ 1.0f, 2.0f, 3.0f, 200.0f }));
}

TEST_F (Shaders, UniformsOfTheScriptSetOnlyTheKindsAProgramTakes)
{
    module.getScriptEngine()->registerNativeObject ("S", shader.get());
    // Arrays of two numbers, single numbers and filled buffers are accepted. The array of five,
    // the text and the empty buffer are dropped without a trace, as the list of names below shows.
    eval ("S.setUniformData(\"vec\", [1, 2])");
    eval ("S.setUniformData(\"long\", [1, 2, 3, 4, 5])");
    eval ("S.setUniformData(\"text\", \"x\")");
    eval ("S.setUniformData(\"f\", 0.5)");
    eval ("S.setUniformData(\"i\", 3)");
    // Several statements need execute() instead of eval(). The script leaves b[1] unset, so it is
    // expected as 0 in the samples at the end.
    ASSERT_TRUE (module.getScriptEngine()
                     ->execute ("var b = Buffer.create(3); b[0] = 0.25; b[2] = -1.0; S.setUniformData(\"buf\", b);")
                     .wasOk());
    eval ("S.setUniformData(\"empty\", Buffer.create(0))");

    std::vector<juce::String> names;
    const auto uniforms = ScriptShader::getUniforms (shader->takeDrawState(), {}, {}, 1.0f, 0.0);

    for (const auto& u : uniforms)
        names.push_back (u.name);

    // The built-ins come first, then the script's uniforms in the order they were set.
    EXPECT_EQ (names,
               (std::vector<juce::String>{ "iTime", "uOffset", "iResolution", "uScale", "vec", "f", "i", "buf" }));

    // A buffer of floats sets a float array of its size and samples.
    EXPECT_TRUE (uniforms.back().isArray);
    EXPECT_EQ (uniforms.back().values, std::vector<float> ({ 0.25f, 0.0f, -1.0f }));
}

} // namespace vezu::test
