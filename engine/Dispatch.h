#pragma once

// Run-time dispatch between instruction sets for the voice and tape kernels. A kernel is written
// once, as the body that follows HALCYRA_DISPATCH; the macro compiles that body three times, for
// AVX-512, for AVX2 with fused multiply-add and for the plain target, and the function it names
// calls the one the processor runs. The processor is asked once, while the program loads, so the
// shipped binaries need nothing beyond plain x86-64 (or whatever the build targets elsewhere).
//
// The choice is an ordinary branch on a constant rather than the loader's ifunc resolvers (GCC's
// target_clones), which only ELF platforms have: this way the macOS build dispatches too, and
// sanitizer builds, whose runtimes are not ready while resolvers run, need no exception.

#include "LaneMath.h"

#include <cstdlib>
#include <cstring>

#if (defined (__x86_64__) || defined (__i386__)) && (defined (__GNUC__) || defined (__clang__))
 #define HALCYRA_WIDER_TARGETS 1
 #define HALCYRA_TARGET_V4 __attribute__ ((target ("avx512f,avx512vl,avx512bw,avx512dq,avx2,fma")))
 #define HALCYRA_TARGET_V3 __attribute__ ((target ("avx2,fma")))
#else
 #define HALCYRA_WIDER_TARGETS 0
#endif

namespace velmora
{
/** 4 where the processor runs the AVX-512 versions, 3 the AVX2 ones, 0 only the plain ones.
    HALCYRA_DISPATCH_LEVEL=3 or =0 in the environment caps it (to measure or test the narrower
    versions on a wider processor); it never raises it. */
inline int detectDispatchLevel() noexcept
{
   #if HALCYRA_WIDER_TARGETS
    __builtin_cpu_init();
    const bool v3 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    const bool v4 = v3 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                 && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512dq");
    int level = v4 ? 4 : (v3 ? 3 : 0);
    if (const char* cap = std::getenv ("HALCYRA_DISPATCH_LEVEL"))
    {
        if (std::strcmp (cap, "0") == 0)
            level = 0;
        else if (std::strcmp (cap, "3") == 0 && level > 3)
            level = 3;
    }
    return level;
   #else
    return 0;
   #endif
}

inline const int dispatchLevel = detectDispatchLevel();
} // namespace velmora

// HALCYRA_DISPATCH (name, (parameters), (arguments)) { body } defines void name (parameters).
// The body is inlined into each version, so it must do its vector work in always-inline helpers
// (a lambda or an out-of-line function would be compiled for the plain target only).
#if HALCYRA_WIDER_TARGETS
 #define HALCYRA_DISPATCH(name, params, args)                                              \
    template <int dispatchTarget> HALCYRA_LANES_INLINE void name##Body params noexcept;     \
    HALCYRA_TARGET_V4 __attribute__ ((noinline)) void name##V4 params noexcept             \
    { name##Body<4> args; }                                                                \
    HALCYRA_TARGET_V3 __attribute__ ((noinline)) void name##V3 params noexcept             \
    { name##Body<3> args; }                                                                \
    __attribute__ ((noinline)) void name##Plain params noexcept { name##Body<0> args; }    \
    void name params noexcept                                                              \
    {                                                                                      \
        if (::velmora::dispatchLevel == 4)      name##V4 args;                             \
        else if (::velmora::dispatchLevel == 3) name##V3 args;                             \
        else                                    name##Plain args;                          \
    }                                                                                      \
    template <int dispatchTarget> HALCYRA_LANES_INLINE void name##Body params noexcept
#else
 #define HALCYRA_DISPATCH(name, params, args)                                              \
    template <int dispatchTarget> HALCYRA_LANES_INLINE void name##Body params noexcept;     \
    void name params noexcept { name##Body<0> args; }                                      \
    template <int dispatchTarget> HALCYRA_LANES_INLINE void name##Body params noexcept
#endif
