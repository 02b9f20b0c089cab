/*
 * Keeps undo and redo steps as before-and-after snapshots taken by `capture` and reapplied by
 * `restore`. begin snapshots, and end records a step only if the sound changed. A new step clears
 * redo and drops the oldest step past maxSteps. undo and redo first close any open step, then move
 * one step between the stacks.
 */
#include "SoundHistory.h"

namespace velmora
{

SoundHistory::SoundHistory (Capture c, Restore r) : capture (std::move (c)), restore (std::move (r)) {}

void SoundHistory::begin()
{
    // Closing a still-open step first keeps an unfinished change from being lost.
    end();
    openedWith = capture();
    open = true;
}

void SoundHistory::end()
{
    if (! open)
        return;
    open = false;
    auto now = capture();
    if (now.isEquivalentTo (openedWith))
        return;

    undoSteps.push_back ({ std::move (openedWith), std::move (now) });
    if (undoSteps.size() > maxSteps)
        undoSteps.pop_front();
    redoSteps.clear();
    openedWith = {};
    changed();
}

void SoundHistory::perform (const std::function<void()>& change)
{
    begin();
    change();
    end();
}

bool SoundHistory::undo()
{
    end();
    if (undoSteps.empty())
        return false;
    auto step = std::move (undoSteps.back());
    undoSteps.pop_back();
    restore (step.before);
    redoSteps.push_back (std::move (step));
    changed();
    return true;
}

bool SoundHistory::redo()
{
    end();
    if (redoSteps.empty())
        return false;
    auto step = std::move (redoSteps.back());
    redoSteps.pop_back();
    restore (step.after);
    undoSteps.push_back (std::move (step));
    changed();
    return true;
}

void SoundHistory::clear()
{
    undoSteps.clear();
    redoSteps.clear();
    open = false;
    openedWith = {};
    changed();
}

} // namespace velmora
