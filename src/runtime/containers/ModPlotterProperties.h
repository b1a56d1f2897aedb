// The property object of the default ring buffer display (type 1000): one channel of a power of
// two between 4096 and 131072 samples (65536 at first). It lives beside the ring buffer, so the
// type's factory knows it below the interface layer; the display itself is registered there.
#pragma once

#include "runtime/containers/SimpleRingBuffer.h"

#include <functional>

namespace vezu
{

/** An owner may install a transform of the read copy. */
class ModPlotterPropertyObject : public SimpleRingBuffer::PropertyObject
{
public:
    static constexpr int typeId = 1000;

    explicit ModPlotterPropertyObject (SimpleRingBuffer::WriterBase* writer = nullptr);

    int getClassIndex() const override { return typeId; }
    bool validateInt (const juce::Identifier& id, int& value) const override;
    bool isPlotterType() const override { return true; }

    /** An empty buffer takes the stored size. */
    void initialiseRingBuffer (SimpleRingBuffer* b) override;
    void transformReadBuffer (juce::AudioSampleBuffer& b) override;
    void setTransformFunction (std::function<void (float*, int)> f) override { transformFunction = std::move (f); }

    std::function<void (float*, int)> transformFunction;
};

} // namespace vezu
