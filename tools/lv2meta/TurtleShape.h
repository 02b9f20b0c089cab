#pragma once

#include <juce_core/juce_core.h>

namespace halcyra
{

/** Whether a Turtle document is whole as far as its shape shows: every string, IRI and bracket
    closed, and its last statement ended by " .". A file cut short anywhere inside a statement
    fails; one cut exactly between statements passes, so callers also check that what they
    expect to find is there. False with the reason and the line. */
bool isWholeTurtle (const juce::String& text, juce::String& why);

} // namespace halcyra
