#pragma once

#include <cmath>

namespace velmora
{

/** How the synthesiser reads channels when an MPE controller plays it: a lower zone (master
    channel 1, members 2 …) and an upper zone (master 16, members 15 …), each member channel
    carrying one note's own bend, pressure and slide. Disabled, every channel is an ordinary
    channel and nothing here applies. */
struct MpeLayout
{
    bool enabled = false;
    int lowerMembers = 0, upperMembers = 0;      // 0 … 15 member channels per zone
    float memberBendRange[2] { 48.0f, 48.0f };   // semitones, lower zone then upper
    float masterBendRange[2] { 2.0f, 2.0f };
    float pressureDepth = 0.5f, slideDepth = 0.5f;

    /** 0 for the lower zone, 1 for the upper, −1 for a channel in neither. */
    int zoneOf (int channel) const noexcept
    {
        if (! enabled)
            return -1;
        if (lowerMembers > 0 && channel >= 1 && channel <= 1 + lowerMembers)
            return 0;
        if (upperMembers > 0 && channel <= 16 && channel >= 16 - upperMembers)
            return 1;
        return -1;
    }

    static int masterChannelOf (int zone) noexcept { return zone == 1 ? 16 : 1; }
    bool isMaster (int channel) const noexcept
    {
        const int zone = zoneOf (channel);
        return zone >= 0 && channel == masterChannelOf (zone);
    }
    bool isMember (int channel) const noexcept  { return zoneOf (channel) >= 0 && ! isMaster (channel); }

    /** The channel that speaks for every note: where the arpeggiator plays and whose pressure is
        the zone's (the lower zone's master where both zones are on). */
    int mainMasterChannel() const noexcept { return enabled && lowerMembers == 0 && upperMembers > 0 ? 16 : 1; }

    /** Semitones for a 14-bit bend over ±range (8192 is none). */
    static float bendSemitones (int wheel, float range) noexcept
    {
        const int offset = (wheel < 0 ? 0 : wheel > 16383 ? 16383 : wheel) - 8192;
        return range * (float) offset / (offset > 0 ? 8191.0f : 8192.0f);
    }

    bool operator== (const MpeLayout& o) const noexcept
    {
        return enabled == o.enabled && lowerMembers == o.lowerMembers && upperMembers == o.upperMembers
            && memberBendRange[0] == o.memberBendRange[0] && memberBendRange[1] == o.memberBendRange[1]
            && masterBendRange[0] == o.masterBendRange[0] && masterBendRange[1] == o.masterBendRange[1]
            && pressureDepth == o.pressureDepth && slideDepth == o.slideDepth;
    }
    bool operator!= (const MpeLayout& o) const noexcept { return ! (*this == o); }
};

} // namespace velmora
