#pragma once

#include "../../engine/MpeLayout.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>

namespace velmora
{

/** MPE mode as this instance keeps it: switched on by an MPE configuration message (RPN 6 on a
    zone's master channel) or from the window, with each zone's member count, bend ranges (RPN 0
    on a member or the master channel) and the pressure and slide depths. The audio thread reads
    the messages and takes a layout per block; the window and the state read and set the same
    values from the message thread. */
class MpeZone
{
public:
    MpeZone();

    /** Follows the block's configuration and bend-range messages (audio thread). */
    void read (const juce::MidiBuffer& host) noexcept;
    MpeLayout layout() const noexcept;

    /** On from the window without a configuration: a lower zone of 15 members. */
    void setEnabled (bool on) noexcept;
    bool isEnabled() const noexcept { return enabled.load(); }
    void setMemberBendRange (float semitones) noexcept;   // both zones, 1 … 96
    void setMasterBendRange (float semitones) noexcept;   // both zones, 0 … 96
    void setPressureDepth (float depth) noexcept          { pressureDepth.store (juce::jlimit (0.0f, 1.0f, depth)); }
    void setSlideDepth (float depth) noexcept             { slideDepth.store (juce::jlimit (0.0f, 1.0f, depth)); }

    /** Writes and reads the instance settings (InstanceSettings::mpe…) in a state tree. */
    void store (juce::ValueTree& state) const;
    /** Takes what `state` holds; anything missing or out of range plays as MPE off / the defaults. */
    void restore (const juce::ValueTree& state) noexcept;

private:
    void configure (int masterChannel, int members) noexcept;
    void setBendRange (int channel, float semitones) noexcept;

    std::atomic<bool> enabled { false };
    std::atomic<int> lowerMembers { 15 }, upperMembers { 0 };
    std::array<std::atomic<float>, 2> memberBend, masterBend;
    std::atomic<float> pressureDepth { 0.5f }, slideDepth { 0.5f };

    // The parameter number each channel has selected, and its data entry's coarse part (audio thread).
    std::array<int, 16> rpn {}, dataMsb {};
};

} // namespace velmora
