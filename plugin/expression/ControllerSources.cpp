/*
 * Turns the host's channel messages into the six source values. `read` walks one block, skipping
 * anything outside it, malformed or system-wide, and keeps per-channel state (held keys, key
 * pressure, the mod wheel's coarse part) alongside the values. The polyphonic value is recomputed
 * from that state at most once per block, and only when a note, key-pressure or reset message
 * touched it. `reset` clears all of this state together, and the name table gives each source its
 * stored id and shown label by position.
 */
#include "ControllerSources.h"
#include "../transforms/MidiSanity.h"

namespace velmora
{
namespace
{
    struct SourceName { const char* id; const char* label; };
    // Indexed by the Source enum, so the entries must stay in the enum's order.
    constexpr SourceName sourceNames[ControllerSources::numSources] = {
        { "", "None" }, { "modWheel", "Mod Wheel" }, { "breath", "Breath" }, { "expression", "Expression" },
        { "channelPressure", "Aftertouch" }, { "polyPressure", "Poly Aftertouch" },
    };
}

const char* ControllerSources::idOf (int source) noexcept
{
    return juce::isPositiveAndBelow (source, (int) numSources) ? sourceNames[source].id : "";
}

const char* ControllerSources::labelOf (int source) noexcept
{
    return juce::isPositiveAndBelow (source, (int) numSources) ? sourceNames[source].label : "None";
}

int ControllerSources::fromId (const juce::String& id) noexcept
{
    // Starts past `none`, which is also the answer when nothing matches.
    for (int s = 1; s < numSources; ++s)
        if (id == sourceNames[s].id)
            return s;
    return none;
}

void ControllerSources::reset() noexcept
{
    values.fill (0.0f);
    modWheelMsb.fill (0);
    for (auto& channel : keyPressure) channel.fill (0);
    for (auto& channel : held) channel.fill (false);
    heldCount = 0;
}

void ControllerSources::setModWheel (int channel, int msb, int lsb) noexcept
{
    modWheelMsb[(size_t) channel] = (std::int16_t) msb;
    // Fourteen bits over their full span: coarse 64 and fine 0 give 8192 / 16383 ≈ 0.5, and 127
    // with 127 gives exactly 1.
    values[modWheel] = (float) (msb * 128 + lsb) / 16383.0f;
}

void ControllerSources::read (const juce::MidiBuffer& host, int numSamples) noexcept
{
    bool pressureMoved = false;
    for (const auto m : host)
    {
        // Status bytes from 0xf0 up are system messages, which name no channel.
        if (m.samplePosition < 0 || m.samplePosition >= numSamples || ! isWellFormedMidi (m) || m.data[0] >= 0xf0)
            continue;

        const int status = m.data[0] & 0xf0, channel = m.data[0] & 0x0f;
        // Two-byte messages (channel aftertouch) have no second data byte, so `d2` reads 0.
        const int d1 = m.data[1], d2 = m.numBytes > 2 ? m.data[2] : 0;
        switch (status)
        {
            case 0x90:
                // A note-on with velocity 0 falls through and is handled as a note-off.
                if (d2 > 0)
                {
                    // Counts a key only when it was not already held, so a repeated note-on leaves
                    // the count as it was.
                    heldCount += held[(size_t) channel][(size_t) d1] ? 0 : 1;
                    held[(size_t) channel][(size_t) d1] = true;
                    keyPressure[(size_t) channel][(size_t) d1] = 0;   // a new key starts unpressed
                    pressureMoved = true;
                    break;
                }
                [[fallthrough]];
            case 0x80:
                // Subtracts only for a key that was held, so a stray note-off cannot push the
                // count below the keys actually marked.
                heldCount -= held[(size_t) channel][(size_t) d1] ? 1 : 0;
                held[(size_t) channel][(size_t) d1] = false;
                keyPressure[(size_t) channel][(size_t) d1] = 0;
                pressureMoved = true;
                break;
            case 0xa0:
                // Pressure is stored even for a key that is not held, but it only counts while the
                // key is held, and the next note-on for that key zeroes it.
                keyPressure[(size_t) channel][(size_t) d1] = (std::uint8_t) d2;
                pressureMoved = true;
                break;
            case 0xd0:
                // In MPE mode a member channel's pressure is its note's own; only a master speaks for all.
                if (! mpe.enabled || mpe.isMaster (channel + 1))
                    values[channelPressure] = (float) d1 / 127.0f;
                break;
            case 0xb0:
                // A coarse mod wheel value clears the fine part, as MIDI defines; a fine part
                // refines the last coarse value of its channel.
                if (d1 == 1)        setModWheel (channel, d2, 0);
                else if (d1 == 33)  setModWheel (channel, modWheelMsb[(size_t) channel], d2);
                else if (d1 == 2)   values[breath] = (float) d2 / 127.0f;
                else if (d1 == 11)  values[expression] = (float) d2 / 127.0f;
                else if (d1 == 121) { values.fill (0.0f); modWheelMsb.fill (0); for (auto& c : keyPressure) c.fill (0); pressureMoved = true; }
                else if (d1 == 120 || d1 == 123) { for (auto& c : held) c.fill (false); heldCount = 0; pressureMoved = true; }
                break;
            default:
                break;
        }
    }

    // Recomputes once per block, however many pressure or note messages arrived.
    if (pressureMoved)
        updatePolyPressure();
}

void ControllerSources::updatePolyPressure() noexcept
{
    // Starts at 0, so with no key held the value is 0. With two keys held at pressures 64 and 100,
    // it reads 100 / 127 ≈ 0.79.
    int highest = 0;
    if (heldCount > 0)
        for (size_t c = 0; c < 16; ++c)
            for (size_t n = 0; n < 128; ++n)
                if (held[c][n])
                    highest = std::max (highest, (int) keyPressure[c][n]);
    values[polyPressure] = (float) highest / 127.0f;
}

} // namespace velmora
