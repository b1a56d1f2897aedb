// The script's handle on a wavetable synthesiser's tables from audio.

#include "scripting/api/modules/ScriptingModuleReferences.h"

#include "control/ModuleHost.h"
#include "engine/files/FrontendHandler.h"
#include "engine/scripting/JavascriptThreadPool.h"
#include "modules/synths/WavetableSynth.h"
#include "pools/references/PoolEntryReference.h"
#include "processors/core/ProcessorHelpers.h"
#include "processors/synth/ModulatorSynthChain.h"
#include "radedodade/core/ParameterRange.h"
#include "runtime/containers/ComplexDataTypes.h"
#include "runtime/containers/ExternalDataHolder.h"
#include "runtime/containers/VariantBuffer.h"
#include "scripting/api/files/ScriptFile.h"
#include "scripting/api/files/ScriptingApiFileSystem.h"
#include "scripting/api/core/ScriptReports.h"
#include "scripting/api/core/WeakCallbackHolder.h"
#include "scripting/processor/JavascriptProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace vezu::ScriptingObjects
{

namespace
{
/** Writes through a sibling file and moves it over the target, so a failed write keeps the old
    file. */
bool writeReplacing (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write)
{
    // An empty File means no target was given. createDirectory also succeeds for a folder that
    // already exists, so this creates missing parents and stops only when that fails.
    if (target == juce::File() || !target.getParentDirectory().createDirectory().wasOk())
        return false;

    // The temporary file lies in the target's own folder, so the final move stays on one volume.
    // Its destructor deletes whatever was not moved, so an early return leaves no stray file
    // behind.
    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);
    bool ok = false;

    {
        // The inner scope closes the stream before the move below. On Windows an open handle would
        // block the replacement, and bytes still in the 16384-byte buffer would be missing from
        // the moved file.
        auto out = std::make_unique<juce::FileOutputStream> (temp.getFile(), 16384);

        if (!out->openedOk())
            return false;

        ok = write (*out);

        // The flush comes before the status check so that the check covers the last buffered bytes
        // too. A disk that fills up on the final write would otherwise go unnoticed until the
        // stream closes, after ok has been decided.
        if (ok)
        {
            out->flush();
            ok = out->getStatus().wasOk();
        }
    }

    return ok && temp.overwriteTargetFileWithTemporary();
}
} // namespace

ScriptWavetableController::ScriptWavetableController (JavascriptProcessor* p, Processor* module)
    : ModuleReference (p, module, OwnMethodsOnly{})
{
    // Script values are handed on unconverted, apart from the clear flag of
    // setEnableResynthesisCache, so each method has to cope with arguments of the wrong type
    // itself. Methods without a result return undefined to the script.
    addFunction0 ("getResynthesisOptions",
                  [] (ApiClass* o) { return ApiClass::as<ScriptWavetableController> (o).getResynthesisOptions(); });
    addFunction1 ("setResynthesisOptions",
                  [] (ApiClass* o, const juce::var& d)
                  {
                      ApiClass::as<ScriptWavetableController> (o).setResynthesisOptions (d);
                      return juce::var::undefined();
                  });
    addFunction0 ("resynthesise",
                  [] (ApiClass* o)
                  {
                      ApiClass::as<ScriptWavetableController> (o).resynthesise();
                      return juce::var::undefined();
                  });
    addFunction1 ("saveAsHwt",
                  [] (ApiClass* o, const juce::var& f)
                  {
                      ApiClass::as<ScriptWavetableController> (o).saveAsHwt (f);
                      return juce::var::undefined();
                  });
    addFunction1 ("saveAsAudioFile",
                  [] (ApiClass* o, const juce::var& f)
                  {
                      ApiClass::as<ScriptWavetableController> (o).saveAsAudioFile (f);
                      return juce::var::undefined();
                  });
    addFunction2 ("setEnableResynthesisCache",
                  [] (ApiClass* o, const juce::var& folder, const juce::var& clear)
                  {
                      ApiClass::as<ScriptWavetableController> (o).setEnableResynthesisCache (folder, (bool) clear);
                      return juce::var::undefined();
                  });
    addFunction1 ("setErrorHandler",
                  [] (ApiClass* o, const juce::var& f)
                  {
                      ApiClass::as<ScriptWavetableController> (o).setErrorHandler (f);
                      return juce::var::undefined();
                  });
    addFunction3 ("loadData",
                  [] (ApiClass* o, const juce::var& data, const juce::var& rate, const juce::var& loop)
                  {
                      ApiClass::as<ScriptWavetableController> (o).loadData (data, rate, loop);
                      return juce::var::undefined();
                  });
    addFunction1 ("setPostFXProcessors",
                  [] (ApiClass* o, const juce::var& list)
                  {
                      ApiClass::as<ScriptWavetableController> (o).setPostFXProcessors (list);
                      return juce::var::undefined();
                  });
}

