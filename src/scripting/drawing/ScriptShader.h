// The "ScriptShader" object: a GLSL fragment program that Graphics.applyShader draws when the
// interface renders through OpenGL.
//
// The program is compiled on the rendering thread the first time it is drawn after its code
// changed. Without a current OpenGL context (a software-rendered interface, a machine without a
// GPU) nothing can be compiled: the replay reports that in the compile result, keeps the code
// for a later context and draws nothing but a cached render during a screenshot.
//
// Threads: setters on the scripting thread, replay on the message (or rendering) thread. The
// setters replace the shared state under the object's lock; a draw copies what it needs under
// the same lock (a DrawState) and renders from that copy without holding it, so the scripting
// thread never waits for a frame and a frame never reads half-replaced state.
#pragma once

#include "engine/scripting/ExternalScriptFile.h"
#include "runtime/scripting/ConstScriptingObject.h"
#include "scripting/content/ScriptingContent.h"
#include "scripting/drawing/DrawActions.h"

#include <juce_opengl/juce_opengl.h>

namespace vezu::ScriptingObjects
{

class ScriptShader final : public ConstScriptingObject, public ScriptingApi::Content::ScreenshotListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ScriptShader>;

    explicit ScriptShader (JavascriptProcessor* p);
    ~ScriptShader() override;

    juce::Identifier getObjectTypeName() const override { return "ScriptShader"; }
    bool objectExists() const override { return true; }

    /** The lines put before every source: the uniforms and fragCoord / fragColor. */
    static juce::String getHeader();

    /** The name gets ".glsl" when it has none; "#include" lines are replaced by the named file. */
    void setFragmentShader (const juce::String& name);

    /** Builds the full text from the definitions, the header and the code, and marks it dirty. */
    void compileRawCode (const juce::String& code);

    juce::String getCompiledCode() const;
    juce::String getShaderCode() const;
    juce::Result getCompileResult() const;
    bool isDirty() const;
    juce::var getOpenGLStatistics() const;

    /** The records of the project files the last setFragmentShader read (none without a
        scripts folder). */
    juce::ReferenceCountedArray<ExternalScriptFile> getIncludedFiles() const;

    /** A compile result arrives; its message goes to every compile listener, and its error text
        ("Unknown Error" for a failure without one) to the records of the included files. */
    void setCompileResult (const juce::Result& r);

    using CompileListener = std::function<void (const juce::String& message)>;
    void addCompileListener (CompileListener l)
    {
        const juce::ScopedLock sl (lock);
        compileListeners.push_back (std::move (l));
    }

    /** Replays the shader into the graphics (see the file comment for the case without OpenGL);
        globalArea is the drawing component's place in its top-level window at the replay scale. */
    void draw (juce::Graphics& g, juce::Rectangle<int> area, float handlerScaleFactor,
               juce::Rectangle<int> globalArea = {});

    /** Everything one draw reads, copied at once. */
    struct DrawState
    {
        std::shared_ptr<juce::OpenGLGraphicsContextCustomShader> shader;
        juce::String compiledCode, shaderCode;
        juce::NamedValueSet uniformData;
        double timeOrigin = 0.0;
        bool dirty = false, blendEnabled = false, cacheEnabled = false, hasStatistics = false;
        int blendSource = 770, blendDestination = 771;
        juce::Result compileResult = juce::Result::ok();
    };

    /** Rendering thread: the copy a draw works from, taken under the lock. */
    DrawState takeDrawState() const;

    /** One uniform value: a float vector of 1 to 4 elements or a float array, or an int. */
    struct Uniform
    {
        juce::String name;
        std::vector<float> values;
        bool isInt = false, isArray = false;
        int intValue = 0;
    };

    /** The uniforms a draw of the area sets (the built-in ones first, then the script's), at the
        given time on the high-resolution millisecond counter. */
    static std::vector<Uniform> getUniforms (const DrawState& state, juce::Rectangle<float> area,
                                             juce::Rectangle<float> offsetArea, float scale, double now);

    // Screenshots.
    void makeScreenshot (const juce::File&, juce::Rectangle<float>) override {}
    void prepareScreenshot() override;
    void waitForScreenshot() override { waitForRender(); }

    /** Milliseconds waited (0 without a pending screenshot, at most a little over 2000). */
    int waitForRender();
    bool isScreenshotPending() const noexcept { return screenshotPending.load(); }

    /** Set while the interface is rendered into a screenshot image. */
    static void setScreenshotMode (bool shouldBeActive) noexcept;
    static bool isInScreenshotMode() noexcept;

    /** A cached render to draw instead of the program during a screenshot. */
    void storeCachedImage (const juce::Image& image);
    juce::Image getCachedImageForDrawing() const;

    /** The object a value holds, or null. */
    static ScriptShader* fromVar (const juce::var& value);

private:
    friend struct ShaderMethods;

    struct FileParser;

    static void setUniforms (juce::OpenGLShaderProgram& program, const std::vector<Uniform>& uniforms);
    void updateStatistics (bool hasContext);
    void setGlobalPosition (juce::Rectangle<float> offsetArea, juce::Rectangle<float> area, float newScale);
    void clearDirtyFlagFor (const juce::OpenGLGraphicsContextCustomShader* compiled);

    // Guards every member below but the atomic flag; held only to copy or replace, never to render.
    juce::CriticalSection lock;

    juce::Image cachedImage;
    float scale = 1.0f;
    juce::String compiledCode, shaderCode, shaderName;
    juce::NamedValueSet uniformData, preprocessorDefinitions;
    juce::var statistics;
    std::shared_ptr<juce::OpenGLGraphicsContextCustomShader> shader;
    bool dirty = false;
    double timeOrigin = 0.0;
    juce::Rectangle<float> globalOffset, currentArea;
    std::vector<CompileListener> compileListeners;
    juce::ReferenceCountedArray<ExternalScriptFile> includedFiles;
    bool blendEnabled = false, cacheEnabled = false;
    int blendSource = 770, blendDestination = 771;
    std::atomic<bool> screenshotPending{ false };
    juce::Result compileResult = juce::Result::fail ("uncompiled");

    JUCE_DECLARE_WEAK_REFERENCEABLE (ScriptShader)
};

} // namespace vezu::ScriptingObjects
