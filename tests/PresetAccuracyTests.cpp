// Every factory sound through the engine and through the plain formulas: the fast kernels must
// sound the same for each of them, not only for the settings the voice tests pick.
#include "TestHelpers.h"
#include "plugin/Parameters.h"
#include "plugin/RenderConfigs.h"
#include "reference/EngineComparison.h"

#include <gtest/gtest.h>

using namespace velmora::comparison;

namespace
{
/** The voice record a factory program gives, before any route or LFO moves it. */
velmora::VoiceRenderConfig configOfProgram (int program)
{
    VelmoraSynthAudioProcessor proc { VelmoraSynthAudioProcessor::MotionInput::controllersOnly };
    proc.setCurrentProgram (program);
    velmora::BlockParameters block;
    const auto& specs = velmora::parameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        const float value = proc.getParameterState().getRawParameterValue (specs[i].id)->load();
        // Raw and effective get the same stored value, and the MotionState below is default-built,
        // so no modulation offset reaches makeVoiceRenderConfig.
        block.raw[i] = block.effective[i] = value;
    }
    return velmora::makeVoiceRenderConfig (block, velmora::MotionState {});
}

/** The voice record of the plain default sound: every parameter at its default. */
velmora::VoiceRenderConfig defaultConfig()
{
    VelmoraSynthAudioProcessor proc { VelmoraSynthAudioProcessor::MotionInput::controllersOnly };
    velmora::BlockParameters block;
    const auto& specs = velmora::parameterSpecs();
    for (size_t i = 0; i < specs.size(); ++i)
    {
        auto* parameter = proc.getParameterState().getParameter (specs[i].id);
        // getDefaultValue is in the normalised 0..1 range; convertFrom0to1 maps it back into the
        // parameter's own range, the same kind of value that configOfProgram reads with
        // getRawParameterValue.
        block.raw[i] = block.effective[i] = parameter->convertFrom0to1 (parameter->getDefaultValue());
    }
    return velmora::makeVoiceRenderConfig (block, velmora::MotionState {});
}

// Gives the first program whose name contains the text (juce::String::contains matches case), or
// -1 when none does.
int programNamed (const juce::String& name)
{
    VelmoraSynthAudioProcessor proc { VelmoraSynthAudioProcessor::MotionInput::controllersOnly };
    for (int program = 0; program < proc.getNumPrograms(); ++program)
        if (proc.getProgramName (program).contains (name))
            return program;
    return -1;
}

// True when an oscillator that is actually heard (level above zero) uses shape 2, 3 or 4, when
// fatAmount is above zero, or when sync is on; a silent oscillator with a hard shape does not
// count. The flag is handed to expectCloseToFormulas with the comparison.
bool hasHardEdges (const velmora::VoiceRenderConfig& c)
{
    auto hard = [] (int shape) { return shape >= 2 && shape <= 4; };   // saw, square, pulse
    return (c.oscALevel > 0.0f && hard (c.oscAShape)) || (c.oscBLevel > 0.0f && hard (c.oscBShape))
        || (c.subLevel > 0.0f && hard (c.subShape)) || c.fatAmount > 0.0f || c.oscSync;
}
}

TEST (PresetAccuracy, MirrorCoreHeldTenSeconds)
{
    const auto config = configOfProgram (0);
    // Ten held notes from MIDI 36 to 71, three octaves, rendered for ten seconds through both
    // paths.
    const auto c = compareWithFormulas (config, 10.0, { 36, 43, 48, 52, 55, 59, 62, 64, 67, 71 });
    expectCloseToFormulas (c, hasHardEdges (config));
}

TEST (PresetAccuracy, EveryFactoryProgramTwoSeconds)
{
    VelmoraSynthAudioProcessor proc { VelmoraSynthAudioProcessor::MotionInput::controllersOnly };
    for (int program = 0; program < proc.getNumPrograms(); ++program)
    {
        SCOPED_TRACE (proc.getProgramName (program).toStdString());
        const auto config = configOfProgram (program);
        // Three notes for two seconds per program, so the loop over every program stays short
        // while each one is still compared.
        const auto c = compareWithFormulas (config, 2.0, { 48, 55, 64 });
        expectCloseToFormulas (c, hasHardEdges (config));
    }
}

TEST (PresetAccuracy, DefaultSoundAndTempleBowlHeldTenSeconds)
{
    const int templeBowl = programNamed ("Temple Bowl");
    // The assert stops the test if no name matches, so -1 never reaches configOfProgram.
    ASSERT_GE (templeBowl, 0);
    for (const auto& config : { defaultConfig(), configOfProgram (templeBowl) })
    {
        const auto c = compareWithFormulas (config, 10.0, { 36, 43, 48, 52, 55, 59, 62, 64, 67, 71 });
        expectCloseToFormulas (c, hasHardEdges (config));
    }
}
