#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace velmora
{

/** Repairs a state tree that came from outside (host state, a user preset) before any of it
    reaches a parameter: every child's "value" whose "id" names a parameter (JUCE reads it from
    any child with that id, not only "PARAM" ones) is read as a number with a bounded
    exponent, and one that is not a finite number takes that parameter's default. NaN would
    otherwise pass JUCE's range clamping, reach the audio thread and be saved again. Unknown IDs
    and everything else in the tree are left as they are. */
void sanitiseStateTree (juce::ValueTree& tree);

} // namespace velmora