ScriptWavetableController::~ScriptWavetableController()
{
    // A synth may be delivering an error right now: it finishes before the members go.
    detachErrorHandler();

    // errorCallback is shared with setErrorHandler and handleErrorMessage, so it is cleared under
    // the same lock they take. The detach must come first and outside this lock: it waits for a
    // running delivery, and that delivery takes callbackLock itself.
    const juce::ScopedLock sl (callbackLock);
    errorCallback = nullptr;
}

// Casts anew on each call instead of keeping a pointer. dynamic_cast of a null module is null too,
// so no module and a module of another type end the same way, and each caller has to test the
// result.
WavetableSynth* ScriptWavetableController::getSynth() const
{
    // Without a wavetable synth every method does nothing; the script error report says why (a
    // development reader shows it, the plug-in does not).
    auto* s = dynamic_cast<WavetableSynth*> (getModule());

    if (s == nullptr)
        ScriptReports::report (getScriptProcessor(), "No wavetable synth");

    return s;
}

juce::var ScriptWavetableController::getResynthesisOptions() const
{
    if (auto* s = getSynth())
        return s->getResynthesisOptions().toJSON();

    return {};
}

// Builds on a fresh options object, not on the synth's current one. A script that wants to change
// a single key therefore reads the object with getResynthesisOptions, edits it and passes the
// whole object back.
void ScriptWavetableController::setResynthesisOptions (const juce::var& optionData)
{
    if (auto* s = getSynth())
    {
        // Absent keys go back to their defaults.
        WavetableResynthesisOptions o;
        o.fromJSON (optionData);
        // The new options replace the old ones as a whole, handler included, so this object has to
        // be entered again on each call for messages to arrive in handleErrorMessage. The
        // destructor's detachErrorHandler is the counterpart.
        o.errorHandler = this;
        s->setResynthesisOptions (o);
    }
}

// Uses the ordinary load of the bank index that is already current, so the selected bank stays the
// same.
void ScriptWavetableController::resynthesise()
{
    if (auto* s = getSynth())
        s->loadWavetableAtIndex (s->getCurrentBankIndex());
}

// Accepts only a script file object: any other value, a path text included, gives a null f and
// nothing is written. saveAsAudioFile is wider and takes what getFileFromArgument can resolve.
void ScriptWavetableController::saveAsHwt (const juce::var& outputFile)
{
    auto* s = getSynth();
    auto* f = ScriptFile::fromVar (outputFile);

    if (s == nullptr || f == nullptr)
        return;

    // Checked before any file is opened, so saving without a loaded bank leaves an existing file
    // as it was.
    const auto tree = s->getLoadedBankTree();

    if (!tree.isValid())
        return;

    writeReplacing (f->getFile(),
                    [&] (juce::OutputStream& out)
                    {
                        // writeToStream returns nothing, so this reports success in any case; a
                        // failed write is found by the stream status check in writeReplacing.
                        tree.writeToStream (out);
                        return true;
                    });
}

