/*
 * Follows registered-parameter messages per channel to keep the MPE layout in atomics. `read`
 * tracks each channel's selected number from CC 101 and CC 100, and sends data entry (CC 6, CC 38)
 * to `configure` for RPN 6 or to `setBendRange` for RPN 0. `layout` copies the atomics into one
 * MpeLayout value for the block. The message thread sets the same values through the setters, and
 * `store` and `restore` carry them to and from instance settings.
 */
#include "MpeZone.h"
#include "InstanceSettings.h"

namespace velmora
{

namespace
{
    constexpr int noParameter = -1;
    // Numbers as the fourteen-bit value coarse × 128 + fine.
    constexpr int rpnBendRange = 0, rpnMpeConfiguration = 6;
}


MpeZone::MpeZone()
{
    for (int z = 0; z < 2; ++z)
    {
        memberBend[(size_t) z].store (48.0f);
        masterBend[(size_t) z].store (2.0f);
    }
    // Nothing selected at first, so data entry before a selection changes nothing.
    rpn.fill (noParameter);
}

void MpeZone::read (const juce::MidiBuffer& host) noexcept
{
    for (const auto meta : host)
    {
        if (meta.numBytes != 3 || (meta.data[0] & 0xf0) != 0xb0)
            continue;
        const int ch = (meta.data[0] & 0x0f) + 1;
        const int cc = meta.data[1], value = meta.data[2] & 0x7f;
        auto& selected = rpn[(size_t) ch - 1];

        switch (cc)
        {
            // CC 101 sets the coarse part and keeps the fine one, or puts 127 there if nothing was
            // selected. So 101 = 0 followed by 100 = 6 gives 6, and 101 = 0 alone gives 127, which
            // selects nothing heard here.
            case 101: selected = (value << 7) | (selected >= 0 ? selected & 0x7f : 0x7f); break;
            // CC 100 alone puts 127 in the coarse part, giving a number far above the two numbers
            // acted on.
            case 100: selected = (selected >= 0 ? selected & ~0x7f : 0x7f << 7) | value; break;
            // A non-registered selection must not let later data entry change these parameters.
            case 99: case 98: selected = noParameter; break;   // a non-registered number deselects
            case 6:
                // The coarse part is kept for CC 38, while CC 6 alone already sets a bend in whole
                // semitones.
                dataMsb[(size_t) ch - 1] = value;
                if (selected == rpnMpeConfiguration)
                    configure (ch, value);
                else if (selected == rpnBendRange)
                    setBendRange (ch, (float) value);
                break;
            case 38:
                if (selected == rpnBendRange)
                    setBendRange (ch, (float) dataMsb[(size_t) ch - 1] + (float) value / 100.0f);
                break;
            default: break;
        }
    }
}

void MpeZone::configure (int masterChannel, int members) noexcept
{
    // Channel 1 masters the lower zone, channel 16 the upper.
    if (masterChannel != 1 && masterChannel != 16)
        return;   // a configuration message counts only on a zone's master channel

    members = juce::jlimit (0, 15, members);
    const int zone = masterChannel == 1 ? 0 : 1;
    auto& mine = zone == 0 ? lowerMembers : upperMembers;
    auto& other = zone == 0 ? upperMembers : lowerMembers;
    if (! enabled.load())
        other.store (0);   // the zones a switched-off instance remembers are not a controller's
    mine.store (members);
    // Zones never share a channel: the other one shrinks to what is left (and may vanish).
    if (members > 0 && members + other.load() > 14)
        other.store (juce::jmax (0, 14 - members));

    // A configuration sets the zone's ranges to the standard's defaults.
    memberBend[(size_t) zone].store (48.0f);
    masterBend[(size_t) zone].store (2.0f);
    // Configuring every zone to 0 members turns MPE off.
    enabled.store (lowerMembers.load() > 0 || upperMembers.load() > 0);
}

void MpeZone::setBendRange (int channel, float semitones) noexcept
{
    const auto l = layout();
    const int zone = l.zoneOf (channel);
    // A channel in no zone gives a negative zone.
    if (zone < 0)
        return;   // outside MPE the pitch wheel keeps its fixed range
    // A master's range may be 0, while a member's is at least 1 semitone.
    if (l.isMaster (channel))
        masterBend[(size_t) zone].store (juce::jlimit (0.0f, 96.0f, semitones));
    else
        memberBend[(size_t) zone].store (juce::jlimit (1.0f, 96.0f, semitones));
}

MpeLayout MpeZone::layout() const noexcept
{
    MpeLayout l;
    l.enabled = enabled.load();
    l.lowerMembers = lowerMembers.load();
    l.upperMembers = upperMembers.load();
    for (size_t z = 0; z < 2; ++z)
    {
        l.memberBendRange[z] = memberBend[z].load();
        l.masterBendRange[z] = masterBend[z].load();
    }
    l.pressureDepth = pressureDepth.load();
    l.slideDepth = slideDepth.load();
    return l;
}

void MpeZone::setEnabled (bool on) noexcept
{
    if (on && lowerMembers.load() == 0 && upperMembers.load() == 0)
        lowerMembers.store (15);
    // Switching off keeps the member counts for the next time it is switched on.
    enabled.store (on);
}

void MpeZone::setMemberBendRange (float semitones) noexcept
{
    for (auto& r : memberBend)
        r.store (juce::jlimit (1.0f, 96.0f, semitones));
}

void MpeZone::setMasterBendRange (float semitones) noexcept
{
    for (auto& r : masterBend)
        r.store (juce::jlimit (0.0f, 96.0f, semitones));
}

void MpeZone::store (juce::ValueTree& state) const
{
    const auto l = layout();
    state.setProperty (InstanceSettings::mpeEnabled, l.enabled, nullptr);
    state.setProperty (InstanceSettings::mpeLowerMembers, l.lowerMembers, nullptr);
    state.setProperty (InstanceSettings::mpeUpperMembers, l.upperMembers, nullptr);
    // Each pair is written as the lower zone's range, a space, then the upper zone's.
    state.setProperty (InstanceSettings::mpeMemberBendRange, juce::String (l.memberBendRange[0]) + " " + juce::String (l.memberBendRange[1]), nullptr);
    state.setProperty (InstanceSettings::mpeMasterBendRange, juce::String (l.masterBendRange[0]) + " " + juce::String (l.masterBendRange[1]), nullptr);
    state.setProperty (InstanceSettings::mpePressureDepth, (double) l.pressureDepth, nullptr);
    state.setProperty (InstanceSettings::mpeSlideDepth, (double) l.slideDepth, nullptr);
}

void MpeZone::restore (const juce::ValueTree& state) noexcept
{
    auto number = [&state] (const juce::Identifier& id, double fallback, double low, double high) {
        const double v = state.hasProperty (id) ? (double) state[id] : fallback;
        // A missing value takes the fallback, a non-finite one too, and anything else is clamped.
        return std::isfinite (v) ? juce::jlimit (low, high, v) : fallback;
    };
    auto pair = [&state] (const juce::Identifier& id, float fallback, float low, float high, std::array<std::atomic<float>, 2>& into) {
        const auto parts = juce::StringArray::fromTokens (state[id].toString(), " ", "");
        for (int z = 0; z < 2; ++z)
        {
            const float v = parts.size() == 2 ? parts[z].getFloatValue() : fallback;
            // Needs exactly two tokens, each only digits and points, so a sign or exponent gives
            // the fallback.
            into[(size_t) z].store (std::isfinite (v) && parts[z].containsOnly ("0123456789.") ? juce::jlimit (low, high, v) : fallback);
        }
    };

    lowerMembers.store ((int) number (InstanceSettings::mpeLowerMembers, 15, 0, 15));
    const int lower = lowerMembers.load();
    // Upper is held to what lower leaves: lower 15 allows 0, lower 10 allows 4, and lower 0 allows
    // 15.
    upperMembers.store ((int) number (InstanceSettings::mpeUpperMembers, 0, 0, lower == 0 ? 15 : juce::jmax (0, 14 - lower)));
    pair (InstanceSettings::mpeMemberBendRange, 48.0f, 1.0f, 96.0f, memberBend);
    pair (InstanceSettings::mpeMasterBendRange, 2.0f, 0.0f, 96.0f, masterBend);
    pressureDepth.store ((float) number (InstanceSettings::mpePressureDepth, 0.5, 0.0, 1.0));
    slideDepth.store ((float) number (InstanceSettings::mpeSlideDepth, 0.5, 0.0, 1.0));
    // On only if the state says so and some zone has members.
    enabled.store ((bool) state[InstanceSettings::mpeEnabled] && (lowerMembers.load() > 0 || upperMembers.load() > 0));
    // Drops any selection left half-made before the state was replaced.
    rpn.fill (noParameter);
}

} // namespace velmora
