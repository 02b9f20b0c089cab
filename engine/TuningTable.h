#pragma once

#include <array>
#include <cmath>

namespace velmora
{

/** The pitch of every key under a loaded tuning: a factor of concert A (a scale alone: key 69
    is the scale's degree 0 at concert A), or a frequency in hertz (a keyboard mapping, whose
    reference note and frequency hold whatever concert A says). A key the mapping leaves out
    plays nothing. Inactive, keys play twelve-tone equal temperament as they always have. */
struct TuningTable
{
    bool active = false;
    bool absolute = false;                 // values are hertz rather than factors of concert A
    std::array<double, 128> value {};      // ≤ 0: the key is not mapped

    /** The key's frequency before fine tuning, or 0 for a key that plays nothing. */
    double frequency (int key, double a4Hz) const noexcept
    {
        if (key < 0 || key > 127)
            return 0.0;
        const double v = value[(size_t) key];
        if (! (v > 0.0))
            return 0.0;
        return absolute ? v : a4Hz * v;
    }
};

} // namespace velmora
