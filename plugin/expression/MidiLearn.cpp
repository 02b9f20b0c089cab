/*
 * Keeps a controller-to-parameter table in atomics. The message thread edits it through arm, bind,
 * forget and fromText; the audio thread reads it in `read`, where it can also learn the armed
 * parameter itself. `move` applies soft takeover, writes the parameter with setValue and raises
 * that parameter's `moved` flag. `publishMoves`, on the message thread, drains those flags: it
 * notifies the host and opens change gestures, closing each one after a count of quiet calls.
 * `bind` and learning each clear a parameter's earlier controller before giving it a new one.
 */
#include "MidiLearn.h"

#include <cmath>

namespace velmora
{

// −1 in `lastPosition` and `lastWritten` marks a controller with no position yet and no value
// written.
MidiLearn::MidiLearn (std::vector<juce::RangedAudioParameter*> parametersToMove)
    : parameters (std::move (parametersToMove)),
      moved (new std::atomic<bool>[parameters.size()]),
      gestureTicksLeft (parameters.size(), 0)
{
    for (auto& p : parameterOfController)
        p.store (-1);
    for (size_t i = 0; i < parameters.size(); ++i)
        moved[i].store (false);
    lastPosition.fill (-1.0f);
    lastWritten.fill (-1.0f);
}

juce::String MidiLearn::refusalOf (int controller, bool mpe)
{
    // Checks the range first, so the later checks only ever see 0 … 127.
    if (controller < 0 || controller > 127)
        return "That is not a MIDI controller.";
    if (controller >= 20 && controller <= 29)
        return "CC " + juce::String (controller) + " carries the hands' motion; it cannot be learned.";
    if (controller == 64 || controller == 66 || controller == 67)
        return "CC " + juce::String (controller) + " is a pedal (sustain, sostenuto or soft); it cannot be learned.";
    if (controller == 0 || controller == 32)
        return "CC " + juce::String (controller) + " selects a bank; it cannot be learned.";
    if (controller == 6 || controller == 38 || (controller >= 96 && controller <= 101))
        return "CC " + juce::String (controller) + " sets parameter numbers (RPN/NRPN); it cannot be learned.";
    if (controller >= 120)
        return "CC " + juce::String (controller) + " is a channel mode message; it cannot be learned.";
    if (controller == 74 && mpe)
        return "CC 74 is each note's slide in MPE mode; it cannot be learned.";
    return {};
}

void MidiLearn::arm (int parameterIndex) noexcept
{
    // Clears the last refusal, so `takeRefusal` reports only controllers refused after this arm.
    // An index out of range disarms instead.
    refused.store (-1);
    armed.store (parameterIndex >= 0 && parameterIndex < (int) parameters.size() ? parameterIndex : -1);
}

void MidiLearn::bind (int controller, int parameterIndex) noexcept
{
    if (controller < 0 || controller >= numControllers)
        return;
    // Frees the parameter from its old controller first. With −1 nothing is forgotten and the
    // controller alone is unbound.
    if (parameterIndex >= 0)
        forget (parameterIndex);
    parameterOfController[(size_t) controller].store (parameterIndex >= 0 && parameterIndex < (int) parameters.size() ? parameterIndex : -1);
    mapChanged.store (true);
}

void MidiLearn::forget (int parameterIndex) noexcept
{
    for (auto& p : parameterOfController)
    {
        int expected = parameterIndex;
        // Clears a slot only if it still holds this parameter, so a slot the audio thread has
        // meanwhile bound to another parameter stays as it is.
        if (p.compare_exchange_strong (expected, -1))
            mapChanged.store (true);
    }
}

void MidiLearn::forgetAll() noexcept
{
    for (auto& p : parameterOfController)
        p.store (-1);
    mapChanged.store (true);
}

int MidiLearn::controllerOf (int parameterIndex) const noexcept
{
    // The `parameterIndex >= 0` test keeps −1 from matching unbound slots. The lowest bound
    // controller is returned.
    for (int c = 0; c < numControllers; ++c)
        if (parameterIndex >= 0 && parameterOfController[(size_t) c].load() == parameterIndex)
            return c;
    return -1;
}

int MidiLearn::parameterOf (int controller) const noexcept
{
    return controller >= 0 && controller < numControllers ? parameterOfController[(size_t) controller].load() : -1;
}

std::vector<std::pair<int, int>> MidiLearn::bindings() const
{
    std::vector<std::pair<int, int>> list;
    for (int c = 0; c < numControllers; ++c)
        if (const int p = parameterOfController[(size_t) c].load(); p >= 0)
            list.emplace_back (c, p);
    return list;
}

juce::String MidiLearn::toText() const
{
    juce::StringArray pairs;
    for (const auto& [controller, index] : bindings())
        pairs.add (juce::String (controller) + ":" + parameters[(size_t) index]->paramID);
    return pairs.joinIntoString (" ");
}

int MidiLearn::indexOfId (const juce::String& id) const noexcept
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]->paramID == id)
            return (int) i;
    return -1;
}

