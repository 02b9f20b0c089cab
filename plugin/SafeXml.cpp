#include "SafeXml.h"

#include <expat.h>

#include <string>
#include <vector>

namespace velmora
{
namespace
{
    constexpr juce::uint32 binaryMagic = 0x21324356;   // "VC2!", juce::AudioProcessor's XML-in-bytes marker

    struct Builder
    {
        XML_Parser parser = nullptr;
        std::unique_ptr<juce::XmlElement> root;
        std::vector<juce::XmlElement*> open;
        std::string text;   // character data since the last tag
        bool failed = false;

        void stop()
        {
            failed = true;
            XML_StopParser (parser, XML_FALSE);
        }

        // Text between tags becomes a text element when it is more than white space, as JUCE's
        // own reader keeps it by default.
        void flushText()
        {
            if (! open.empty() && text.find_first_not_of (" \t\r\n") != std::string::npos)
                open.back()->addChildElement (juce::XmlElement::createTextElement (juce::String::fromUTF8 (text.data(), (int) text.size())));
            text.clear();
        }

        static void XMLCALL start (void* user, const XML_Char* name, const XML_Char** attributes)
        {
            auto& b = *static_cast<Builder*> (user);
            if (b.failed)
                return;
            if ((int) b.open.size() >= SafeXml::maxDepth || (b.open.empty() && b.root != nullptr))
                return b.stop();

            b.flushText();
            auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
            for (int i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2)
                element->setAttribute (juce::Identifier (juce::String::fromUTF8 (attributes[i])), juce::String::fromUTF8 (attributes[i + 1]));

            auto* raw = element.get();
            if (b.open.empty())
                b.root = std::move (element);
            else
                b.open.back()->addChildElement (element.release());
            b.open.push_back (raw);
        }

        static void XMLCALL end (void* user, const XML_Char*)
        {
            auto& b = *static_cast<Builder*> (user);
            if (b.failed || b.open.empty())
                return;
            b.flushText();
            b.open.pop_back();
        }

        static void XMLCALL characters (void* user, const XML_Char* s, int length)
        {
            auto& b = *static_cast<Builder*> (user);
            if (! b.failed && ! b.open.empty())
                b.text.append (s, (size_t) length);
        }

        // Our formats never carry one; refusing it rules out external files and entity expansion.
        static void XMLCALL doctype (void* user, const XML_Char*, const XML_Char*, const XML_Char*, int)
        {
            static_cast<Builder*> (user)->stop();
        }
    };

    // juce::XmlElement writes control characters as numeric references ("&#1;"), which XML 1.0
    // forbids and expat refuses; such a reference becomes U+FFFD so the rest of the document
    // (a user's preset, a host's state) is not lost over one character.
    std::string withoutControlCharacterReferences (const char* data, size_t size)
    {
        std::string out;
        out.reserve (size);
        for (size_t i = 0; i < size;)
        {
            if (data[i] == '&' && i + 2 < size && data[i + 1] == '#')
            {
                size_t j = i + 2;
                const bool hex = j < size && (data[j] == 'x' || data[j] == 'X');
                if (hex) ++j;
                long value = 0;
                size_t digits = 0;
                for (; j < size && digits < 8; ++j, ++digits)
                {
                    const char c = data[j];
                    int d = -1;
                    if (c >= '0' && c <= '9') d = c - '0';
                    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                    if (d < 0) break;
                    value = value * (hex ? 16 : 10) + d;
                }
                if (digits > 0 && j < size && data[j] == ';' && value < 0x20 && value != 0x9 && value != 0xa && value != 0xd)
                {
                    out += "&#xFFFD;";
                    i = j + 1;
                    continue;
                }
            }
            out += data[i++];
        }
        return out;
    }
}

namespace SafeXml
{
std::unique_ptr<juce::XmlElement> parse (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes == 0 || numBytes > maxBytes)
        return nullptr;

    // JUCE's binary wrapper ends the text with a zero byte: stop there, as a C string would.
    const auto* chars = static_cast<const char*> (data);
    numBytes = (size_t) (std::find (chars, chars + numBytes, '\0') - chars);
    const auto text = withoutControlCharacterReferences (chars, numBytes);

    Builder b;
    b.parser = XML_ParserCreate ("UTF-8");
    if (b.parser == nullptr)
        return nullptr;

    XML_SetUserData (b.parser, &b);
    XML_SetElementHandler (b.parser, &Builder::start, &Builder::end);
    XML_SetCharacterDataHandler (b.parser, &Builder::characters);
    XML_SetStartDoctypeDeclHandler (b.parser, &Builder::doctype);
    XML_SetParamEntityParsing (b.parser, XML_PARAM_ENTITY_PARSING_NEVER);

    const auto status = XML_Parse (b.parser, text.data(), (int) text.size(), XML_TRUE);
    XML_ParserFree (b.parser);

    if (status != XML_STATUS_OK || b.failed || ! b.open.empty())
        return nullptr;
    return std::move (b.root);
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::unique_ptr<juce::XmlElement> parseFile (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > (juce::int64) maxBytes)
        return nullptr;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return nullptr;
    return parse (bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> fromBinary (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryMagic)
        return nullptr;

    // The length is a signed 32-bit field: zero or negative marks a damaged blob, whatever
    // follows it (JUCE's own reader refuses it too, and hosts rely on nothing changing then).
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (length <= 0)
        return nullptr;
    return parse (juce::addBytesToPointer (data, 8), std::min (numBytes - 8, (size_t) length));
}
}

} // namespace velmora
