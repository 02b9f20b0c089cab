#include "StateSanitiser.h"

#include "Parameters.h"
#include "../motion/NumberText.h"

namespace velmora
{

void sanitiseStateTree (juce::ValueTree& tree)
{
    static const juce::Identifier idName ("id"), valueName ("value");
    const auto& specs = parameterSpecs();

    // JUCE's parameter tree takes a parameter's value from the first child whose "id" names it,
    // whatever the child's type: every such child is repaired, not only "PARAM" ones.
    for (auto child : tree)
    {
        const int index = findParameterIndex (child[idName].toString());
        if (index < 0 || ! child.hasProperty (valueName))
            continue;

        const auto& v = child[valueName];
        double value = 0.0;
        if (v.isString())
        {
            const auto text = v.toString();
            value = readNumberText (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
        else
        {
            value = (double) v;
        }

        // A value beyond the float range becomes ±infinity as a float, which the parameter's
        // range then clamps to its end, as any other out-of-range value.
        child.setProperty (valueName, std::isnan (value) ? (double) specs[(size_t) index].defaultValue : value, nullptr);
    }
}

} // namespace velmora