void ScriptWavetableController::saveAsAudioFile (const juce::var& outputFile)
{
    // The one method that returns silently without the synth.
    auto* s = dynamic_cast<WavetableSynth*> (getModule());

    if (s == nullptr)
        return;

    const auto target = ScriptingApi::FileSystem::getFileFromArgument (getScriptProcessor(), outputFile);
    const auto tables = s->getTablesAsBuffer();
    const auto bank = s->getLoadedBankTree();

    // Nothing to write leaves an existing file alone: deleting it would lose the user's file
    // for a save that writes nothing.
    if (target == juce::File() || tables.getNumSamples() == 0)
        return;

    // The tables lie one after another in the buffer, so the length of one is the total divided by
    // the count: 131072 samples with an amount of 64 give 2048. Without a usable count the whole
    // buffer is treated as one table, which also avoids a division by zero.
    const int amount = bank.getNumChildren() > 0 ? (int) bank.getChild (0)["amount"] : 0;
    const int tableLength = amount > 0 ? tables.getNumSamples() / amount : tables.getNumSamples();

    // JUCE's WAV writer stores these keys as a sample loop in the file. The loop covers exactly
    // the first table and its end is inclusive, hence the minus one: a table of 2048 samples gives
    // 0 to 2047, and a reader gets the table length back as end plus one.
    juce::StringPairArray metadata;
    metadata.set ("Loop0Start", "0");
    metadata.set ("Loop0End", juce::String (tableLength - 1));
    metadata.set ("NumSampleLoops", "1");

    writeReplacing (target,
                    [&] (juce::OutputStream& out)
                    {
                        // The writer owns its stream, so it writes to memory that outlives it.
                        juce::MemoryBlock data;
                        juce::WavAudioFormat wav;
                        // Held as a raw pointer because createWriterFor takes the stream over only
                        // when it succeeds. On failure it still belongs to this function, so the
                        // branch below deletes it.
                        auto* stream = new juce::MemoryOutputStream (data, false);
                        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
                            stream, 48000.0, juce::AudioChannelSet::canonicalChannelSet (tables.getNumChannels()), 24,
                            metadata, 5));

                        if (writer == nullptr)
                        {
                            delete stream;
                            return false;
                        }

                        const bool ok = writer->writeFromAudioSampleBuffer (tables, 0, tables.getNumSamples());
                        // The writer must go before data is read. Its destructor completes the WAV
                        // header and deletes the memory stream, which then trims the block to the
                        // bytes really written.
                        writer.reset();
                        return ok && out.write (data.getData(), data.getSize());
                    });
}

void ScriptWavetableController::setEnableResynthesisCache (const juce::var& cacheDirectory, bool clearCache)
{
    auto* s = getSynth();

    if (s == nullptr)
        return;

    auto* p = getScriptProcessor();
    // An empty result means no cache folder and is passed on as an empty File. It must not go
    // through the File constructor for paths, which expects an absolute path.
    const auto path = ScriptingApi::FileSystem::getPathFromValue (
        cacheDirectory, p != nullptr ? p->getScriptMainController() : nullptr);
    s->setResynthesisCacheFolder (path.isEmpty() ? juce::File() : juce::File (path), clearCache);
}

void ScriptWavetableController::setErrorHandler (const juce::var& f)
{
    auto* p = getScriptProcessor();

    // A throwaway holder tests the function first. A value that cannot be called returns here, so
    // the handler set earlier stays in force.
    if (!WeakCallbackHolder (p, nullptr, f, 1).isValid())
        return;

    auto c = std::make_unique<WeakCallbackHolder> (p, this, f, 1);
    c->incRefCount();
    c->addAsSource (this, "onResynthesisError");

    // The new holder is built before the lock is taken, so the lock covers just the pointer swap.
    // As c was declared before sl, the lock is released first and the former handler is destroyed
    // after that, outside the lock.
    const juce::ScopedLock sl (callbackLock);
    std::swap (errorCallback, c);
}

void ScriptWavetableController::handleErrorMessage (const juce::String& message)
{
    auto* jp = getScriptProcessor();
    auto* mc = jp != nullptr ? jp->getScriptMainController() : nullptr;

    if (mc == nullptr || jp->isDetachedFromScriptJobs())
        return;

    std::shared_ptr<WeakCallbackHolder> call;

    {
        const juce::ScopedLock sl (callbackLock);

        if (errorCallback == nullptr || !errorCallback->isValid())
            return;

        // The queued task gets a copy that it owns together with the closure. setErrorHandler may
        // replace errorCallback, or the destructor clear it, before the task runs.
        call = std::make_shared<WeakCallbackHolder> (*errorCallback);
    }

    // Always queued, never run here: the synth delivers under a lock that this object's
    // destructor takes, and a script run here could wait for a thread that is in there.
    hostOf (mc)->getJavascriptThreadPool().enqueue (
        JavascriptThreadPool::Task (JavascriptThreadPool::Task::LowPriorityCallback, jp,
                                    [call, message] (JavascriptProcessor*)
                                    {
                                        juce::var args[1] = { message };
                                        return call->callSyncWithArgs (args, 1);
                                    }));
}

