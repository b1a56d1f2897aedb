// What the XYZ providers of an instance's audio-file buffers are made for: the main controller
// and the cache of the samples they loaded.
#pragma once

#include "runtime/containers/MultiChannelAudioBuffer.h"

namespace vezu
{

class MainController;

class MainControllerXYZHost final : public MultiChannelAudioBuffer::XYZHost
{
public:
    explicit MainControllerXYZHost (MainController& mc) : mainController (mc) {}

    MultiChannelAudioBuffer::XYZPool::Ptr getXYZPool() override { return pool; }

    /** Creation functions cast the host they get to reach the instance they serve. */
    MainController& getMainController() const noexcept { return mainController; }

private:
    MainController& mainController;
    MultiChannelAudioBuffer::XYZPool::Ptr pool{ new MultiChannelAudioBuffer::XYZPool() };
};

} // namespace vezu
