// The token reader of the GUI text formats: whitespace-separated words of at most 255
// characters (as a "%255s" read gives them), numbers read in the "C" locale whatever the
// user's, and the quoted captions of the description files.
#pragma once
#include <string>

namespace voxra {

class GuiTokens {
public:
    static constexpr size_t kMaxToken = 255;
    static constexpr size_t kMaxQuoted = 255;

    explicit GuiTokens(const std::string& text) : text(text) {}

    // False at the end of the text.
    bool Next(std::string& token);
    // The next token is read again by the next Next.
    void PushBack(std::string token);
    bool AtEnd();
    // A token that is wholly a number; the token is consumed either way.
    bool ReadFloat(float& value);
    bool ReadInt(int& value);
    // Words joined with single spaces until the text ends in a double quote, then without its
    // first and last characters. Stops at the end of the text and once the field length is
    // passed, so an unclosed quote cannot swallow the rest of the file.
    std::string ReadQuoted();

private:
    const std::string& text;
    size_t pos = 0;
    std::string pending;
    bool hasPending = false;
};

} // namespace voxra
