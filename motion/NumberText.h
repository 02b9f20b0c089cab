#pragma once

#include <cstddef>

namespace velmora
{

/** Reads a number the way juce::String::getDoubleValue does (leading white space, sign, "nan",
    "inf", digits, an exponent; trailing text ignored), with the exponent's digits bounded first:
    JUCE accumulates them in an int, which overflows on an exponent of ten digits or more.
    Bytes of 0x80 and above end the number. Texts longer than `maxNumberTextLength` read as
    not-a-number. Allocation-free. */
double readNumberText (const char* text, std::size_t length) noexcept;

constexpr std::size_t maxNumberTextLength = 511;

} // namespace velmora
