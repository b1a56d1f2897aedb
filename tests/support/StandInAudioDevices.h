// An audio device type whose devices need no hardware: each offers the outputs, rates and block
// sizes it is given, opens (or refuses with a given error) and never calls back on its own; and a
// processor that drives such devices itself.
#pragma once

#include "control/ModuleHost.h"
#include "engine/settings/GlobalSettingManager.h"
#include "support/StandInProcessor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <utility>

namespace vezu::test
{

struct DeviceOffer
{
    juce::StringArray outputs{ "Out 1", "Out 2" };
    juce::Array<double> rates{ 44100.0, 48000.0 };
    juce::Array<int> sizes{ 64, 128, 256, 512 };
    int currentSize = 512;
    int defaultSize = 512;
    juce::String openError; // not empty: open() refuses with it
};

class StandInAudioDevice final : public juce::AudioIODevice
{
public:
    StandInAudioDevice (const juce::String& name, const juce::String& typeName, DeviceOffer o)
        : AudioIODevice (name, typeName), offer (std::move (o)), bufferSize (offer.currentSize)
    {
    }

    juce::StringArray getOutputChannelNames() override { return offer.outputs; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return offer.rates; }
    juce::Array<int> getAvailableBufferSizes() override { return offer.sizes; }
    int getDefaultBufferSize() override { return offer.defaultSize; }

    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int size) override
    {
        if (offer.openError.isNotEmpty())
            return offer.openError;

        activeOutputs = outputs;
        sampleRate = rate > 0.0 ? rate : 44100.0;
        bufferSize = size > 0 ? size : offer.defaultSize;
        opened = true;
        return {};
    }

    ~StandInAudioDevice() override { close(); }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    // As hardware devices do: the callback hears of the start and of the stop.
    void start (juce::AudioIODeviceCallback* c) override
    {
        if (c != nullptr && opened && !playing)
        {
            c->audioDeviceAboutToStart (this);
            callback = c;
            playing = true;
        }
    }

    void stop() override
    {
        if (auto* c = std::exchange (callback, nullptr))
            c->audioDeviceStopped();

        playing = false;
    }

    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    DeviceOffer offer;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeOutputs;
    double sampleRate = 44100.0;
    int bufferSize;
    bool opened = false, playing = false;
};

/** Devices by name, each with its offer; the first is the default. */
class StandInDeviceType final : public juce::AudioIODeviceType
{
public:
    explicit StandInDeviceType (juce::StringArray names = { "Main Out", "Second Out" }, DeviceOffer o = {},
                                const juce::String& typeName = "Stand-in")
        : AudioIODeviceType (typeName), deviceNames (std::move (names)), offer (std::move (o))
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override
    {
        return wantInputNames ? juce::StringArray() : deviceNames;
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* d, bool asInput) const override
    {
        return d != nullptr && !asInput ? deviceNames.indexOf (d->getName()) : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return false; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        const auto name = outputName.isEmpty() ? deviceNames[0] : outputName;
        return deviceNames.contains (name) ? new StandInAudioDevice (name, getTypeName(), offer) : nullptr;
    }

private:
    juce::StringArray deviceNames;
    DeviceOffer offer;
};

/** A processor that drives devices itself, as a stand-alone shell's processor would. It is a
    main controller too (one without a module tree, made by makeDriverHost()): the driver logs
    through it and reads the MIDI inputs' state only then. */
class DriverHost : public StandInProcessor, public AudioProcessorDriver
{
public:
    void prepareToPlay (double, int) override { ++preparations; }
    void processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer&) override { b.clear(); }
    bool acceptsMidi() const override { return true; }

    /** The main controller it is, seen through its module host. */
    virtual ModuleHost& moduleHost() noexcept = 0;

    int preparations = 0;

protected:
    DriverHost() : StandInProcessor ("Driver Host") {}
};

std::unique_ptr<DriverHost> makeDriverHost();

} // namespace vezu::test
