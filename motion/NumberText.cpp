#include "NumberText.h"

#include <juce_core/juce_core.h>

#include <cstring>
#include <limits>

namespace velmora
{
namespace
{
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }
}

double readNumberText (const char* text, std::size_t length) noexcept
{
    if (text == nullptr || length > maxNumberTextLength)
        return std::numeric_limits<double>::quiet_NaN();

    char chars[maxNumberTextLength + 1];
    std::memcpy (chars, text, length);
    chars[length] = '\0';

    // Find the exponent the way JUCE's reader walks the text: white space, a sign, then digits
    // with at most one point.
    std::size_t i = 0;
    while (i < length && juce::CharacterFunctions::isWhitespace (chars[i])) ++i;
    if (i < length && (chars[i] == '-' || chars[i] == '+')) ++i;
    bool point = false;
    for (; i < length && (isDigit (chars[i]) || (! point && chars[i] == '.')); ++i)
        point = point || chars[i] == '.';

    if (i < length && (chars[i] == 'e' || chars[i] == 'E'))
    {
        std::size_t d = i + 1;
        if (d < length && (chars[d] == '-' || chars[d] == '+')) ++d;
        std::size_t first = d;
        while (first < length && chars[first] == '0') ++first;
        std::size_t end = first;
        while (end < length && isDigit (chars[end])) ++end;

        // Four digits already take any double to zero or infinity: the rest change nothing.
        if (end - first > 4)
        {
            std::memcpy (chars + first, "9999", 4);
            chars[first + 4] = '\0';
        }
    }

    return juce::CharacterFunctions::getDoubleValue (juce::CharPointer_UTF8 (chars));
}

} // namespace velmora
