#include "HostMidiIntake.h"
#include "MidiSanity.h"

namespace velmora
{
namespace
{
    constexpr int bendKey = 128, channelPressureKey = 129, keyPressureBase = 130;

    bool isNeverMerged (int controller) noexcept
    {
        return controller >= 120                                  // channel mode
            || controller == 0 || controller == 32                // bank select, before a program change
            || controller == 6 || controller == 38                // parameter data entry,
            || (controller >= 96 && controller <= 101);           // and which parameter it sets
    }
}

bool HostMidiIntake::isPedal (int key) noexcept
{
    const int what = key % keysPerChannel;
    return what >= 64 && what <= 69;   // sustain, portamento, sostenuto, soft, legato, hold 2
}

HostMidiIntake::Sorted HostMidiIntake::sort (const juce::MidiMessageMetadata& m, int numSamples) noexcept
{
    if (m.samplePosition < 0 || m.samplePosition >= numSamples || ! isWellFormedMidi (m))
        return {};

    const int status = m.data[0] & 0xf0;
    const int channel = m.data[0] & 0x0f;
    const int base = channel * keysPerChannel;
    switch (status)
    {
        case 0x80: return { Kind::noteOff };
        case 0x90: return { m.data[2] == 0 ? Kind::noteOff : Kind::ordered };
        case 0xa0: return { Kind::mergeable, base + keyPressureBase + m.data[1] };
        case 0xb0: return isNeverMerged (m.data[1]) ? Sorted { Kind::ordered } : Sorted { Kind::mergeable, base + m.data[1] };
        case 0xc0: return { Kind::ordered };
        case 0xd0: return { Kind::mergeable, base + channelPressureKey };
        case 0xe0: return { Kind::mergeable, base + bendKey };
        default:   return {};   // system messages: nothing here plays them
    }
}

void HostMidiIntake::take (const juce::MidiBuffer& host, int numSamples, juce::MidiBuffer& out) noexcept
{
    out.clear();

    int mergeable = 0;
    for (const auto m : host)
        mergeable += sort (m, numSamples).kind == Kind::mergeable ? 1 : 0;
    merged = mergeable > maxMergeable;

    if (merged)
    {
        lastOrdinal.fill (-1);
        pedalDown.fill (-1);
        int ordinal = 0;
        for (const auto m : host)
        {
            const auto s = sort (m, numSamples);
            if (s.kind == Kind::mergeable)
                lastOrdinal[(size_t) s.key] = ordinal;
            ++ordinal;
        }
    }

    int noteOffs = 0, ordered = 0, ordinal = -1;
    for (const auto m : host)
    {
        ++ordinal;
        const auto s = sort (m, numSamples);
        bool keep = false;
        switch (s.kind)
        {
            case Kind::skip:      break;
            case Kind::noteOff:   keep = ++noteOffs <= maxNoteOffs; break;
            case Kind::ordered:   keep = ++ordered <= maxOrdered; break;
            case Kind::mergeable:
                if (! merged)
                    keep = true;
                else if (lastOrdinal[(size_t) s.key] == ordinal)
                    keep = true;   // the value the block ends on: always kept, one per key
                else if (isPedal (s.key))
                {
                    // A press or a lift inside the flood is kept in its place, so notes played
                    // and released meanwhile are held, and let go, as the player meant.
                    const std::int8_t down = m.data[2] >= 64 ? 1 : 0;
                    keep = down != pedalDown[(size_t) s.key] && ++ordered <= maxOrdered;
                }
                if (keep && isPedal (s.key))
                    pedalDown[(size_t) s.key] = m.data[2] >= 64 ? 1 : 0;
                break;
        }
        if (keep)
            out.addEvent (m.data, m.numBytes, m.samplePosition);
    }
}

} // namespace velmora
