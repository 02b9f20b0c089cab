// Every benchmark run says which processor it ran on and which version of the voice kernels the
// dispatch chose, since figures move twofold between processors.

#include "engine/Dispatch.h"

#include <juce_core/juce_core.h>
#include <benchmark/benchmark.h>

namespace
{
const char* dispatchName (int level) noexcept
{
   #if HALCYRA_WIDER_TARGETS
    return level == 4 ? "AVX-512 (x86-64-v4)" : level == 3 ? "AVX2 + FMA (x86-64-v3)" : "plain x86-64";
   #else
    juce::ignoreUnused (level);
    return "plain (the build's own target)";
   #endif
}

const bool contextAdded = [] {
    benchmark::AddCustomContext ("processor", juce::SystemStats::getCpuModel().toStdString());
    benchmark::AddCustomContext ("kernel_dispatch", dispatchName (velmora::dispatchLevel));
    return true;
}();
}
