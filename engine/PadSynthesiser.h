#pragma once

#include "PadSynthVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace velmora
{

/** juce::Synthesiser that renders its pad voices' filters side by side (see
    PadSynthVoice::filterTogether), with an allocation-free voice-stealing choice. JUCE 7.0.5 rebuilds its list
    of stealable voices with Array::clear(), which frees the storage, so every steal allocated on
    the audio thread. The policy here is JUCE's: the oldest voice on the same note, else the
    oldest released one, else the oldest without a key down, else the oldest that is neither the
    lowest nor the highest held note. */
class PadSynthesiser : public juce::Synthesiser
{
public:
    static constexpr int maxVoices = 32;

    /** Lets go of the pitch wheel on every channel: the wheel positions new notes start from, and
        the bend of every voice. */
    void centrePitchWheels() noexcept
    {
        const juce::ScopedLock sl (lock);
        for (auto& value : lastPitchWheelValues)
            value = 0x2000;
        handlePitchWheel (0, 0x2000);
    }

    /** How channels are read: set before each block (audio thread). Depths reach the notes
        already playing; a change of zones starts every channel's expression afresh. */
    void setMpeLayout (const MpeLayout& newLayout) noexcept
    {
        if (newLayout == mpe)
            return;
        const juce::ScopedLock sl (lock);
        if (newLayout.enabled != mpe.enabled || newLayout.lowerMembers != mpe.lowerMembers
            || newLayout.upperMembers != mpe.upperMembers)
        {
            channelPressure.fill (0);
            channelSlide.fill (64);
        }
        mpe = newLayout;
        for (auto* voice : voices)
            if (auto* pad = dynamic_cast<PadSynthVoice*> (voice); pad != nullptr && pad->hasExpression())
                pad->setExpressionDepths (mpe.pressureDepth, mpe.slideDepth);
    }
    const MpeLayout& getMpeLayout() const noexcept { return mpe; }

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override
    {
        const juce::ScopedLock sl (lock);
        juce::Synthesiser::noteOn (midiChannel, midiNoteNumber, velocity);

        const int zone = mpe.zoneOf (midiChannel);
        if (zone < 0)
            return;

        // The voice this note-on just started: the newest one holding its key.
        PadSynthVoice* started = nullptr;
        for (auto* voice : voices)
            if (auto* pad = dynamic_cast<PadSynthVoice*> (voice);
                pad != nullptr && pad->isPlayingChannel (midiChannel) && pad->getCurrentlyPlayingNote() == midiNoteNumber
                    && pad->isKeyDown() && (started == nullptr || started->wasStartedBefore (*pad)))
                started = pad;
        if (started == nullptr)
            return;

        const int master = MpeLayout::masterChannelOf (zone);
        PadSynthVoice::NoteExpression e;
        e.onMasterChannel = midiChannel == master;
        e.memberRange = mpe.memberBendRange[zone];
        e.memberWheel = lastPitchWheelValues[midiChannel - 1];
        e.masterSemitones = MpeLayout::bendSemitones (lastPitchWheelValues[master - 1], mpe.masterBendRange[zone]);
        e.pressure = channelPressure[(size_t) midiChannel - 1];
        e.slide = channelSlide[(size_t) midiChannel - 1];
        e.pressureDepth = mpe.pressureDepth;
        e.slideDepth = mpe.slideDepth;
        started->beginExpression (e);
    }

    void handlePitchWheel (int midiChannel, int wheelValue) override
    {
        const juce::ScopedLock sl (lock);
        if (mpe.enabled && (midiChannel <= 0 || mpe.isMaster (midiChannel)))
        {
            // The master channel bends every note of its zone, on top of each note's own bend.
            for (auto* voice : voices)
                if (auto* pad = dynamic_cast<PadSynthVoice*> (voice); pad != nullptr && pad->hasExpression())
                {
                    const int zone = mpe.zoneOf (channelOf (*pad));
                    if (midiChannel <= 0 || (zone >= 0 && MpeLayout::masterChannelOf (zone) == midiChannel))
                        pad->setMasterBend (MpeLayout::bendSemitones (wheelValue, zone >= 0 ? mpe.masterBendRange[zone] : 2.0f));
                }
            if (midiChannel > 0)
                return;
        }
        juce::Synthesiser::handlePitchWheel (midiChannel, wheelValue);
    }

    void handleChannelPressure (int midiChannel, int value) override
    {
        if (midiChannel >= 1 && midiChannel <= 16)
            channelPressure[(size_t) midiChannel - 1] = value;
        juce::Synthesiser::handleChannelPressure (midiChannel, value);
    }

    void handleController (int midiChannel, int controllerNumber, int value) override
    {
        if (controllerNumber == 74 && midiChannel >= 1 && midiChannel <= 16)
            channelSlide[(size_t) midiChannel - 1] = value;
        juce::Synthesiser::handleController (midiChannel, controllerNumber, value);
    }

    // A zone's master channel pedals hold every note of the zone.
    void handleSustainPedal (int midiChannel, bool isDown) override
    {
        forZoneOf (midiChannel, [&] (int c) { juce::Synthesiser::handleSustainPedal (c, isDown); });
    }
    void handleSostenutoPedal (int midiChannel, bool isDown) override
    {
        forZoneOf (midiChannel, [&] (int c) { juce::Synthesiser::handleSostenutoPedal (c, isDown); });
    }

protected:
    using juce::Synthesiser::renderVoices;

    static int channelOf (const juce::SynthesiserVoice& voice) noexcept
    {
        for (int c = 1; c <= 16; ++c)
            if (voice.isPlayingChannel (c))
                return c;
        return 0;
    }

    template <typename Fn>
    void forZoneOf (int midiChannel, Fn&& fn)
    {
        const juce::ScopedLock sl (lock);
        if (! mpe.isMaster (midiChannel))
        {
            fn (midiChannel);
            return;
        }
        for (int c = 1; c <= 16; ++c)
            if (mpe.zoneOf (c) == mpe.zoneOf (midiChannel))
                fn (c);
    }

    MpeLayout mpe;
    std::array<int, 16> channelPressure {};
    std::array<int, 16> channelSlide { 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64 };

    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override
    {
        std::array<PadSynthVoice*, maxVoices> sounding {};
        int count = 0;

        for (int i = 0; i < getNumVoices(); ++i)
        {
            auto* voice = getVoice (i);
            auto* pad = dynamic_cast<PadSynthVoice*> (voice);
            if (pad == nullptr || numSamples <= 0 || numSamples > pad->getSourceCapacity() || count == maxVoices)
                voice->renderNextBlock (buffer, startSample, numSamples);   // the plain way
            else if (pad->getCurrentlyPlayingNote() >= 0)
                sounding[(size_t) count++] = pad;
        }

        if (count == 0)
            return;

        for (int v = 0; v < count; ++v)
            sounding[(size_t) v]->renderSource (numSamples);

        float* left = buffer.getNumChannels() > 0 ? buffer.getWritePointer (0, startSample) : nullptr;
        float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, startSample) : nullptr;
        PadSynthVoice::filterTogether (sounding.data(), count, left, right, numSamples);

        for (int v = 0; v < count; ++v)
            sounding[(size_t) v]->finishBlock();
    }

    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* sound, int midiChannel, int midiNoteNumber) const override
    {
        juce::ignoreUnused (midiChannel);
        std::array<juce::SynthesiserVoice*, maxVoices> usable {};
        size_t count = 0;
        juce::SynthesiserVoice* low = nullptr;   // lowest and highest held notes are protected
        juce::SynthesiserVoice* top = nullptr;

        for (int i = 0; i < getNumVoices() && count < usable.size(); ++i)
        {
            auto* voice = getVoice (i);
            if (! voice->canPlaySound (sound))
                continue;

            usable[count++] = voice;

            if (! voice->isPlayingButReleased())
            {
                const auto note = voice->getCurrentlyPlayingNote();
                if (low == nullptr || note < low->getCurrentlyPlayingNote())
                    low = voice;
                if (top == nullptr || note > top->getCurrentlyPlayingNote())
                    top = voice;
            }
        }

        std::sort (usable.begin(), usable.begin() + (std::ptrdiff_t) count,
                   [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

        if (top == low)
            top = nullptr;

        const auto end = usable.begin() + (std::ptrdiff_t) count;
        for (auto it = usable.begin(); it != end; ++it)
            if ((*it)->getCurrentlyPlayingNote() == midiNoteNumber)
                return *it;

        for (auto it = usable.begin(); it != end; ++it)
            if (*it != low && *it != top && (*it)->isPlayingButReleased())
                return *it;

        for (auto it = usable.begin(); it != end; ++it)
            if (*it != low && *it != top && ! (*it)->isKeyDown())
                return *it;

        for (auto it = usable.begin(); it != end; ++it)
            if (*it != low && *it != top)
                return *it;

        return top != nullptr ? top : low;
    }
};

} // namespace velmora
