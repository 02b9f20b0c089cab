// Motion datagrams as they arrive from any program on the machine.

#include "motion/MotionDatagram.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

// Feeds the raw bytes to the datagram parser, whatever their length, and then checks only what
// landed in the shared record.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    velmora::AtomicMotionState record;
    velmora::applyMotionDatagram (reinterpret_cast<const char*> (data), size, record);
    const auto m = record.load();
    // Each hand has four values. A NaN fails the isfinite test, and any value outside 0 to 1
    // aborts, so libFuzzer keeps the input.
    for (const auto& hand : { m.left, m.right })
        for (float v : { hand.palmX, hand.lift, hand.pinch, hand.open })
            if (! (std::isfinite (v) && v >= 0.0f && v <= 1.0f))
                std::abort();
    return 0;
}
