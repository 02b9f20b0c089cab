// The factory presets' tags, for the preset browser: a handful of words for how each sounds,
// assigned from the factory audition's render of each preset (its spectral centroid, how
// fast it speaks, how much its level moves while a chord is held) and from its settings
// (arpeggiator, FM bell partials, sub level). Keyed by name, so the order of presets is free.
//   pad       attack of 0.5 s or more and a release of 4 s or more
//   arpeggio  the arpeggiator is on
//   choir     a voiced, choral pad (its name says so, and it sounds so)
//   bell      FM of 0.4 or more with an attack of 50 ms or less
//   pluck     attack of 50 ms or less and a release of 1 s or less (and not a bell)
//   keys      none of the four above: played like a keyboard
//   bass      sub level of 0.3 or more, or a centroid below 300 Hz
//   dark      centroid below 450 Hz; bright: above 1400 Hz
//   moving    its level swings by 30 % or more over a held chord, or motion of 0.85 or more

#include "FactoryPresets.h"

namespace velmora
{
namespace
{
struct Tagged
{
    const char* name;
    const char* tags;
};

// Each row: the preset, its tags; the comment gives what was measured: centroid, time to half
// level, level swing over a held chord.
const Tagged factoryTags[] = {
    { "Mirror Core", "pad arpeggio moving" },   // 761 Hz, 0.18 s, 0.26
    { "Halcyra 432 Drift", "pad dark moving" },   // 360 Hz, 0.76 s, 0.36
    { "Halcyra Choir Glass", "pad choir" },   // 752 Hz, 0.55 s, 0.28
    { "Halcyra Deep Shrine", "pad bass dark" },   // 257 Hz, 0.82 s, 0.30
    { "Halcyra Brass Halo", "keys" },   // 618 Hz, 0.16 s, 0.22
    { "Halcyra Night Rain", "pad moving" },   // 547 Hz, 0.67 s, 0.31
    { "Halcyra Dust Relay", "pad dark moving" },   // 394 Hz, 0.58 s, 0.34
    { "Halcyra Solar Arp", "arpeggio" },   // 1320 Hz, 0.02 s, 0.14
    { "Halcyra Aurora Veil", "pad moving" },   // 612 Hz, 0.81 s, 0.40
    { "Halcyra Blackwater Choir", "pad choir bass dark moving" },   // 249 Hz, 0.82 s, 0.39
    { "Halcyra Harmonic Array", "pad" },   // 1186 Hz, 0.50 s, 0.19
    { "Halcyra Ember Tape", "pad dark" },   // 390 Hz, 0.46 s, 0.26
    { "Halcyra Polar Glass", "pad" },   // 1046 Hz, 0.34 s, 0.18
    { "Halcyra Sub Cathedral", "pad bass dark moving" },   // 218 Hz, 1.26 s, 0.49
    { "Halcyra Orbit Bloom", "pad moving" },   // 583 Hz, 1.47 s, 0.43
    { "Halcyra Rain Pulse", "arpeggio" },   // 752 Hz, 0.11 s, 0.18
    { "Halcyra Meridian Haze", "pad dark moving" },   // 404 Hz, 1.03 s, 0.49
    { "Halcyra Neon Cinder", "keys" },   // 1051 Hz, 0.30 s, 0.18
    { "Halcyra Hollow Orbit", "pad dark moving" },   // 360 Hz, 0.55 s, 0.24
    { "Halcyra Tidal Organ", "keys moving" },   // 665 Hz, 0.11 s, 0.31
    { "Halcyra Bronze Bloom", "pad" },   // 588 Hz, 0.46 s, 0.24
    { "Halcyra Ghost Current", "pad dark moving" },   // 372 Hz, 0.78 s, 0.35
    { "Halcyra Velvet Array", "pad dark moving" },   // 387 Hz, 1.31 s, 0.48
    { "Halcyra Prism Choir", "pad choir moving" },   // 968 Hz, 0.97 s, 0.34
    { "Halcyra Chapel Dust", "pad dark moving" },   // 304 Hz, 1.06 s, 0.46
    { "Halcyra Shard Arp", "arpeggio bell bright" },   // 1651 Hz, 0.10 s, 0.13
    { "Halcyra Relay Stab", "arpeggio pluck" },   // 1013 Hz, 0.14 s, 0.26
    { "Halcyra Fracture Bloom", "pad moving" },   // 628 Hz, 0.42 s, 0.21
    { "Halcyra Glass Trigger", "arpeggio pluck bright" },   // 1526 Hz, 0.07 s, 0.19
    { "Halcyra Tape Sparks", "arpeggio pluck" },   // 781 Hz, 0.03 s, 0.18
    { "Halcyra Orbit Chime", "arpeggio bell" },   // 1223 Hz, 0.26 s, 0.15
    { "Halcyra Saw Halo", "pad" },   // 1115 Hz, 0.37 s, 0.18
    { "Halcyra Square Choir", "pad choir" },   // 922 Hz, 0.71 s, 0.26
    { "Halcyra Pulse Atlas", "arpeggio pluck bright" },   // 1995 Hz, 0.02 s, 0.11
    { "Halcyra Noise Bloom", "pad bright moving" },   // 1480 Hz, 0.96 s, 0.42
    { "Halcyra Twin Triangle", "pad" },   // 631 Hz, 0.34 s, 0.23
    { "Halcyra Wave Engine", "arpeggio bell bright" },   // 2234 Hz, 0.04 s, 0.15
    { "Halcyra Mono Shard", "arpeggio pluck bright" },   // 1982 Hz, 0.01 s, 0.12
    { "Halcyra Hollow Tape", "pad moving" },   // 514 Hz, 1.04 s, 0.39
    { "Halcyra Celestial Chimes", "arpeggio bell bright" },   // 1713 Hz, 0.11 s, 0.14
    { "Halcyra Temple Bowl", "bell" },   // 1204 Hz, 0.03 s, 0.16
    { "Halcyra Mellotron Haze", "keys" },   // 907 Hz, 0.20 s, 0.18
    { "Halcyra Chamber Strings", "pad" },   // 1108 Hz, 0.37 s, 0.18
    { "Halcyra Tape Ensemble", "pad" },   // 1002 Hz, 0.29 s, 0.13
    { "Rored Odudovi Ember Weave", "arpeggio bright" },   // 3021 Hz, 0.02 s, 0.09
    { "Rored Odudovi Glass Relay", "arpeggio bright" },   // 2341 Hz, 0.15 s, 0.12
    { "Rored Odudovi Pulse Spores", "arpeggio pluck bright" },   // 2048 Hz, 0.08 s, 0.12
    { "Rored Odudovi Smoked Bell Grid", "arpeggio bell" },   // 1073 Hz, 0.04 s, 0.16
    { "Rored Odudovi Wormhole Lattice", "pad bright moving" },   // 1509 Hz, 0.85 s, 0.27
    { "Rored Odudovi Fossil Sweep", "pad" },   // 1160 Hz, 0.17 s, 0.09
    { "Rored Odudovi Acid Lantern", "arpeggio pluck bass bright" },   // 1790 Hz, 0.09 s, 0.10
    { "Rored Odudovi Murk Bloom", "pad bass moving" },   // 663 Hz, 0.86 s, 0.40
};
}

const juce::StringArray& getFactoryTagVocabulary()
{
    static const juce::StringArray words { "pad", "arpeggio", "choir", "bell", "pluck", "keys", "bass", "dark", "bright", "moving" };
    return words;
}

juce::StringArray getFactoryPresetTags (const juce::String& presetName)
{
    for (const auto& t : factoryTags)
        if (presetName == t.name)
            return juce::StringArray::fromTokens (t.tags, false);
    return {};
}

} // namespace velmora
