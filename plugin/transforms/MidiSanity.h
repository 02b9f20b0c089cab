#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace velmora
{

/** Whether a MIDI event is whole and its data bytes are 7-bit. Raw streams (an LV2 host, a damaged
    file) can carry note numbers of 128 and above or a message cut short, whose missing bytes
    JUCE would read past the event; every stage that indexes a table by note drops such events. */
inline bool isWellFormedMidi (const juce::uint8* data, int numBytes) noexcept
{
    if (data == nullptr || numBytes <= 0)
        return false;

    const auto status = data[0];
    if (status < 0x80)
        return false;   // no status byte (running status is resolved before events reach us)

    if (status >= 0xf0)
        return true;    // system messages: nothing here reads their data as a note

    const int needed = (status & 0xf0) == 0xc0 || (status & 0xf0) == 0xd0 ? 2 : 3;
    if (numBytes < needed)
        return false;

    for (int i = 1; i < needed; ++i)
        if (data[i] >= 0x80)
            return false;
    return true;
}

inline bool isWellFormedMidi (const juce::MidiMessageMetadata& meta) noexcept
{
    return isWellFormedMidi (meta.data, meta.numBytes);
}

} // namespace velmora
