#pragma once

#include "../../engine/TuningTable.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <optional>
#include <vector>

namespace velmora
{

/** A Scala scale: the pitches above 1/1 as factors, the last of them the period it repeats at
    (an octave, a tritave, any interval above unison). */
struct ScalaScale
{
    juce::String description;
    std::vector<double> ratios;   // degree 1 … N; degree 0 is 1/1

    /** Reads a .scl text. A damaged or hostile text gives an error naming its line. */
    static std::optional<ScalaScale> parse (const juce::String& text, juce::String& error);
    /** The factor of a degree counted from 1/1, any number of periods up or down. */
    double ratioOf (long long degree) const noexcept;
};

/** A Scala keyboard mapping: which scale degree each key plays, and the reference frequency. */
struct KeyboardMapping
{
    int size = 0, firstKey = 0, lastKey = 127, middleKey = 60, referenceKey = 69;
    double referenceHz = 440.0;
    int octaveDegree = 12;
    std::vector<int> degrees;   // one per position of the pattern; −1 leaves the key unmapped

    static std::optional<KeyboardMapping> parse (const juce::String& text, juce::String& error);
};

/** The tuning an instance plays: the scale's and mapping's text as loaded (kept whole so that a
    project plays the same on another machine), and the table the audio thread reads. The
    message thread loads and resets; the audio thread takes the newest table at a block's start
    without waiting (a table half written is left for the next block). */
class Tuning
{
public:
    /** Loads a scale and/or a mapping (empty text: none). On an error nothing changes and the
        message names the file's line. */
    juce::Result load (const juce::String& scaleText, const juce::String& mappingText);
    void reset();   // standard tuning

    const juce::String& getScaleText() const noexcept   { return scaleText; }
    const juce::String& getMappingText() const noexcept { return mappingText; }
    bool isStandard() const noexcept                    { return scaleText.isEmpty() && mappingText.isEmpty(); }
    bool mappingSetsConcertA() const noexcept           { return mappingText.isNotEmpty(); }
    /** A line for the window: the scale's description and size, or "Standard tuning". */
    juce::String describe() const;

    /** Reads a .scl or .kbm file's text: a regular file of at most 256 kB (never waiting on a
        pipe or device), as UTF-8, or byte for byte as Latin-1 when it is not. */
    static juce::Result readFile (const juce::File& file, juce::String& text);

    /** The table for a scale and mapping (either may be absent). */
    static TuningTable makeTable (const ScalaScale* scale, const KeyboardMapping* mapping);

    /** Audio thread: refreshes `into` when a newer table was published. */
    void takeTable (TuningTable& into) const noexcept;

private:
    void publish (const TuningTable& table) noexcept;

    juce::String scaleText, mappingText, description;
    int scaleSize = 12;

    // The newest table as the audio thread reads it, field by field (a sequence count tells it
    // whether it read one whole table).
    std::atomic<bool> publishedActive { false }, publishedAbsolute { false };
    std::array<std::atomic<double>, 128> publishedValue {};
    std::atomic<unsigned> sequence { 0 };   // odd while a table is being written
    mutable unsigned taken = 0;             // the sequence of the table the audio thread has (its own)
};

} // namespace velmora
