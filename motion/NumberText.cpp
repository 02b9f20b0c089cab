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

    // Numbers are ASCII: a byte of 0x80 and above would be decoded by JUCE as UTF-8 (a lone
    // 0xad reads as '-'), so it is made a plain letter, which ends the number there. Then every
    // exponent's digits are bounded, wherever the text has one; four digits already take any
    // double to zero or infinity.
    char ascii[maxNumberTextLength];
    for (std::size_t i = 0; i < length; ++i)
        ascii[i] = (unsigned char) text[i] >= 0x80 ? 'x' : text[i];

    char chars[maxNumberTextLength + 1];
    std::size_t out = 0;
    for (std::size_t i = 0; i < length;)
    {
        const char c = ascii[i++];
        chars[out++] = c;
        if (c != 'e' && c != 'E')
            continue;

        if (i < length && (ascii[i] == '-' || ascii[i] == '+'))
            chars[out++] = ascii[i++];
        while (i < length && ascii[i] == '0' && i + 1 < length && isDigit (ascii[i + 1]))
            ++i;   // leading zeros say nothing
        std::size_t digits = 0;
        while (i < length && isDigit (ascii[i]))
        {
            if (digits < 4)
                chars[out++] = ascii[i];
            ++digits;
            ++i;
        }
        if (digits > 4)
            std::memcpy (chars + out - 4, "9999", 4);
    }
    chars[out] = '\0';

    return juce::CharacterFunctions::getDoubleValue (juce::CharPointer_UTF8 (chars));
}

} // namespace velmora
