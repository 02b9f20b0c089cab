#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace velmora
{

/** Reads the XML that arrives from outside (host state, the user preset store, files given to the
    tools) in bounded time and memory. JUCE's own reader can loop for ever, recurse until the
    stack overflows, read past the end of a text or open a file a DOCTYPE names; this one parses
    with expat and refuses a document type declaration, nesting deeper than `maxDepth`, invalid
    UTF-8 and anything over `maxBytes`. Refusal gives nullptr; nothing is logged. */
namespace SafeXml
{
    constexpr int maxDepth = 64;
    constexpr size_t maxBytes = 64u * 1024u * 1024u;

    std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes);
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The whole file read first, then parsed; a missing or unreadable file gives nullptr. */
    std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file);

    /** The reverse of juce::AudioProcessor::copyXmlToBinary (magic, length, UTF-8 text). */
    std::unique_ptr<juce::XmlElement> fromBinary (const void* data, size_t numBytes);
}

} // namespace velmora
