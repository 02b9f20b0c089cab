#pragma once

#include "plugin/ArtworkFile.h"

#include <functional>
#include <memory>
#include <thread>

/** Reads one artwork file at a time on a thread of its own and hands the result to the message
    thread, so a slow or hostile picture never holds up the window. A new load, cancel() or the
    loader's end stops the one before it (its result is dropped) and waits for its thread, which
    stops between rows. */
class ArtworkLoader
{
public:
    using Done = std::function<void (velmora::ArtworkFile::Result)>;

    ArtworkLoader() = default;
    ~ArtworkLoader();

    /** Starts reading `file`; `done` is called on the message thread unless the load is
        superseded or cancelled first. `keepBytes` as for ArtworkFile::read. */
    void load (const juce::File& file, Done done, bool keepBytes = false);

    void cancel();

    bool isLoading() const noexcept { return job != nullptr; }

    /** Waits up to `timeoutMs` for the load under way and, when it finishes, calls its `done`
        now instead of from the message loop. Call on the message thread (tests, tools that
        paint the window once). True when nothing is left pending. */
    bool waitForPending (int timeoutMs);

private:
    struct Job;
    static void deliver (const std::shared_ptr<Job>&);

    std::shared_ptr<Job> job;
    std::thread worker;

    JUCE_DECLARE_NON_COPYABLE (ArtworkLoader)
};
