/*
 * Turns Scala scale (.scl) and keyboard mapping (.kbm) text into a 128-key tuning table and hands
 * it to the audio thread. The message thread gets a file's text through readFile. Then load parses
 * both texts before changing any state, builds the table with makeTable and publishes it; an error
 * leaves everything as it was. publish and takeTable share the atomic copy of the table and a
 * sequence count: publish makes the count odd while writing and even when done. takeTable copies a
 * table only if the count was even, new, and unchanged while it read.
 */
#include "Tuning.h"
#include "../ArtworkFile.h"

#include <cmath>

namespace velmora
{

namespace
{
    // Caps on a scale's pitch count and a mapping's pattern size, which bound the vectors the
    // parsers build.
    constexpr int maxScaleSize = 1024, maxMappingSize = 1024;
    // The range a mapping's reference frequency must fall in; makeTable also zeroes any table
    // value at or above highestHz.
    constexpr double lowestHz = 1.0e-3, highestHz = 1.0e6;

    /** The lines a Scala file means: comments ("!" first) left out, each with its number. */
    struct Line
    {
        int number;
        juce::String text;
    };
    std::vector<Line> meaningfulLines (const juce::String& text)
    {
        std::vector<Line> lines;
        // Every line of the text is counted from 1, comment lines included, so error messages
        // point at the line the user sees in the file.
        int number = 0;
        for (const auto& raw : juce::StringArray::fromLines (text))
        {
            ++number;
            if (! raw.trimStart().startsWithChar ('!'))
                lines.push_back ({ number, raw });
        }
        // Blank lines at the end are the file's ending, not a missing pitch or key.
        while (lines.size() > 1 && lines.back().text.trim().isEmpty())
            lines.pop_back();
        return lines;
    }

    juce::String firstToken (const juce::String& line)
    {
        // Cuts at the first space and then at the first tab, so "3/2 fifth" and "700.0" followed
        // by a tab and a name both give the pitch alone; a blank line gives an empty token.
        return line.trim().upToFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf ("\t", false, false);
    }

    bool isWholeNumber (const juce::String& t, int maxDigits = 18)
    {
        // No sign, dot or exponent gets through, and the digit limit bounds how large a number can
        // be read.
        return t.isNotEmpty() && t.length() <= maxDigits && t.containsOnly ("0123456789");
    }

    /** A pitch: cents when it has a dot, else a ratio "a/b" or a whole number. */
    std::optional<double> parsePitch (const juce::String& token)
    {
        // A dot marks cents: "700.0" gives 2^(700/1200), about 1.498, and "-100." gives about
        // 0.944. Only one leading sign, digits and a single dot pass, and more than 100000 cents
        // either way is refused.
        if (token.containsChar ('.'))
        {
            auto digits = token.startsWithChar ('-') || token.startsWithChar ('+') ? token.substring (1) : token;
            if (digits.isEmpty() || ! digits.containsOnly ("0123456789.") || digits.indexOfChar ('.') != digits.lastIndexOfChar ('.')
                || digits == "." || digits.length() > 24)
                return std::nullopt;
            const double cents = token.getDoubleValue();
            if (! std::isfinite (cents) || std::abs (cents) > 1.0e5)
                return std::nullopt;
            return std::exp2 (cents / 1200.0);
        }

        // Without a dot the token is a ratio: "3/2" gives 1.5 and a bare "5" is read as 5/1. Both
        // parts must be unsigned whole numbers above zero, so "0/1" and "-3/2" are refused.
        const auto numerator = token.upToFirstOccurrenceOf ("/", false, false);
        const auto denominator = token.containsChar ('/') ? token.fromFirstOccurrenceOf ("/", false, false) : juce::String ("1");
        if (! isWholeNumber (numerator) || ! isWholeNumber (denominator))
            return std::nullopt;
        const double a = numerator.getDoubleValue(), b = denominator.getDoubleValue();
        if (! (a > 0.0) || ! (b > 0.0))
            return std::nullopt;
        return a / b;
    }

    // One leading minus is allowed, and at most nine digits keep the value inside an int before
    // the range check; "+5" and "12a" are refused.
    std::optional<int> parseInteger (const juce::String& token, int low, int high)
    {
        const auto digits = token.startsWithChar ('-') ? token.substring (1) : token;
        if (! isWholeNumber (digits, 9))
            return std::nullopt;
        const int v = token.getIntValue();
        if (v < low || v > high)
            return std::nullopt;
        return v;
    }

    juce::String lineError (int number, const juce::String& what)
    {
        return "line " + juce::String (number) + ": " + what;
    }