void MidiLearn::fromText (const juce::String& text)
{
    // Clears first, so the text replaces the map instead of adding to it.
    for (auto& p : parameterOfController)
        p.store (-1);

    // A stored map is read as data: at most one pair per controller, anything odd skipped.
    const auto pairs = juce::StringArray::fromTokens (text.substring (0, 64 * 1024), " \t\r\n", {});
    for (const auto& pair : pairs)
    {
        const auto controllerText = pair.upToFirstOccurrenceOf (":", false, false);
        // At most three digits, so the number cannot overflow. A pair such as "200:x" still reads
        // as 200 and is dropped by the `numControllers` test below.
        if (! pair.contains (":") || ! controllerText.containsOnly ("0123456789") || controllerText.length() > 3)
            continue;
        const int controller = controllerText.getIntValue();
        const int index = indexOfId (pair.fromFirstOccurrenceOf (":", false, false));
        // MPE's slide is refused only while MPE is on, so a stored binding of CC 74 is kept.
        if (controller < numControllers && index >= 0 && refusalOf (controller, false).isEmpty())
            bind (controller, index);
    }
    // Raised even when nothing was bound, since clearing the map is itself a change.
    mapChanged.store (true);
}

bool MidiLearn::answers (int channel, const MpeLayout& mpe) const noexcept
{
    // Refuses only the layout's member channels; the channel is counted from 1.
    return ! mpe.isMember (channel);
}

void MidiLearn::read (const juce::MidiBuffer& host, int numSamples, const MpeLayout& mpe) noexcept
{
    for (const auto m : host)
    {
        // Only complete controller changes inside the block count.
        if (m.numBytes < 3 || (m.data[0] & 0xf0) != 0xb0 || m.samplePosition < 0 || m.samplePosition >= numSamples)
            continue;
        const int controller = m.data[1] & 0x7f;
        const float position = (float) (m.data[2] & 0x7f) / 127.0f;
        if (! answers ((m.data[0] & 0x0f) + 1, mpe))
            continue;

        if (const int toLearn = armed.load (std::memory_order_acquire); toLearn >= 0)
        {
            // A refused controller is recorded and the message skipped whole: it neither binds nor
            // moves anything, and its position is not kept.
            if (refusalOf (controller, mpe.enabled).isNotEmpty())
            {
                refused.store (controller);
                continue;
            }
            int expected = toLearn;
            // Binds only if the same parameter is still armed, so a disarm or new arm from the
            // message thread in between wins.
            if (armed.compare_exchange_strong (expected, -1))
            {
                for (auto& p : parameterOfController)
                {
                    int same = toLearn;
                    p.compare_exchange_strong (same, -1);
                }
                parameterOfController[(size_t) controller].store (toLearn);
                // The new binding starts uncaught with no earlier position, so it only takes hold
                // once the controller comes within one step of the parameter.
                caught[(size_t) controller] = false;
                lastPosition[(size_t) controller] = -1.0f;
                mapChanged.store (true);
            }
        }

        const int index = parameterOfController[(size_t) controller].load (std::memory_order_relaxed);
        // Tested again because `fromText` keeps CC 74, which must not move its parameter while MPE
        // is on.
        if (index >= 0 && refusalOf (controller, mpe.enabled).isEmpty())
            move (controller, index, position);
        // Recorded even when nothing moved, so the next message can tell whether the controller
        // crossed the parameter's value.
        lastPosition[(size_t) controller] = position;
    }
}

void MidiLearn::move (int controller, int parameterIndex, float target) noexcept
{
    auto* parameter = parameters[(size_t) parameterIndex];
    const float current = parameter->getValue();
    const auto c = (size_t) controller;

    // Moved from elsewhere (the window, the host, a preset) since this controller last wrote:
    // it has to catch the new value first.
    if (caught[c] && std::abs (current - lastWritten[c]) > 0.5f / 127.0f)
        caught[c] = false;

    if (! caught[c])
    {
        const float step = 1.0f / 127.0f;
        const float before = lastPosition[c];
        // Reached if the controller is within one step, or if its last and new positions lie on
        // either side of the value. With current 0.5, last 0.3 and target 0.7, the product is
        // (−0.2)(0.2) < 0, so it catches. With no last position, only nearness counts.
        const bool reached = std::abs (target - current) <= step
                          || (before >= 0.0f && (before - current) * (target - current) <= 0.0f);
        if (! reached)
            return;
        caught[c] = true;
    }

    // The value the parameter will hold (snapped for steps and choices), as the host would set it.
    const float value = parameter->convertTo0to1 (parameter->convertFrom0to1 (target));
    parameter->setValue (value);
    // Read back, so the drift test compares against what the parameter really holds.
    lastWritten[c] = parameter->getValue();
    // The release pairs with the acquire in `publishMoves`' exchange.
    moved[(size_t) parameterIndex].store (true, std::memory_order_release);
}

void MidiLearn::publishMoves (int ticksToCloseGesture)
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        if (moved[i].exchange (false, std::memory_order_acq_rel))
        {
            // Opens a gesture only when none is open; each move restarts the countdown, and `jmax`
            // keeps it at least one call.
            if (gestureTicksLeft[i] == 0)
                parameter->beginChangeGesture();
            gestureTicksLeft[i] = juce::jmax (1, ticksToCloseGesture);
            // Passes on the value the audio thread already set, so the host and listeners hear of
            // it.
            parameter->setValueNotifyingHost (parameter->getValue());
        }
        else if (gestureTicksLeft[i] > 0 && --gestureTicksLeft[i] == 0)
        {
            parameter->endChangeGesture();
        }
    }
}

void MidiLearn::closeGestures()
{
    for (size_t i = 0; i < parameters.size(); ++i)
        if (std::exchange (gestureTicksLeft[i], 0) > 0)
            parameters[i]->endChangeGesture();
}

} // namespace velmora
