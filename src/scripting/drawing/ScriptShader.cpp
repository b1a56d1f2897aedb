/*
 * Lets scripts set a fragment shader, its uniforms and blend mode, and draws it with OpenGL.
 * Script calls only store state under the lock: compileRawCode assembles the source, makes a new
 * shader object and marks it dirty. The next draw with a current context takes a snapshot of that
 * state, compiles if dirty, reports the result to listeners and file records, then fills the area.
 * For screenshots, prepareScreenshot raises a pending flag, a later draw reads the pixels back and
 * lowers it, and waitForRender polls it from another thread.
 */
#include "scripting/drawing/ScriptShader.h"

#include "control/ModuleHost.h"
#include "engine/MainController.h"
#include "pools/compression/ZCompressor.h"
#include "runtime/containers/VariantBuffer.h"
#include "runtime/text/TextReaders.h"
#include "scripting/processor/JavascriptProcessor.h"

namespace vezu::ScriptingObjects
{

namespace
{
// One flag for all shader objects, atomic because it is read without a lock they share.
std::atomic<bool> screenshotMode{ false };

MainController* scriptShaderMainControllerOf (JavascriptProcessor* p)
{
    return p != nullptr ? p->getScriptMainController() : nullptr;
}
} // namespace

// Flattens a shader file and its includes into one list of lines, depth first. A file with the
// lines A, #include "b" and C gives A, the lines of b.glsl, then C.
struct ScriptShader::FileParser
{
    /** The lines; files names every file read (the named one, then its includes). */
    static juce::StringArray parse (const MainController* mc, juce::String name, juce::StringArray& files,
                                    int depth = 0)
    {
        // Done before the name is recorded, so "blur" and "blur.glsl" count as the same file in
        // the list.
        if (!name.endsWith (".glsl"))
            name << ".glsl";

        // Recorded before the text is fetched, so a file with no content is listed too.
        files.addIfNotAlreadyThere (name);

        const auto text = mc != nullptr ? hostOf (mc)->getEmbeddedScriptContent (name) : juce::String();
        auto lines = juce::StringArray::fromLines (text);

        // A file that includes itself stops at a depth no real shader reaches.
        if (!text.contains ("#include") || depth > 32)
            return lines;

        juce::StringArray result;

        for (const auto& line : lines)
        {
            // Only a directive in the first column is expanded; an indented one is passed on as it
            // stands. The 8 characters of "#include" are cut off, then blanks and quotes: #include
            // "noise" becomes noise, and the recursion adds the suffix.
            if (line.startsWith ("#include"))
                result.addArray (parse (mc, line.substring (8).trim().unquoted(), files, depth + 1));
            else
                result.add (line);
        }

        return result;
    }
};

struct ShaderMethods
{
    // The cast is unchecked: it relies on these functions being registered by the ScriptShader
    // constructor alone.
    static ScriptShader& self (ApiClass* o) { return *static_cast<ScriptShader*> (o); }
    static juce::var none() { return juce::var::undefined(); }
};

// Registers what scripts can use. The constants carry OpenGL's own values, because setBlendFunc
// stores the integers it gets and draw passes them straight to glBlendFunc. The 11 given to the
// base equals the number of constants added here.
ScriptShader::ScriptShader (JavascriptProcessor* p) : ConstScriptingObject (p, 11)
{
    addConstant ("GL_ZERO", 0);
    addConstant ("GL_ONE", 1);
    addConstant ("GL_SRC_COLOR", 768);
    addConstant ("GL_ONE_MINUS_SRC_COLOR", 769);
    addConstant ("GL_DST_COLOR", 774);
    addConstant ("GL_ONE_MINUS_DST_COLOR", 775);
    addConstant ("GL_SRC_ALPHA", 770);
    addConstant ("GL_ONE_MINUS_SRC_ALPHA", 771);
    addConstant ("GL_DST_ALPHA", 772);
    addConstant ("GL_ONE_MINUS_DST_ALPHA", 773);
    addConstant ("GL_SRC_ALPHA_SATURATE", 776);

    using M = ShaderMethods;

    addFunction1 ("setFragmentShader",
                  [] (ApiClass* o, const juce::var& name)
                  {
                      M::self (o).setFragmentShader (name.toString());
                      return M::none();
                  });
    addFunction2 ("setUniformData",
                  [] (ApiClass* o, const juce::var& id, const juce::var& data)
                  {
                      auto& s = M::self (o);

                      // An empty string makes no valid juce::Identifier, so such a call is
                      // ignored.
                      if (id.toString().isNotEmpty())
                      {
                          const juce::ScopedLock sl (s.lock);
                          // Takes effect at the next draw without a recompile, as uniforms are not
                          // part of the source.
                          s.uniformData.set (juce::Identifier (id.toString()), data);
                      }

                      return M::none();
                  });
    addFunction3 ("setBlendFunc",
                  [] (ApiClass* o, const juce::var& enabled, const juce::var& src, const juce::var& dst)
                  {
                      auto& s = M::self (o);
                      const juce::ScopedLock sl (s.lock);
                      s.blendEnabled = (bool) enabled;
                      s.blendSource = (int) src;
                      s.blendDestination = (int) dst;
                      return M::none();
                  });
    addFunction1 ("fromBase64",
                  [] (ApiClass* o, const juce::var& text)
                  {
                      juce::MemoryBlock mb;

                      // Text that does not decode leaves the current shader in place.
                      if (readBase64Block (text.toString(), mb) && mb.getSize() > 0)
                      {
                          juce::String code;
                          zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().expandToString (mb, code);
                          M::self (o).compileRawCode (code);
                      }

                      return M::none();
                  });
    addFunction0 ("toBase64",
                  [] (ApiClass* o) -> juce::var
                  {
                      juce::MemoryBlock mb;
                      // Encodes the script's own code with its includes already expanded, but
                      // without the header and the preprocessor definitions. fromBase64 passes it
                      // through compileRawCode, which adds both again, so including them here
                      // would double them.
                      zstd::ZCompressor<zstd::NoDictionaryProvider<void>>().compressString (M::self (o).getShaderCode(),
                                                                                            mb);
                      return mb.toBase64Encoding();
                  });
    addFunction0 ("getOpenGLStatistics", [] (ApiClass* o) -> juce::var { return M::self (o).getOpenGLStatistics(); });
    addFunction1 ("setEnableCachedBuffer",
                  [] (ApiClass* o, const juce::var& enabled)
                  {
                      auto& s = M::self (o);
                      const juce::ScopedLock sl (s.lock);
                      s.cacheEnabled = (bool) enabled;
                      return M::none();
                  });
    addFunction2 ("setPreprocessor",
                  [] (ApiClass* o, const juce::var& name, const juce::var& value)
                  {
                      auto& s = M::self (o);
                      juce::String code;

                      {
                          const juce::ScopedLock sl (s.lock);

                          // An empty name removes all definitions at once.
                          if (name.toString().isEmpty())
                              s.preprocessorDefinitions.clear();
                          else
                              s.preprocessorDefinitions.set (juce::Identifier (name.toString()), value);

                          code = s.shaderCode;
                      }

                      // Definitions are written into the compiled text, so a change only counts
                      // once the stored code is assembled again. This also restarts iTime.
                      s.compileRawCode (code);
                      return M::none();
                  });
}

ScriptShader::~ScriptShader()
{
    masterReference.clear();
}

// The text put before each shader. The literals up to the closing brace join into a single line,
// and the line break before the first #define is needed because a directive must start its own
// line. _gl_fc turns JUCE's pixelPos into unscaled coordinates with y running upwards: with no
// offset, a scale of 2 and a height of 100, the pixel (100, 40) becomes (50, 20) and then (50,
// 80).
juce::String ScriptShader::getHeader()
{
    return "uniform float uScale;"
           "uniform float iTime;"
           "uniform vec2 iMouse;"
           "uniform vec2 uOffset;"
           "uniform vec3 iResolution;"
           "vec2 _gl_fc()"
           "{"
           "vec2 p = vec2(pixelPos.x + uOffset.x,"
           "\tpixelPos.y + uOffset.y) / uScale;"
           "p.y = iResolution.y - p.y;"
           "return p;"
           "}"
           "\n#define fragCoord _gl_fc()\n"
           "#define fragColor gl_FragColor\n";
}

// Loads a shader by file name: expands its includes, swaps in the records of the files read, then
// assembles the code. The lock is taken only for the short member updates, so the draw is not held
// up while files are fetched.
void ScriptShader::setFragmentShader (const juce::String& name)
{
    {
        const juce::ScopedLock sl (lock);
        shaderName = name;
    }

    auto* mc = scriptShaderMainControllerOf (getScriptProcessor());
    juce::StringArray files;
    const auto code = FileParser::parse (mc, name, files).joinIntoString ("\n");

    // The records of the project's files, so that an editor of one shows the compile errors.
    juce::ReferenceCountedArray<ExternalScriptFile> records;

    // Without a processor, a controller or a scripts folder the list stays empty, and compile
    // errors then reach the listeners only.
    if (auto* p = getScriptProcessor(); p != nullptr && mc != nullptr)
        if (const auto folder = p->getScriptsFolder(); folder != juce::File())
            for (const auto& f : files)
                records.addIfNotAlreadyThere (mc->getExternalScriptFile (folder.getChildFile (f), true).get());

    {
        const juce::ScopedLock sl (lock);
        // The old records move into the local array and are released at the end of the method,
        // after the lock is gone.
        includedFiles.swapWith (records);
    }

    // Comes after the swap, so that the result of this code is reported to the files it was built
    // from.
    compileRawCode (code);
}

juce::ReferenceCountedArray<ExternalScriptFile> ScriptShader::getIncludedFiles() const
{
    const juce::ScopedLock sl (lock);
    return includedFiles;
}

// Assembles the source and marks it dirty; the OpenGL compile itself waits for a draw, because it
// needs a current context. A new shader object is made each time instead of changing the old one,
// so a draw already under way keeps its own through the shared pointer.
void ScriptShader::compileRawCode (const juce::String& code)
{
    const juce::ScopedLock sl (lock);

    shaderCode = code;
    compiledCode = {};

    // The definitions come first, so they hold for the header as well as the script's code. A name
    // SIZE with the value 4 gives the line "#define SIZE 4".
    for (const auto& d : preprocessorDefinitions)
        compiledCode << "#define " << d.name.toString() << " " << d.value.toString() << "\n";

    compiledCode << getHeader() << shaderCode;

    // The draw gives the shader its activation function with the uniforms of that frame.
    shader = std::make_shared<juce::OpenGLGraphicsContextCustomShader> (compiledCode);
    // iTime counts from here, so it starts at zero again with every new code.
    timeOrigin = juce::Time::getMillisecondCounterHiRes();
    dirty = true;
}

juce::String ScriptShader::getCompiledCode() const
{
    const juce::ScopedLock sl (lock);
    return compiledCode;
}

juce::String ScriptShader::getShaderCode() const
{
    const juce::ScopedLock sl (lock);
    return shaderCode;
}

juce::Result ScriptShader::getCompileResult() const
{
    const juce::ScopedLock sl (lock);
    return compileResult;
}

bool ScriptShader::isDirty() const
{
    const juce::ScopedLock sl (lock);
    return dirty;
}

juce::var ScriptShader::getOpenGLStatistics() const
{
    const juce::ScopedLock sl (lock);
    // Scripts get a copy, so writing to it does not alter the stored object. Before the first
    // compile there is no object to clone and the plain value is returned.
    return statistics.isObject() ? juce::var (statistics.getDynamicObject()->clone().get()) : statistics;
}

// Stores the result and passes it on. Listeners and records are copied under the lock and called
// after it is released, so that their code neither blocks other threads using this shader nor
// walks a list that changes meanwhile.
void ScriptShader::setCompileResult (const juce::Result& r)
{
    std::vector<CompileListener> listeners;
    juce::ReferenceCountedArray<ExternalScriptFile> records;

    {
        const juce::ScopedLock sl (lock);
        compileResult = r;
        listeners = compileListeners;
        records = includedFiles;
    }

    for (auto& l : listeners)
        l (r.getErrorMessage());

    // An empty text stands for success in the records, so a failure without a message gets a
    // substitute that still shows as an error.
    const auto errors = r.wasOk()                       ? juce::String()
                        : r.getErrorMessage().isEmpty() ? juce::String ("Unknown Error")
                                                        : r.getErrorMessage();

    for (auto* f : records)
        f->setRuntimeErrors (errors);
}

// Copies what a frame needs under a single lock, so shader, code and uniforms belong together. The
// draw then works on the copy and does not hold the lock during its OpenGL calls.
ScriptShader::DrawState ScriptShader::takeDrawState() const
{
    const juce::ScopedLock sl (lock);
    DrawState d;
    d.shader = shader;
    d.compiledCode = compiledCode;
    d.shaderCode = shaderCode;
    d.uniformData = uniformData;
    d.timeOrigin = timeOrigin;
    d.dirty = dirty;
    d.blendEnabled = blendEnabled;
    d.cacheEnabled = cacheEnabled;
    d.hasStatistics = statistics.isObject();
    d.blendSource = blendSource;
    d.blendDestination = blendDestination;
    d.compileResult = compileResult;
    return d;
}

// Builds the uniforms of one frame from the snapshot, without touching OpenGL. The built-in ones
// go first and setUniforms applies them in order, so script data with the same name overrides
// them.
std::vector<ScriptShader::Uniform> ScriptShader::getUniforms (const DrawState& state, juce::Rectangle<float> area,
                                                              juce::Rectangle<float> offsetArea, float scale,
                                                              double now)
{
    std::vector<Uniform> result;
    auto add = [&] (const juce::String& name, std::vector<float> values) {
        result.push_back ({ name, std::move (values), false, false, 0 });
    };

    // The subtraction is done in double precision before narrowing to float: 2500 ms after the
    // origin gives 2.5 seconds.
    add ("iTime", { (float) (now - state.timeOrigin) * 0.001f });
    // The area is unscaled while the global one is in scaled pixels. With a global x of 50, a
    // local x of 10 and a scale of 2, the x offset is 50 - 20 = 30.
    add ("uOffset", { offsetArea.getX() - area.getX() * scale, offsetArea.getY() - area.getY() * scale });
    add ("iResolution", { area.getWidth(), area.getHeight(), 1.0f });
    add ("uScale", { scale });

    for (const auto& u : state.uniformData)
    {
        const auto name = u.name.toString();
        const auto& v = u.value;

        if (v.isBool())
            continue;

        if (auto* list = v.getArray())
        {
            // Only lists that fit a vec2, vec3 or vec4 are sent; their elements all become floats,
            // integers included.
            if (list->size() < 2 || list->size() > 4)
                continue;

            std::vector<float> values;

            for (const auto& e : *list)
                values.push_back ((float) (double) e);

            add (name, std::move (values));
        }
        else if (v.isDouble())
        {
            add (name, { (float) (double) v });
        }
        else if (v.isInt() || v.isInt64())
        {
            // Kept apart from floats because OpenGL needs the integer call for an int uniform: an
            // integer 1 and a double 1.0 therefore suit differently declared uniforms.
            result.push_back ({ name, {}, true, false, (int) v });
        }
        else if (auto* buffer = VariantBuffer::fromVar (v); buffer != nullptr && buffer->size() > 0)
        {
            const auto* samples = buffer->getReadPointer();
            // The samples are copied and flagged as an array, whatever their number, so the list
            // does not point into the script's buffer.
            result.push_back ({ name, std::vector<float> (samples, samples + buffer->size()), false, true, 0 });
        }
    }

    return result;
}

// Must run while the program is active, as OpenGL sets uniforms on the current program; draw sees
// to that by calling it from onShaderActivated.
void ScriptShader::setUniforms (juce::OpenGLShaderProgram& program, const std::vector<Uniform>& uniforms)
{
    using namespace juce::gl;

    for (const auto& u : uniforms)
    {
        const auto* name = u.name.toRawUTF8();
        const auto& f = u.values;

        // The flags are tested before the sizes: a buffer of three samples has to go out as a
        // float array, not as a vec3.
        if (u.isInt)
            program.setUniform (name, (GLint) u.intValue);
        else if (u.isArray)
            program.setUniform (name, f.data(), (GLsizei) f.size());
        else if (f.size() == 1)
            program.setUniform (name, f[0]);
        else if (f.size() == 2)
            program.setUniform (name, f[0], f[1]);
        else if (f.size() == 3)
            program.setUniform (name, f[0], f[1], f[2]);
        else if (f.size() == 4)
            program.setUniform (name, f[0], f[1], f[2], f[3]);
    }
}

void ScriptShader::setGlobalPosition (juce::Rectangle<float> offsetArea, juce::Rectangle<float> area, float newScale)
{
    const juce::ScopedLock sl (lock);
    globalOffset = offsetArea;
    currentArea = area;
    scale = newScale;
}

void ScriptShader::clearDirtyFlagFor (const juce::OpenGLGraphicsContextCustomShader* compiled)
{
    // A newer shader set meanwhile stays dirty for the next draw.
    const juce::ScopedLock sl (lock);

    if (shader.get() == compiled)
        dirty = false;
}

// Gathers the driver's details, or placeholders without a context. Passing true requires a current
// context. The object is filled before the lock is taken, so other threads see it complete or not
// at all.
void ScriptShader::updateStatistics (bool hasContext)
{
    auto* obj = new juce::DynamicObject();

    if (hasContext)
    {
        using namespace juce::gl;
        auto text = [] (GLenum e)
        {
            auto* s = reinterpret_cast<const char*> (glGetString (e));
            return juce::String (s != nullptr ? s : "");
        };

        const auto version = text (GL_VERSION);
        obj->setProperty ("VersionString", version);

        // Contexts older than 3.0 know no version queries; their version text says it instead.
        for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
        {
        }

        // Older errors were read off just above, at most 16 of them, so that an error found after
        // these two queries can be put down to them.
        GLint major = 0, minor = 0;
        glGetIntegerv (GL_MAJOR_VERSION, &major);
        glGetIntegerv (GL_MINOR_VERSION, &minor);

        if (glGetError() != GL_NO_ERROR)
        {
            // A version text of "2.1.0 Name" is cut to "2.1.0", which gives major 2 and, from
            // "1.0", minor 1.
            const auto number = version.upToFirstOccurrenceOf (" ", false, false);
            major = number.upToFirstOccurrenceOf (".", false, false).getIntValue();
            minor = number.fromFirstOccurrenceOf (".", false, false).getIntValue();
        }

        obj->setProperty ("Major", (int) major);
        obj->setProperty ("Minor", (int) minor);
        obj->setProperty ("Vendor", text (GL_VENDOR));
        obj->setProperty ("Renderer", text (GL_RENDERER));
        obj->setProperty ("GLSL Version", juce::OpenGLShaderProgram::getLanguageVersion());
    }
    else
    {
        obj->setProperty ("VersionString", "0.0");
        obj->setProperty ("Major", 0);
        obj->setProperty ("Minor", 0);
        obj->setProperty ("Vendor", "Inactive");
        obj->setProperty ("Renderer", "Inactive");
        obj->setProperty ("GLSL Version", "0.0.0");
    }

    const juce::ScopedLock sl (lock);
    statistics = juce::var (obj);
}

// Draws one frame: a stored screenshot image if there is one to use, otherwise the live shader.
// The live path compiles when needed, fills the area with this frame's uniforms and blend mode,
// and reads the pixels back when caching is on or a screenshot is pending.
void ScriptShader::draw (juce::Graphics& g, juce::Rectangle<int> area, float handlerScaleFactor,
                         juce::Rectangle<int> globalArea)
{
    if (isInScreenshotMode())
    {
        // Without a stored image the shader is drawn live, even in screenshot mode.
        if (auto img = getCachedImageForDrawing(); img.isValid())
        {
            if (!g.getClipBounds().isEmpty())
                g.drawImageTransformed (img, juce::AffineTransform::scale (1.0f / handlerScaleFactor)
                                                 .translated ((float) area.getX(), (float) area.getY()));

            return;
        }
    }

    const auto state = takeDrawState();

    if (state.shader == nullptr)
        return;

    // Nothing to compile against: the code stays dirty and the result as it was until a
    // replay with a context compiles it.
    if (juce::OpenGLContext::getCurrentContext() == nullptr)
        return;

    // The snapshot holds the result of an earlier compile, so a compile in this call has to
    // replace it locally.
    auto compileResult = state.compileResult;

    if (state.dirty)
    {
        // Comes before the result is published, so a listener that asks for the statistics finds
        // the current ones.
        updateStatistics (true);
        compileResult = state.shader->checkCompilation (g.getInternalContext());
        // Done for a failed compile too: broken code is then not compiled again at every draw, but
        // only after new code arrives.
        clearDirtyFlagFor (state.shader.get());
        setCompileResult (compileResult);
    }

    if (!compileResult.wasOk())
        return;

    using namespace juce::gl;

    const auto offsetArea = globalArea.toFloat();
    setGlobalPosition (offsetArea, area.toFloat(), handlerScaleFactor);
    const auto uniforms =
        getUniforms (state, area.toFloat(), offsetArea, handlerScaleFactor, juce::Time::getMillisecondCounterHiRes());

    GLboolean wasBlending = GL_FALSE;
    GLint oldSource = GL_ONE, oldDestination = GL_ZERO;

    if (state.blendEnabled)
    {
        glGetBooleanv (GL_BLEND, &wasBlending);
        glGetIntegerv (GL_BLEND_SRC_ALPHA, &oldSource);
        glGetIntegerv (GL_BLEND_DST_ALPHA, &oldDestination);
        glEnable (GL_BLEND);
        glBlendFunc ((GLenum) state.blendSource, (GLenum) state.blendDestination);
    }

    // Only this thread draws with the shader; the scripting thread replaces it rather than
    // changing it, so its activation function is ours for the frame.
    state.shader->onShaderActivated = [&uniforms] (juce::OpenGLShaderProgram& program)
    { setUniforms (program, uniforms); };
    state.shader->fillRect (g.getInternalContext(), area);
    // The callback refers to the local uniforms and must not outlive this call.
    state.shader->onShaderActivated = nullptr;

    if (state.blendEnabled)
    {
        glBlendFunc ((GLenum) oldSource, (GLenum) oldDestination);

        // Blending is turned off only if it was off before, so drawing that relies on it keeps it.
        if (wasBlending == GL_FALSE)
            glDisable (GL_BLEND);
    }

    if (state.cacheEnabled || screenshotPending.load())
    {
        const auto scaled = (area.toFloat() * handlerScaleFactor).toNearestInt();
        // At least one pixel each way, as a small area can round to zero. An area of 100 x 50 at a
        // scale of 1.5 gives a 150 x 75 image.
        juce::Image captured (juce::Image::ARGB, juce::jmax (1, scaled.getWidth()), juce::jmax (1, scaled.getHeight()),
                              true);

        {
            juce::Image::BitmapData data (captured, juce::Image::BitmapData::writeOnly);
            glReadPixels (scaled.getX(), scaled.getY(), captured.getWidth(), captured.getHeight(), GL_BGRA,
                          GL_UNSIGNED_BYTE, data.data);

            // The frame buffer's rows run bottom-up.
            juce::HeapBlock<juce::uint8> row ((size_t) data.lineStride);

            // Swaps rows pairwise from the outside in. With 75 rows there are 37 swaps, the first
            // of rows 0 and 74, and the middle row 37 stays where it is.
            for (int y = 0; y < captured.getHeight() / 2; ++y)
            {
                auto* a = data.getLinePointer (y);
                auto* b = data.getLinePointer (captured.getHeight() - 1 - y);
                memcpy (row, a, (size_t) data.lineStride);
                memcpy (a, b, (size_t) data.lineStride);
                memcpy (b, row, (size_t) data.lineStride);
            }
        }

        storeCachedImage (captured);
    }
}

void ScriptShader::prepareScreenshot()
{
    const juce::ScopedLock sl (lock);
    // A shader that failed to compile leaves draw before the capture, so a request for it would
    // never be met and waitForRender would run into its time limit.
    screenshotPending = compileResult.wasOk() && cacheEnabled;
}

// Waits until a draw has met the request and returns the milliseconds spent, or 0 when none was
// pending. It must not run on the thread that draws, since that thread has to lower the flag. It
// sleeps in steps of 200 ms and checks the limit between them, so a wait without a draw ends a
// little after 2000 ms with the flag still raised.
int ScriptShader::waitForRender()
{
    if (!screenshotPending.load())
        return 0;

    const auto start = juce::Time::getMillisecondCounter();
    auto elapsed = 0u;

    while (screenshotPending.load() && elapsed <= 2000u)
    {
        juce::Thread::sleep (200);
        // The unsigned difference stays right when the millisecond counter wraps round.
        elapsed = juce::Time::getMillisecondCounter() - start;
    }

    return (int) elapsed;
}

void ScriptShader::setScreenshotMode (bool shouldBeActive) noexcept
{
    screenshotMode = shouldBeActive;
}

bool ScriptShader::isInScreenshotMode() noexcept
{
    return screenshotMode.load();
}

void ScriptShader::storeCachedImage (const juce::Image& image)
{
    const juce::ScopedLock sl (lock);

    // Testing and lowering the flag is one step, so a request takes exactly one frame. It happens
    // under the lock that getCachedImageForDrawing also takes, so a thread that sees the flag fall
    // cannot fetch the image before it is stored.
    if (screenshotPending.exchange (false))
        cachedImage = image;
    else
        cachedImage = {};
}

juce::Image ScriptShader::getCachedImageForDrawing() const
{
    const juce::ScopedLock sl (lock);
    // Outside screenshot mode the image is withheld, so a kept capture cannot stand in for live
    // drawing.
    return isInScreenshotMode() ? cachedImage : juce::Image();
}

ScriptShader* ScriptShader::fromVar (const juce::var& value)
{
    // Gives null for a value that holds no object or another type.
    return dynamic_cast<ScriptShader*> (value.getObject());
}

} // namespace vezu::ScriptingObjects
