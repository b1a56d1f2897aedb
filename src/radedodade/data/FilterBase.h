// The data part of filter nodes: the filter lists itself in the filter data object its slot
// hands it, and tells the object's displays when its coefficients changed.
#pragma once

#include "radedodade/data/DataBase.h"

#include <atomic>

namespace radedodade::data
{

/** Derived filters answer getDisplayCoefficients (message thread) and call
    sendCoefficientUpdate whenever their coefficients change. */
struct filter_base : public base, public vezu::FilterDataObject::Broadcaster
{
    ~filter_base() override;

    /** Leaves the filter list of the previous object, keeps the record, joins the new one's. */
    void setExternalData (const diza::ExternalData& d, int index) override;

    /** Any thread, the audio thread included: the filter's list position becomes the object's
        display position (so the display redraws this filter). Nothing without an object, when
        the filter is not listed, or while the list is being changed. */
    void sendCoefficientUpdate();

    /** The same under the name display code uses. */
    void postDisplayUpdate() { sendCoefficientUpdate(); }

    const diza::ExternalData& getExternalData() const noexcept { return externalData; }

    /** The filter data object of the record, for any thread while the slot may replace it. */
    vezu::FilterDataObject* getFilterDataObject() const noexcept
    {
        return filterObject.load (std::memory_order_acquire);
    }

protected:
    diza::ExternalData externalData;

private:
    // The object the filter is listed in, which may go before the filter does.
    juce::WeakReference<vezu::ComplexDataUIBase> listedIn;
    std::atomic<vezu::FilterDataObject*> filterObject{ nullptr };
};

} // namespace radedodade::data
