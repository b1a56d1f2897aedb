// The marker of controls that macro and MIDI learn can bind to.
#pragma once

namespace vezu
{

class Learnable
{
public:
    virtual ~Learnable() = default;

    bool isLearnable() const noexcept { return learnable; }

private:
    bool learnable = true;
};

} // namespace vezu
