#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace velmora
{

/** MIDI program changes, handed from the audio thread to the message thread: loading a program
    replaces the whole parameter state, which is message-thread work. The audio thread notes the
    last program change of a block (0 … 51 pick the factory presets; higher numbers and bank
    selects are ignored); the message thread takes it and loads it, so it takes effect at a
    block boundary. While switched off, program changes are ignored. */
class ProgramChanges
{
public:
    explicit ProgramChanges (int numPrograms) noexcept : programs (numPrograms) {}

    // Audio thread.
    void read (const juce::MidiBuffer& host, int numSamples) noexcept
    {
        if (! enabled.load (std::memory_order_relaxed))
            return;
        for (const auto m : host)
            if (m.numBytes >= 2 && (m.data[0] & 0xf0) == 0xc0 && m.data[1] < programs
                && m.samplePosition >= 0 && m.samplePosition < numSamples)
                pending.store (m.data[1], std::memory_order_release);
    }

    // Message thread.
    /** The program asked for since the last call, or −1. */
    int take() noexcept { return pending.exchange (-1, std::memory_order_acq_rel); }

    void setEnabled (bool shouldBeEnabled) noexcept
    {
        enabled.store (shouldBeEnabled);
        if (! shouldBeEnabled)
            pending.store (-1);
    }
    bool isEnabled() const noexcept { return enabled.load(); }

private:
    const int programs;
    std::atomic<bool> enabled { true };
    std::atomic<int> pending { -1 };
};

} // namespace velmora
