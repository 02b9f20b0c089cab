#pragma once

#include "plugin/SafeFileWrite.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace halcyra
{

using velmora::CheckedFileStream;   // every write checked, synced on close

/** "cannot write PATH: why", with a full disk named as such. */
juce::String describeWriteFailure (const juce::File& target, int errorNumber);

/** Writes a file through a hidden temporary file beside it, moved over the target only when
    every byte reached the disk: the target is either the whole new file or left as it was.
    `write` returns false when it could not produce the content. */
bool writeWholeFile (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write, juce::String& error);

} // namespace halcyra
