// What is particular to each pooled item type: its folder kind and pool table panel, how it is
// decoded from a file stream, the metadata object kept beside it (stored per item in the pool
// files, keys in insertion order) and the size the pools report for it.
//
// Item types: juce::AudioBuffer<float>, juce::Image, juce::ValueTree (a sample map),
// SharedFileReference<juce::MidiFile> and SharedFileReference<juce::String>. The load
// functions run on the thread that asks the pool for the item, under the pool's locking.

#pragma once

#include "pools/pools/SharedFileReference.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

namespace vezu
{

/** The pool table panel identifier of an item type; null for texts. Thread-safe. */
template <typename ItemType> juce::Identifier getPoolPanelId();

/** The FileHandlerBase::SubDirectories kind of an item type. */
template <typename ItemType> int getPoolSubDirectoryKind();

template <> juce::Identifier getPoolPanelId<juce::AudioBuffer<float>>();
template <> juce::Identifier getPoolPanelId<juce::Image>();
template <> juce::Identifier getPoolPanelId<juce::ValueTree>();
template <> juce::Identifier getPoolPanelId<SharedFileReference<juce::MidiFile>>();
template <> juce::Identifier getPoolPanelId<SharedFileReference<juce::String>>();

template <> int getPoolSubDirectoryKind<juce::AudioBuffer<float>>();
template <> int getPoolSubDirectoryKind<juce::Image>();
template <> int getPoolSubDirectoryKind<juce::ValueTree>();
template <> int getPoolSubDirectoryKind<SharedFileReference<juce::MidiFile>>();
template <> int getPoolSubDirectoryKind<SharedFileReference<juce::String>>();

/** Bytes of 32-bit samples or pixels, the number of samples of a sample map, a MIDI file's
    length in quarter notes times 4, or a text's characters. */
juce::int64 getPoolItemSize (const juce::AudioBuffer<float>& audio);
juce::int64 getPoolItemSize (const juce::Image& image);
juce::int64 getPoolItemSize (const juce::ValueTree& sampleMap);
juce::int64 getPoolItemSize (const SharedFileReference<juce::MidiFile>& midi);
juce::int64 getPoolItemSize (const SharedFileReference<juce::String>& text);

/** Fill the metadata object (reusing one the var already holds, except for texts). */
void fillPoolItemMetadata (juce::AudioFormatReader& reader, juce::var& metadata);
void fillPoolItemMetadata (const juce::Image& image, juce::var& metadata);
void fillPoolItemMetadata (const juce::ValueTree& sampleMap, juce::var& metadata);
void fillPoolItemMetadata (const SharedFileReference<juce::MidiFile>& midi, juce::var& metadata);
void fillPoolItemMetadata (const SharedFileReference<juce::String>& text, juce::var& metadata);

/** Decode the item from the stream (which the function owns), then fill its metadata. An audio
    stream that no registered format accepts leaves item and metadata unchanged; one whose header
    claims more samples than it holds, or more than BoundedAudioRead's limit, leaves the item
    empty. An image that does not decode leaves an invalid image, and a damaged MIDI file leaves
    the file as it was; the result says why. */
juce::Result loadPoolItem (std::unique_ptr<juce::InputStream> input, juce::AudioBuffer<float>& audio,
                           juce::var& metadata, juce::AudioFormatManager& formats, juce::int64 hashCode);
juce::Result loadPoolItem (std::unique_ptr<juce::InputStream> input, juce::Image& image, juce::var& metadata,
                           juce::int64 hashCode);
void loadPoolItem (std::unique_ptr<juce::InputStream> input, juce::ValueTree& sampleMap, juce::var& metadata);
juce::Result loadPoolItem (std::unique_ptr<juce::InputStream> input, SharedFileReference<juce::MidiFile>& midi,
                           juce::var& metadata);
void loadPoolItem (std::unique_ptr<juce::InputStream> input, SharedFileReference<juce::String>& text,
                   juce::var& metadata);

} // namespace vezu
