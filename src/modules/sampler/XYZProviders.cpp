/*
 * Turns a reference string into items with a key range, a velocity range, a root and audio, taken
 * from a pooled sample map or from an SFZ file. Both parse methods strip the wildcard, obtain a
 * value tree and pass it to loadSampleMapTree, which picks the source of the audio, loads each
 * sample and lets applySampleProperties work gain, tuning, range and loop into the item. Loaded
 * audio may be shared through a cache, so changes to it go to a copy. The editor factories are
 * shared by all providers of the process.
 */
#include "modules/sampler/XYZProviders.h"

#include "control/ModuleHost.h"
#include "engine/expansions/Expansion.h"
#include "engine/expansions/ExpansionHandler.h"
#include "engine/files/FrontendHandler.h"
#include "engine/files/MainControllerXYZHost.h"
#include "modules/sampler/ModulatorSamplerSoundPool.h"
#include "modules/sampler/SfzImporter.h"
#include "pools/pools/PoolCollection.h"
#include "runtime/audio/WavChunkCheck.h"
#include "streaming/monolith/MonolithFileReference.h"
#include "streaming/monolith/MonolithIds.h"
#include "streaming/monolith/ZevuMonolithInfo.h"
#include "streaming/sampler/StreamingSamplerSound.h"

#include <atomic>
#include <limits>

