// Token reading for the skin file and the description files.
#include "gui/GuiText.h"

#include <charconv>
#include <climits>
#include <cstdlib>

namespace voxra {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

} // namespace

bool GuiTokens::Next(std::string& token)
{
    // A token pushed back is returned before the text is read again.
    if (hasPending) {
        token = std::move(pending);
        hasPending = false;
        return true;
    }
    while (pos < text.size() && IsSpace(text[pos]))
        ++pos;
    if (pos >= text.size())
        return false;
    size_t start = pos;
    // Longer runs are split: a 300-character word comes out as a 255-character token, then a
    // 45-character one.
    while (pos < text.size() && !IsSpace(text[pos]) && pos - start < kMaxToken)
        ++pos;
    token.assign(text, start, pos - start);
    return true;
}

void GuiTokens::PushBack(std::string token)
{
    pending = std::move(token);
    hasPending = true;
}

bool GuiTokens::AtEnd()
{
    std::string t;
    if (!Next(t))
        return true;
    PushBack(std::move(t));
    return false;
}

bool GuiTokens::ReadFloat(float& value)
{
    std::string t;
    value = 0.0f;
    if (!Next(t))
        return false;
    const char* begin = t.data();
    const char* end = t.data() + t.size();
    // A leading '+' is skipped because from_chars does not accept it.
    if (begin != end && *begin == '+')
        ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // A token that is only partly a number, such as "1.5px", fails and leaves 0.
    if (ec != std::errc() || ptr != end) {
        value = 0.0f;
        return false;
    }
    return true;
}

bool GuiTokens::ReadInt(int& value)
{
    std::string t;
    value = 0;
    if (!Next(t) || t.empty())
        return false;
    // "%i": decimal, or hexadecimal and octal by their prefixes.
    char* end = nullptr;
    // Base 0 reads "0x10" as 16 and "010" as 8.
    long long v = std::strtoll(t.c_str(), &end, 0);
    // Trailing characters fail the read, as does any value outside the int range.
    if (!end || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    return true;
}

std::string GuiTokens::ReadQuoted()
{
    std::string joined, word;
    while (Next(word)) {
        if (!joined.empty())
            joined += ' ';
        joined += word;
        // Words are joined until the text ends in a quote, so the tokens "Hello and world" give
        // Hello world.
        if (joined.size() >= 2 && joined.back() == '"')
            break;
        if (joined.size() > kMaxQuoted + 2)
            break;
    }
    // Two characters or fewer give an empty caption, so a lone "" token yields nothing.
    if (joined.size() <= 2)
        return std::string();
    // An unclosed quote drops only the opening character.
    std::string inner = joined.substr(1, joined.back() == '"' ? joined.size() - 2 : joined.size() - 1);
    if (inner.size() > kMaxQuoted)
        inner.resize(kMaxQuoted);
    return inner;
}

} // namespace voxra