    // Rounds towards negative infinity where C++ division truncates: floorDiv(-7, 3) is -3, not
    // -2, so negative degrees and keys below the middle key land in the period or pattern repeat
    // below.
    long long floorDiv (long long a, long long b) noexcept
    {
        const long long q = a / b;
        return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
    }
}

//==============================================================================
std::optional<ScalaScale> ScalaScale::parse (const juce::String& text, juce::String& error)
{
    // The first meaningful line is the description, the second the pitch count, then one pitch per
    // line; anything after the last pitch is not read.
    const auto lines = meaningfulLines (text);
    if (lines.size() < 2)
    {
        error = "the scale has no description and size lines";
        return std::nullopt;
    }

    ScalaScale scale;
    scale.description = lines[0].text.trim().substring (0, 200);
    const auto count = parseInteger (firstToken (lines[1].text), 1, maxScaleSize);
    if (! count)
    {
        error = lineError (lines[1].number, "\"" + firstToken (lines[1].text).substring (0, 40) + "\" is not a number of pitches from 1 to "
                                                + juce::String (maxScaleSize));
        return std::nullopt;
    }

    for (int k = 0; k < *count; ++k)
    {
        // lines[k + 2] holds pitch k + 1, so a file with fewer pitch lines than its count stops
        // here, reporting how many it had.
        if ((size_t) k + 2 >= lines.size())
        {
            error = "the scale ends after " + juce::String (k) + " of its " + juce::String (*count) + " pitches";
            return std::nullopt;
        }
        const auto& line = lines[(size_t) k + 2];
        const auto pitch = parsePitch (firstToken (line.text));
        if (! pitch)
        {
            error = lineError (line.number, "\"" + firstToken (line.text).substring (0, 40) + "\" is not a pitch (cents with a dot, or a ratio such as 3/2)");
            return std::nullopt;
        }
        scale.ratios.push_back (*pitch);
    }

    // ratioOf multiplies by the last ratio once per period, so it must be above 1/1; lines[count +
    // 1] is that last pitch's line.
    if (! (scale.ratios.back() > 1.0))
    {
        error = lineError (lines[(size_t) *count + 1].number, "the last pitch repeats the scale and must be above 1/1");
        return std::nullopt;
    }
    return scale;
}

// Splits the degree into whole periods and a step inside one. With 12-step equal ratios, degree -1
// gives periods -1 and step 11, so 2^(11/12) × 2^-1 = 2^(-1/12). Step 0 is 1/1, which the vector
// does not hold. ratios must not be empty, which parse ensures.
double ScalaScale::ratioOf (long long degree) const noexcept
{
    const auto n = (long long) ratios.size();
    const long long periods = floorDiv (degree, n);
    const long long step = degree - periods * n;
    const double base = step == 0 ? 1.0 : ratios[(size_t) step - 1];
    return base * std::pow (ratios.back(), (double) periods);
}

std::optional<KeyboardMapping> KeyboardMapping::parse (const juce::String& text, juce::String& error)
{
    // Seven header lines come first (size, first key, last key, middle key, reference key,
    // reference frequency, formal octave degree), then one degree or x per pattern position.
    const auto lines = meaningfulLines (text);
    const char* names[] = { "the size of the pattern", "the first key", "the last key", "the middle key",
                            "the reference key", "the reference frequency", "the degree of the formal octave" };
    if (lines.size() < 7)
    {
        // lines.size() is below 7 here, so it indexes the name of the first missing header line.
        error = "the mapping ends before " + juce::String (names[lines.size()]);
        return std::nullopt;
    }

    KeyboardMapping m;
    // The first five header values share one loop, each stored through its pointer with its own
    // upper bound and a lower bound of 0.
    int* fields[] = { &m.size, &m.firstKey, &m.lastKey, &m.middleKey, &m.referenceKey };
    const int highs[] = { maxMappingSize, 127, 127, 127, 127 };
    for (int i = 0; i < 5; ++i)
    {
        const auto v = parseInteger (firstToken (lines[(size_t) i].text), 0, highs[i]);
        if (! v)
        {
            error = lineError (lines[(size_t) i].number, juce::String (names[i]) + " must be a whole number from 0 to " + juce::String (highs[i]));
            return std::nullopt;
        }
        *fields[i] = *v;
    }

    const auto hzToken = firstToken (lines[5].text);
    // Only digits and dots are read, so a sign or exponent gives -1. The range test below then
    // refuses it, as well as 0, anything under 0.001 Hz, and NaN.
    const double hz = hzToken.containsOnly ("0123456789.") && hzToken.isNotEmpty() && hzToken.length() <= 24 ? hzToken.getDoubleValue() : -1.0;
    if (! (hz >= lowestHz && hz <= highestHz))
    {
        error = lineError (lines[5].number, "the reference frequency must be a number of hertz above 0");
        return std::nullopt;
    }
    m.referenceHz = hz;

    const auto octave = parseInteger (firstToken (lines[6].text), 0, 100000);
    if (! octave)
    {
        error = lineError (lines[6].number, "the degree of the formal octave must be a whole number from 0");
        return std::nullopt;
    }
    m.octaveDegree = *octave;

    // Positions the file leaves out are unmapped, as are those marked "x".
    for (int i = 0; i < m.size; ++i)
    {
        // A file may end before the pattern does: the remaining positions become -1, unmapped, as
        // if marked x.
        if ((size_t) i + 7 >= lines.size())
        {
            m.degrees.push_back (-1);
            continue;
        }
        const auto& line = lines[(size_t) i + 7];
        const auto token = firstToken (line.text);
        if (token.equalsIgnoreCase ("x"))
        {
            m.degrees.push_back (-1);
            continue;
        }
        const auto degree = parseInteger (token, 0, 100000);
        if (! degree)
        {
            error = lineError (line.number, "\"" + token.substring (0, 40) + "\" is not a scale degree or x");
            return std::nullopt;
        }
        m.degrees.push_back (*degree);
    }
    // A first key above the last key is refused; the error names the first-key line, lines[1].
    if (m.firstKey > m.lastKey)
    {
        error = lineError (lines[1].number, "the first key comes after the last");
        return std::nullopt;
    }
    return m;
}

//==============================================================================
TuningTable Tuning::makeTable (const ScalaScale* scale, const KeyboardMapping* mapping)
{
    // With no scale, a 12-step equal scale is built locally (ratio 2^(k/12) for step k, the last
    // being 2/1) and used from here on.
    ScalaScale equal;
    if (scale == nullptr)
    {
        for (int k = 1; k <= 12; ++k)
            equal.ratios.push_back (std::exp2 ((double) k / 12.0));
        scale = &equal;
    }

    // Which degree a key plays: with a scale alone key 69 is degree 0, one key a degree.
    auto degreeOf = [&] (int key, bool ignoreUnmapped) -> std::optional<long long> {
        // With a mapping, the key's offset from the middle key splits into pattern repeats and a
        // position. For example, with size 12, middle 60 and key 47: offset -13, repeats -2,
        // position 11, degree degrees[11] - 2 × octaveDegree. A size-0 mapping plays one degree
        // per key, counted from the middle key.
        if (mapping == nullptr)
            return (long long) key - 69;
        const long long offset = (long long) key - mapping->middleKey;
        if (mapping->size == 0)
            return offset;
        const long long repeats = floorDiv (offset, mapping->size);
        const int position = (int) (offset - repeats * mapping->size);
        const int degree = mapping->degrees[(size_t) position];
        // An unmapped position gives no degree for the table keys. For the reference key
        // (ignoreUnmapped), its plain offset is used instead, so the reference ratio below always
        // exists.
        if (degree < 0)
            return ignoreUnmapped ? std::optional<long long> (offset) : std::nullopt;
        return degree + repeats * mapping->octaveDegree;
    };

    TuningTable table;
    table.active = true;
    // absolute is set only with a mapping, whose values end up in hertz; without one they are
    // ratios to key 69.
    table.absolute = mapping != nullptr;
    // Every key's ratio is divided by the reference key's. A mapped, in-range reference key
    // therefore comes out at referenceHz after the multiply below, and without a mapping key 69
    // comes out at 1.0.
    const double reference = scale->ratioOf (*degreeOf (mapping != nullptr ? mapping->referenceKey : 69, true));
    for (int key = 0; key < 128; ++key)
    {
        const auto degree = degreeOf (key, false);
        const bool inRange = mapping == nullptr || (key >= mapping->firstKey && key <= mapping->lastKey);
        double v = degree && inRange ? scale->ratioOf (*degree) / reference : 0.0;
        if (mapping != nullptr)
            v *= mapping->referenceHz;
        // Keys outside first to last key, unmapped keys, and values that are not finite, not
        // positive, or at or above highestHz are all left at 0.
        table.value[(size_t) key] = std::isfinite (v) && v > 0.0 && v < highestHz ? v : 0.0;
    }
    return table;
}

juce::Result Tuning::readFile (const juce::File& file, juce::String& text)
{
    juce::MemoryBlock bytes;
    juce::String problem;
    // ArtworkFile::readBytes gets a 256 kB limit; its failure text is returned after the file
    // name.
    if (! ArtworkFile::readBytes (file, bytes, problem, nullptr, 256 * 1024))
        return juce::Result::fail (file.getFileName() + ": " + problem);

    auto* data = static_cast<char*> (bytes.getData());
    for (size_t i = 0; i < bytes.getSize(); ++i)
        if (data[i] == 0)
            data[i] = ' ';   // a NUL would end the text early
    // Valid UTF-8 is decoded as such; otherwise each byte becomes the character with the same
    // code, 0 to 255, so no byte is dropped.
    if (juce::CharPointer_UTF8::isValidString (data, (int) bytes.getSize()))
    {
        text = juce::String::fromUTF8 (data, (int) bytes.getSize());
    }
    else
    {
        text.clear();
        text.preallocateBytes (bytes.getSize() * 2);
        for (size_t i = 0; i < bytes.getSize(); ++i)
            text += juce::String::charToString ((juce::juce_wchar) (unsigned char) data[i]);
    }
    return juce::Result::ok();
}

juce::Result Tuning::load (const juce::String& newScaleText, const juce::String& newMappingText)
{
    std::optional<ScalaScale> scale;
    std::optional<KeyboardMapping> mapping;
    juce::String error;
    // Both texts are parsed before any member changes, so a failing scale or mapping returns with
    // the previous tuning still in place. The shared error string carries the failing parser's
    // message.
    if (newScaleText.isNotEmpty() && ! (scale = ScalaScale::parse (newScaleText, error)))
        return juce::Result::fail ("The scale cannot be used: " + error + ".");
    if (newMappingText.isNotEmpty() && ! (mapping = KeyboardMapping::parse (newMappingText, error)))
        return juce::Result::fail ("The keyboard mapping cannot be used: " + error + ".");

    // Two empty texts mean standard tuning.
    if (! scale && ! mapping)
    {
        reset();
        return juce::Result::ok();
    }

    scaleText = newScaleText;
    mappingText = newMappingText;
    // A mapping alone is applied to the 12-step equal scale makeTable builds, so the size and
    // description report that scale.
    scaleSize = scale ? (int) scale->ratios.size() : 12;
    description = scale ? (scale->description.isNotEmpty() ? scale->description : juce::String ("Unnamed scale")) : juce::String ("12-tone equal");
    // For example "Unnamed scale · key 69 at 440.00 Hz".
    if (mapping)
        description << " · key " << mapping->referenceKey << " at " << juce::String (mapping->referenceHz, 2) << " Hz";
    // The pointers refer into the local optionals, which outlive the makeTable call.
    publish (makeTable (scale ? &*scale : nullptr, mapping ? &*mapping : nullptr));
    return juce::Result::ok();
}

void Tuning::reset()
{
    scaleText.clear();
    mappingText.clear();
    description.clear();
    scaleSize = 12;
    // A default-constructed table goes through publish like any other, so the audio thread picks
    // it up at its next takeTable.
    publish (TuningTable {});
}

juce::String Tuning::describe() const
{
    if (isStandard())
        return "Standard tuning";
    // For example "12-tone equal · 12 steps" when only a mapping is loaded.
    return description + " · " + juce::String (scaleSize) + " steps";
}

void Tuning::publish (const TuningTable& table) noexcept
{
    // The count turns odd before any field changes. The release fence keeps the field stores from
    // being seen ahead of it, so a reader that sees any new value also sees a count other than the
    // one it started with.
    sequence.fetch_add (1, std::memory_order_relaxed);   // odd: being written
    std::atomic_thread_fence (std::memory_order_release);
    publishedActive.store (table.active, std::memory_order_relaxed);
    publishedAbsolute.store (table.absolute, std::memory_order_relaxed);
    for (size_t k = 0; k < table.value.size(); ++k)
        publishedValue[k].store (table.value[k], std::memory_order_relaxed);
    // Back to even with release ordering, so a reader that loads this count with acquire sees
    // every field stored above; each publish adds 2 in all.
    sequence.fetch_add (1, std::memory_order_release);   // even: whole
}

void Tuning::takeTable (TuningTable& into) const noexcept
{
    const unsigned before = sequence.load (std::memory_order_acquire);
    // Odd means a publish is under way, and equal to taken means this table was already copied;
    // both leave into untouched. Before any publish the count is 0, equal to taken, so nothing is
    // copied.
    if ((before & 1u) != 0 || before == taken)
        return;

    TuningTable read;
    read.active = publishedActive.load (std::memory_order_relaxed);
    read.absolute = publishedAbsolute.load (std::memory_order_relaxed);
    for (size_t k = 0; k < read.value.size(); ++k)
        read.value[k] = publishedValue[k].load (std::memory_order_relaxed);
    // The acquire fence keeps the field loads ahead of the second count load. A changed count
    // means a publish overlapped the copy, so the possibly mixed values are dropped.
    std::atomic_thread_fence (std::memory_order_acquire);
    if (sequence.load (std::memory_order_relaxed) != before)
        return;   // written meanwhile: the next block takes it

    // taken holds the count of the table copied; it is mutable so this const method can update it,
    // and only this method writes it.
    into = read;
    taken = before;
}

} // namespace velmora
