/*
 * Checks that Turtle text looks complete by scanning it once, character by character, with a small
 * state machine for comments, IRIs and short or long strings. Along the way it counts open
 * brackets, the current line, the line where the last string or IRI opened, and the last
 * significant character. A stray closing bracket or a line break inside a short string fails at
 * once; unclosed strings or IRIs, leftover brackets or a final character other than '.' fail after
 * the scan. Each failure writes its reason into why.
 */
#include "TurtleShape.h"

namespace halcyra
{

bool isWholeTurtle (const juce::String& text, juce::String& why)
{
    enum class In { nothing, iri, shortString, longString, comment };
    In in = In::nothing;
    juce::juce_wchar quote = 0;
    int depth = 0, line = 1, openedOn = 0;
    juce::juce_wchar last = 0;   // the last character outside comments and white space

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // Lines are counted before the state is looked at, so line breaks inside comments and long
        // strings still move the count.
        if (c == '\n')
            ++line;

        switch (in)
        {
            case In::comment:
                if (c == '\n' || c == '\r')
                    in = In::nothing;
                continue;

            case In::iri:
                // An IRI ends at the first '>'; escapes inside it are not considered.
                if (c == '>')
                    in = In::nothing, last = c;
                continue;

            case In::shortString:
            case In::longString:
                // A backslash skips the next character, so an escaped quote never closes the
                // string.
                if (c == '\\')
                {
                    if (! p.isEmpty())
                        ++p;   // an escaped character, whatever it is
                    continue;
                }
                if (c == quote)
                {
                    if (in == In::shortString)
                        in = In::nothing, last = c;
                    else if (p[0] == quote && p[1] == quote)
                        p += 2, in = In::nothing, last = c;
                }
                else if (in == In::shortString && (c == '\n' || c == '\r'))
                {
                    why = "a string opened on line " + juce::String (openedOn) + " runs past its line";
                    return false;
                }
                continue;

            case In::nothing:
                break;
        }

        if (juce::CharacterFunctions::isWhitespace (c))
            continue;

        switch (c)
        {
            case '#': in = In::comment; continue;
            case '<': in = In::iri; openedOn = line; continue;
            case '"':
            case '\'':
                quote = c;
                openedOn = line;
                // Three identical quotes open a long string; the two extra quotes are skipped so
                // they are not read as a close.
                if (p[0] == c && p[1] == c)
                    p += 2, in = In::longString;
                else
                    in = In::shortString;
                continue;
            case '[':
            case '(':
                ++depth;
                break;
            case ']':
            case ')':
                if (--depth < 0)
                {
                    why = "line " + juce::String (line) + " closes a bracket that was never opened";
                    return false;
                }
                break;
            default:
                break;
        }
        // Every character outside comments and white space updates last, including brackets, so
        // the text passes only if its final such character is '.'.
        last = c;
    }

    if (in == In::iri || in == In::shortString || in == In::longString)
    {
        why = "it ends inside " + juce::String (in == In::iri ? "an IRI" : "a string") + " opened on line " + juce::String (openedOn);
        return false;
    }
    if (depth != 0)
    {
        why = "it ends with " + juce::String (depth) + " bracket" + (depth == 1 ? "" : "s") + " still open";
        return false;
    }
    // For example, text ending "... ." passes, while text ending in "]" or ";" fails.
    if (last != '.')
    {
        why = "its last statement is not ended by \" .\"";
        return false;
    }
    return true;
}

} // namespace halcyra
