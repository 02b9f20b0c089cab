// The artwork read off the message thread. Each load is a job shared by the loader and its
// worker; the message thread learns of its end through a weak handle, so a result arriving after
// the loader moved on (or is gone) finds nothing to hand over.

#include "ArtworkLoader.h"

#include <juce_events/juce_events.h>

#include <condition_variable>
#include <mutex>

struct ArtworkLoader::Job
{
    ArtworkLoader* owner;   // valid while the job is not cancelled: the loader cancels before it goes
    juce::File file;
    bool keepBytes;
    Done done;

    std::atomic<bool> cancelled { false };
    std::mutex lock;
    std::condition_variable finishedSignal;
    bool finished = false, delivered = false;
    velmora::ArtworkFile::Result result;
};

ArtworkLoader::~ArtworkLoader()
{
    cancel();
}

void ArtworkLoader::load (const juce::File& file, Done done, bool keepBytes)
{
    cancel();
    job = std::make_shared<Job>();
    job->owner = this;
    job->file = file;
    job->keepBytes = keepBytes;
    job->done = std::move (done);

    worker = std::thread ([current = job] {
        auto result = velmora::ArtworkFile::read (current->file, &current->cancelled, current->keepBytes);
        {
            const std::lock_guard<std::mutex> hold (current->lock);
            current->result = std::move (result);
            current->finished = true;
        }
        current->finishedSignal.notify_all();
        juce::MessageManager::callAsync ([weak = std::weak_ptr<Job> (current)] {
            if (auto finished = weak.lock())
                deliver (finished);
        });
    });
}

void ArtworkLoader::cancel()
{
    if (job != nullptr)
        job->cancelled = true;
    if (worker.joinable())
        worker.join();
    job.reset();
}

bool ArtworkLoader::waitForPending (int timeoutMs)
{
    if (job == nullptr)
        return true;
    const auto current = job;
    {
        std::unique_lock<std::mutex> hold (current->lock);
        if (! current->finishedSignal.wait_for (hold, std::chrono::milliseconds (timeoutMs), [&] { return current->finished; }))
            return false;
    }
    deliver (current);
    return job == nullptr;
}

void ArtworkLoader::deliver (const std::shared_ptr<Job>& finished)
{
    Done done;
    velmora::ArtworkFile::Result result;
    {
        const std::lock_guard<std::mutex> hold (finished->lock);
        if (finished->cancelled || finished->delivered || ! finished->finished)
            return;
        finished->delivered = true;
        done = std::move (finished->done);
        result = std::move (finished->result);
    }

    // Settled before `done` runs, which may start the next load.
    auto& owner = *finished->owner;
    if (owner.job == finished)
    {
        if (owner.worker.joinable())
            owner.worker.join();
        owner.job.reset();
    }
    if (done)
        done (std::move (result));
}