void ScriptWavetableController::loadData (const juce::var& bufferOrFile, const juce::var& sampleRate,
                                          const juce::var& loopRange)
{
    // Only an array of exactly two elements sets a loop; anything else leaves it empty. A reversed
    // pair collapses: [500, 100] becomes 500 to 500, which is empty and later counts as no loop.
    juce::Range<int> loop;

    if (auto* a = loopRange.getArray(); a != nullptr && a->size() == 2)
    {
        const int start = (int) a->getReference (0);
        loop = { start, juce::jmax (start, (int) a->getReference (1)) };
    }

    auto* s = getSynth();

    if (s == nullptr)
        return;

    // For a file only the reference is stored in the buffer. The sample rate and loop arguments
    // have no effect on this path.
    if (auto* f = ScriptFile::fromVar (bufferOrFile))
    {
        // As a pool reference, so a file of the project's folders is stored by its wildcard.
        auto* jp = getScriptProcessor();
        auto* mc = jp != nullptr ? jp->getScriptMainController() : nullptr;
        const PoolReferenceResolver* resolver = mc != nullptr ? hostOf (mc)->getFrontendHandler() : nullptr;
        const PoolEntryReference ref (resolver, f->getFile().getFullPathName(), FileHandlerBase::AudioFiles);
        s->getBuffer().fromBase64String (ref.getReferenceString());
        return;
    }

    juce::Array<VariantBuffer*> channels;

    if (auto* a = bufferOrFile.getArray())
    {
        // Elements that are no buffers supply no data: the call loads nothing.
        for (const auto& v : *a)
        {
            auto* b = VariantBuffer::fromVar (v);

            if (b == nullptr)
                return;

            channels.add (b);
        }
    }
    else if (auto* b = VariantBuffer::fromVar (bufferOrFile))
        channels.add (b);

    if (channels.isEmpty())
        return;

    // The last channel sets the length for all. With channels of 1000 and 800 samples the result
    // has 800 and the first is cut; in the order 800, 1000 the result has 1000 and the first ends
    // in 200 samples of silence, which is why the buffer is cleared before copying.
    const int length = channels.getLast()->size();
    juce::AudioBuffer<float> audio (channels.size(), length);
    audio.clear();

    for (int c = 0; c < channels.size(); ++c)
        audio.copyFrom (c, 0, channels[c]->getReadPointer(), juce::jmin (length, channels[c]->size()));

    // New audio without a loop of its own reads as a whole: the buffer would keep the old
    // audio's loop for an empty range, and resynthesis would cut that stretch of the new audio.
    if (loop.isEmpty())
        loop = { 0, length };

    s->getBuffer().loadBuffer (audio, (double) sampleRate, loop);
}

// The given list replaces the former one as a whole. A value that is no array ends as an empty
// list, which is still applied, so that is how a script removes the processors.
void ScriptWavetableController::setPostFXProcessors (const juce::var& postFXData)
{
    auto* s = getSynth();

    if (s == nullptr)
        return;

    using P = WavetableSynth::PostFXProcessor;
    std::vector<P> list;

    if (auto* a = postFXData.getArray())
    {
        for (const auto& d : *a)
        {
            P p;
            const auto r = radedodade::getRangeFromObject (d, radedodade::RangeIdSet::ScriptObject);
            p.range = r.range;
            p.inverted = (bool) d.getProperty ("Inverted", false);

            // indexOf gives -1 for a missing or unknown name. The entry then keeps the default
            // type and function of P but stays in the list, so the other entries keep their
            // positions.
            const auto type = P::getTypeNames().indexOf (d.getProperty ("Type", "").toString());

            if (type >= 0)
            {
                p.type = type;

                if (auto* fn = P::getFunction (type))
                    p.function = fn;
            }

            if (d.hasProperty ("TableProcessor"))
                p.tableProcessorId = d["TableProcessor"].toString();

            if (d.hasProperty ("TableIndex"))
                p.tableIndex = (int) d["TableIndex"];

            // The table is looked up once, here, and needs both an index and a module id. If the
            // module is missing, holds no external data or has too few tables, p.table keeps its
            // default and the entry is added all the same. The range check also turns away
            // negative indices other than -1.
            if (p.tableIndex != -1 && p.tableProcessorId.isNotEmpty())
            {
                auto* jp = getScriptProcessor();
                auto* mc = jp != nullptr ? jp->getScriptMainController() : nullptr;
                auto* root = mc != nullptr ? static_cast<Processor*> (hostOf (mc)->getMainSynthChain()) : nullptr;

                if (auto* holder = dynamic_cast<diza::ExternalDataHolder*> (
                        ProcessorHelpers::findProcessorById (root, p.tableProcessorId)))
                {
                    if (juce::isPositiveAndBelow (p.tableIndex,
                                                  holder->getNumDataObjects (diza::ExternalData::DataType::Table)))
                        p.table = holder->getTable (p.tableIndex);
                }
            }

            list.push_back (std::move (p));
        }
    }

    s->applyPostFXAndRebuild (std::move (list));
}

} // namespace vezu::ScriptingObjects
