// A function that an upper layer installs for a lower one that cannot include it: a factory or
// a provider, one for the whole process per owner class.
#pragma once

#include <mutex>
#include <utility>

namespace vezu
{

/** Installed and read from any thread but the audio thread: each read is a copy taken under the
    lock, so a caller never runs a function that is being replaced. Made on first use, so it can
    be installed before other statics are ready. */
template <typename Owner, typename Fn> class InstalledFunction
{
public:
    static void install (Fn f)
    {
        auto& s = slot();
        const std::lock_guard<std::mutex> sl (s.lock);
        s.fn = std::move (f);
    }

    /** Empty while nothing is installed. */
    static Fn get()
    {
        auto& s = slot();
        const std::lock_guard<std::mutex> sl (s.lock);
        return s.fn;
    }

private:
    struct Slot
    {
        std::mutex lock;
        Fn fn;
    };

    static Slot& slot()
    {
        static Slot s;
        return s;
    }
};

} // namespace vezu