namespace vezu
{

namespace
{

using Item = MultiChannelAudioBuffer::XYZItem;
using SampleReference = MultiChannelAudioBuffer::SampleReference;

std::atomic<XYZSampleMapProvider::EditorFactory> sampleMapEditorFactory{ nullptr };
std::atomic<XYZSFZProvider::EditorFactory> sfzEditorFactory{ nullptr };

template <class Provider, class Factory>
ComplexDataUIBase::EditorBase* makeEditor (const std::atomic<Factory>& factory, Provider& p, MultiChannelAudioBuffer* b)
{
    // The factory is loaded once, so the null test and the call use the same pointer even if
    // another thread stores a new one in between. A null buffer gives no editor.
    auto* e = b != nullptr ? factory.load() : nullptr;
    return e != nullptr ? e (p) : nullptr;
}

MainController* getControllerOf (MultiChannelAudioBuffer::XYZHost& host)
{
    // A host of another kind has no controller to offer. The null result makes
    // XYZSampleMapProvider::parse return false.
    if (auto* h = dynamic_cast<MainControllerXYZHost*> (&host))
        return &h->getMainController();

    return nullptr;
}

// The file handler a set of this instance loads from: the current expansion, else the project.
FileHandlerBase* getCurrentHandler (MainController* mc)
{
    if (mc == nullptr)
        return nullptr;

    if (auto* eh = hostOf (mc)->getExpansionHandler())
        if (auto* e = eh->getCurrentExpansion())
            return e;

    return ExpansionHandler::getProjectFileHandler (mc);
}

// A reference whose wildcard names an expansion loads from that expansion, even while another one
// is current. Otherwise the current handler decides. Null when there is no controller, handler or
// pool collection.
SampleMapPool* getSampleMapPoolFor (MainController* mc, const juce::String& reference)
{
    if (mc == nullptr)
        return nullptr;

    FileHandlerBase* handler = nullptr;

    if (auto* eh = hostOf (mc)->getExpansionHandler())
        handler = eh->getExpansionForWildcardReference (reference);

    if (handler == nullptr)
        handler = getCurrentHandler (mc);

    return handler != nullptr && handler->getPoolCollection() != nullptr
               ? handler->getPoolCollection()->getSampleMapPool()
               : nullptr;
}

int getInt (const juce::ValueTree& s, const juce::Identifier& id)
{
    // A missing property reads as 0, which the range and loop code below relies on.
    return (int) s.getProperty (id, 0);
}

} // namespace

//==============================================================================
XYZSampleMapProvider::FileBasedDataProvider::FileBasedDataProvider (XYZSampleMapProvider& p) : provider (&p)
{
    vezu::registerBasicAudioFormats (formatManager);
}

juce::File XYZSampleMapProvider::FileBasedDataProvider::parseFileReference (const juce::String& reference) const
{
    auto* p = provider.get();
    auto* host = p != nullptr ? p->getModuleHost() : nullptr;
    const PoolReferenceResolver* resolver = host != nullptr ? host->getFrontendHandler() : nullptr;

    // The resolver stays null when the provider or its host is not available, and the reference is
    // then built without one.
    return PoolEntryReference (resolver, reference, FileHandlerBase::Samples).getFile();
}

SampleReference::Ptr XYZSampleMapProvider::FileBasedDataProvider::loadFile (const juce::String& reference)
{
    // The resolved file is what gets read, while the reference text as given in the map is passed
    // along with it.
    return loadAbsoluteFile (parseFileReference (reference), reference);
}

//==============================================================================
XYZSampleMapProvider::MonolithDataProvider::MonolithDataProvider (XYZSampleMapProvider& p, const juce::ValueTree& map)
    : provider (&p), sampleMap (map)
{
    auto* handler = getCurrentHandler (p.getMainController());
    auto* pool = handler != nullptr && handler->getPoolCollection() != nullptr
                     ? dynamic_cast<ModulatorSamplerSoundPool*> (
                           handler->getPoolCollection()->getPoolBase (FileHandlerBase::Samples))
                     : nullptr;

    // Leaves both monolith and monolithError empty, so loadFile returns failed references without
    // a message from here.
    if (pool == nullptr)
        return;

    const auto id = map[MonolithIds::ID].toString();

    // A monolith the pool already has under the map's ID is reused, and the files are then not
    // opened again.
    if (id.isNotEmpty())
        monolith = pool->getMonolith (juce::Identifier (id));

    if (monolith != nullptr)
        return;

    // Failures are kept as text instead of leaving the constructor, so the provider still exists
    // and loadFile can put the reason on the references it returns. The three catch types need
    // separate handlers because each carries its text differently.
    try
    {
        MonolithFileReference ref (map);
        const auto folder = handler->getSubDirectory (FileHandlerBase::Samples);

        // The Samples folder of the handler is added to the folders named by the map, once only,
        // so that monolith files kept there are found too.
        if (folder.isDirectory() && !ref.sampleFolders.contains (folder))
            ref.sampleFolders.add (folder);

        if (const auto files = ref.getAllFiles(); !files.isEmpty())
            monolith = pool->loadMonolithicData (map, files);
    }
    catch (const juce::String& e)
    {
        monolithError = e;
    }
    catch (const juce::Result& r)
    {
        monolithError = r.getErrorMessage();
    }
    catch (const StreamingSamplerSound::LoadingError& e)
    {
        monolithError = e.fileName + ": " + e.errorDescription;
    }
}

XYZSampleMapProvider::MonolithDataProvider::~MonolithDataProvider() = default;

SampleReference::Ptr XYZSampleMapProvider::MonolithDataProvider::loadFile (const juce::String& reference)
{
    // Shared by the failing exits below, so a missing monolith, an unknown name, a missing reader
    // and an oversized sample all end in a reference marked as not loaded.
    SampleReference::Ptr failed (new SampleReference (false, reference));

    if (monolithError.isNotEmpty())
        failed->errorMessage = monolithError;

    if (monolith == nullptr)
        return failed;

    for (int i = 0; i < monolith->getNumEntries(); ++i)
    {
        // Entries are found by comparing names one by one. Mind the argument order: the entry
        // index comes second here but first in createMonolithicReader.
        if (monolith->getSampleFileName (0, i) != reference)
            continue;

        std::unique_ptr<juce::AudioFormatReader> reader (monolith->createMonolithicReader (i, 0));
        const auto length = monolith->getNumSamples (i);

        // An AudioBuffer counts its samples in int, so a longer entry is refused before the casts
        // below could cut its length short.
        if (reader == nullptr || length > std::numeric_limits<int>::max())
            return failed;

        SampleReference::Ptr s (new SampleReference (true, reference));
        s->buffer.setSize ((int) reader->numChannels, (int) length);
        // setSize does not clear the memory by default, so this keeps stray values out of whatever
        // the reader leaves unfilled.
        s->buffer.clear();
        reader->read (&s->buffer, 0, (int) length, 0, true, true);
        s->sampleRate = monolith->getSampleRate (i);
        return s;
    }

    return failed;
}

//==============================================================================
XYZSampleMapProvider::XYZSampleMapProvider (MultiChannelAudioBuffer::XYZHost& host)
    : XYZProviderBase (host.getXYZPool()), ControlledObject (getControllerOf (host))
{
}

XYZSampleMapProvider::~XYZSampleMapProvider() = default;

juce::String XYZSampleMapProvider::getPayload (const juce::String& reference) const
{
    const auto prefix = getWildcard();
    // The prefix may stand anywhere in the reference; what follows its first occurrence is the
    // payload. Without the prefix the result is empty, which the parse methods refuse.
    return reference.contains (prefix) ? reference.fromFirstOccurrenceOf (prefix, false, false) : juce::String();
}

// Returns false with items untouched when the payload, controller, pool, reference or map is
// missing. Items are added only after all of these have been checked.
bool XYZSampleMapProvider::parse (const juce::String& reference, juce::Array<Item>& items)
{
    const auto payload = getPayload (reference);
    auto* mc = getMainController();

    if (payload.isEmpty() || mc == nullptr)
        return false;

    auto* pool = getSampleMapPoolFor (mc, payload);

    if (pool == nullptr)
        return false;

    const PoolEntryReference ref (hostOf (mc)->getFrontendHandler(), payload, FileHandlerBase::SampleMaps);

    if (!ref.isValid())
        return false;

    // Weakly kept: the pool lets go of the map with this handle unless a sampler holds it too.
    auto handle = pool->loadEntryFromReference (ref, LoadWeak);

    if (!handle || handle.getData() == nullptr)
        return false;

    // createCopy makes a deep copy, so the tree stays valid after the handle is released on the
    // next line, before any sample is loaded.
    const auto tree = handle.getData()->createCopy();
    handle = {};

    loadSampleMapTree (tree, items);
    return true;
}

void XYZSampleMapProvider::loadSampleMapTree (const juce::ValueTree& map, juce::Array<Item>& items)
{
    // The provider is chosen once for the whole map, before the loop asks for the first sample.
    if ((int) map[MonolithIds::SaveMode] == 2)
        currentDataProvider = new MonolithDataProvider (*this, map);
    else
        currentDataProvider = new FileBasedDataProvider (*this);

    for (const auto& s : map)
    {
        Item item;
        const int loKey = getInt (s, SampleIds::LoKey), loVel = getInt (s, SampleIds::LoVel);
        // The stored upper key is inclusive and the range's end is exclusive, hence the + 1: keys
        // 60 to 60 give 60 to 61, one note. An upper key below the lower one gives an empty range,
        // never a reversed one: 60 and 40 become 60 to 60. Velocities follow the same rule.
        item.keyRange = { loKey, juce::jmax (loKey, getInt (s, SampleIds::HiKey) + 1) };
        item.veloRange = { loVel, juce::jmax (loVel, getInt (s, SampleIds::HiVel) + 1) };
        item.root = (double) s.getProperty (SampleIds::Root, 0);
        item.rrGroup = getInt (s, SampleIds::RRGroup);

        auto file = s[SampleIds::FileName].toString();

        // Several microphone positions keep their files in children: the first one plays.
        if (file.isEmpty())
            file = s.getChild (0)[SampleIds::FileName].toString();

        item.data = loadSampleReference (file);
        // Keeps the original alive while applySampleProperties may swap item.data for a copy.
        // After a swap, a count of 2 means that only this variable and the cache still hold it.
        const auto cached = item.data;

        // A changed sample is the item's own copy; the cache lets go of a file nobody else uses.
        if (applySampleProperties (s, item) && cached->getReferenceCount() <= 2)
            removeFromPool (cached);

        items.add (item);
    }
}

// Returns true when item.data was replaced by a private copy. Tuning alters only item.root, so a
// sample that is merely tuned returns false and goes on sharing its audio. The order matters:
// range and loop positions are read against the uncut data, and the loop is shifted after the cut.
bool XYZSampleMapProvider::applySampleProperties (const juce::ValueTree& s, Item& item)
{
    bool changed = false;

    // Copy on write: the data may be shared through the cache with other items and slots.
    auto own = [&]() -> SampleReference&
    {
        // Only the first call copies. Later calls return the same copy, so gain, cut, loop and
        // crossfade build on each other.
        if (!changed)
        {
            SampleReference::Ptr copy (new SampleReference (true, item.data->reference));
            copy->buffer.makeCopyOf (item.data->buffer);
            copy->sampleRate = item.data->sampleRate;
            copy->loopRange = item.data->loopRange;
            item.data = copy;
            changed = true;
        }

        return *item.data;
    };

    const int numChannels = item.data->buffer.getNumChannels();

    // Gains
    double left = 1.0, right = 1.0;

    // Used directly as a factor, where 0 stands for no normalisation instead of silence.
    if (const double peak = s.getProperty (SampleIds::NormalizedPeak, 0.0); peak != 0.0)
        left = right = peak;

    if (const double volume = s.getProperty (SampleIds::Volume, 0.0); volume != 0.0)
    {
        // Decibels to a factor: -20 gives 10 to the power of -1, which is 0.1. From -100 down the
        // result is exactly 0.
        const double g = volume <= -100.0 ? 0.0 : std::pow (10.0, volume * 0.05);
        left *= g;
        right *= g;
    }

    if (const double pan = s.getProperty (SampleIds::Pan, 0.0); pan != 0.0)
    {
        // Maps pan -100 to 100 onto an angle from 0 to a quarter turn. The factor of root 2 keeps
        // the centre at 1, so a pan near 0 joins up with the skipped case. Pan 50 gives about 0.54
        // left and 1.31 right; the squares of both sides always add up to 2.
        const double a = (juce::jlimit (-1.0, 1.0, pan / 100.0) + 1.0) * juce::MathConstants<double>::pi / 4.0;
        left *= std::cos (a) * std::sqrt (2.0);
        right *= std::sin (a) * std::sqrt (2.0);
    }

    if ((left != 1.0 || right != 1.0) && numChannels > 0)
    {
        auto& buffer = own().buffer;

        // Mono data has no right channel to take the right gain.
        buffer.applyGain (0, 0, buffer.getNumSamples(), (float) left);

        if (numChannels > 1)
            buffer.applyGain (1, 0, buffer.getNumSamples(), (float) right);
    }

    // Tuning
    if (const double cents = s.getProperty (SampleIds::Pitch, 0.0); cents != 0.0)
        item.root -= cents / 100.0;

    // Range: every position stays inside the data.
    const int length = item.data->buffer.getNumSamples();
    const int start = juce::jlimit (0, length, getInt (s, SampleIds::SampleStart));
    // A missing SampleEnd reads as 0 and is raised to start, and equal positions mean that nothing
    // is cut. With 1000 samples and neither property set, start and end are both 0 and the loop
    // limit is 1000.
    const int end = juce::jlimit (start, length, juce::jmax (getInt (s, SampleIds::SampleEnd), start));
    // Without an end of its own (not cut) the loop may reach the end of the data.
    const int loopLimit = start == end ? length : end;
    const int loopStartValue = getInt (s, SampleIds::LoopStart);
    // The loop is held inside the part that remains. With start 200, end 800 and a loop from 100
    // to 900, it becomes 200 to 800, and 0 to 600 once the cut has shifted it.
    int loopStart = juce::jlimit (start, loopLimit, juce::jmax (loopStartValue, start));
    int loopEnd =
        juce::jmax (loopStart, juce::jmin (loopLimit, juce::jmax (loopStartValue, getInt (s, SampleIds::LoopEnd))));

    // A range covering the whole data needs no cut, and skipping it avoids a needless copy.
    if (start != end && !(start == 0 && end == length))
    {
        auto& buffer = own().buffer;
        juce::AudioBuffer<float> cut (numChannels, end - start);

        for (int c = 0; c < numChannels; ++c)
            cut.copyFrom (c, 0, buffer, c, start, end - start);

        // The buffer now begins at the old start position, so both loop positions move down by the
        // same amount.
        buffer = std::move (cut);
        loopStart -= start;
        loopEnd -= start;
    }

    // Loop
    if ((bool) s[SampleIds::LoopEnabled] && loopStart != loopEnd)
    {
        // Data that already carries this loop range stays shared.
        if (item.data->loopRange != juce::Range<int> (loopStart, loopEnd))
            own().loopRange = { loopStart, loopEnd };

        // The faded copy comes from before the loop start and must not overlap the loop.
        const int xfade = juce::jmin (getInt (s, SampleIds::LoopXFade), loopStart, loopEnd - loopStart);

        if (xfade > 0)
        {
            auto& buffer = own().buffer;

            for (int c = 0; c < numChannels; ++c)
            {
                auto* d = buffer.getWritePointer (c);

                for (int i = 0; i < xfade; ++i)
                {
                    // Rises from 0 towards 1: a fade of 4 uses 0, 0.25, 0.5 and 0.75. The end of
                    // the loop thus turns into the samples leading up to loopStart, and the jump
                    // back continues from them. The samples read lie before loopStart and those
                    // written at or after it, so no faded value is read again.
                    const float fadeIn = (float) i / (float) xfade;
                    const float fadedIn = d[loopStart - xfade + i] * fadeIn;
                    auto& out = d[loopEnd - xfade + i];
                    out = out * (1.0f - fadeIn) + fadedIn;
                }
            }
        }
    }

    return changed;
}

void XYZSampleMapProvider::registerCreators()
{
    // The registry lives while buffers do and ignores an id it has: register with every slot.
    MultiChannelAudioBuffer::registerXYZProvider (
        getStaticId(),
        [] (MultiChannelAudioBuffer::XYZHost& h) -> MultiChannelAudioBuffer::XYZProviderBase*
        { return new XYZSampleMapProvider (h); });

    // Registered here as well, so a single call makes both kinds of provider available.
    MultiChannelAudioBuffer::registerXYZProvider (
        XYZSFZProvider::getStaticId(),
        [] (MultiChannelAudioBuffer::XYZHost& h) -> MultiChannelAudioBuffer::XYZProviderBase*
        { return new XYZSFZProvider (h); });
}

//==============================================================================
XYZSFZProvider::SFZFileLoader::SFZFileLoader (const juce::File& sfz) : sfzFile (sfz)
{
    vezu::registerBasicAudioFormats (formatManager);
}

SampleReference::Ptr XYZSFZProvider::SFZFileLoader::loadFile (const juce::String& reference)
{
    // getChildFile resolves a relative path against the folder of the SFZ file and takes an
    // absolute one as it is.
    return loadAbsoluteFile (sfzFile.getParentDirectory().getChildFile (reference), reference);
}

juce::File XYZSFZProvider::SFZFileLoader::parseFileReference (const juce::String& reference) const
{
    // A relative reference gives an empty File here; loadFile resolves those by itself.
    return juce::File::isAbsolutePath (reference) ? juce::File (reference) : juce::File();
}

XYZSFZProvider::XYZSFZProvider (MultiChannelAudioBuffer::XYZHost& host) : XYZSampleMapProvider (host) {}

bool XYZSFZProvider::parse (const juce::String& reference, juce::Array<Item>& items)
{
    const auto payload = getPayload (reference);

    // Also refuses an empty payload, so a reference without the wildcard ends here.
    if (!juce::File::isAbsolutePath (payload))
        return false;

    const juce::File sfz (payload);
    // Set before loadSampleMapTree asks for the samples, since their paths are relative to this
    // SFZ file.
    loader = new SFZFileLoader (sfz);

    juce::ValueTree map;

    try
    {
        map = SfzImporter (sfz).importSfzFile();
    }
    catch (const SfzImporter::SfzParsingError& e)
    {
        // The slot reports text errors as a failed load.
        throw e.getErrorMessage();
    }

    // The importer's tree takes the same route as a pooled sample map, so its properties follow
    // the same rules. A parsing error leaves before this point, with items unchanged.
    loadSampleMapTree (map, items);
    return true;
}

//==============================================================================
void XYZSampleMapProvider::setEditorFactory (EditorFactory f) noexcept
{
    sampleMapEditorFactory.store (f);
}

ComplexDataUIBase::EditorBase* XYZSampleMapProvider::createEditor (MultiChannelAudioBuffer* b)
{
    return makeEditor (sampleMapEditorFactory, *this, b);
}

void XYZSFZProvider::setEditorFactory (EditorFactory f) noexcept
{
    // Stored apart from the factory of the base class, so setting one leaves the other's editor as
    // it was.
    sfzEditorFactory.store (f);
}

ComplexDataUIBase::EditorBase* XYZSFZProvider::createEditor (MultiChannelAudioBuffer* b)
{
    return makeEditor (sfzEditorFactory, *this, b);
}

} // namespace vezu
