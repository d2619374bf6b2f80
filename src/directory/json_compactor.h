// The text a JSON reader needs of a set in any form, gathered a piece at a time: white space
// between tokens left out, and nothing kept past the first byte that no JSON text may hold
// there (a byte outside the grammar, a token out of order, a word misspelt, nesting deeper than
// the reader takes), so that spaces, zeros, brackets or any other long run cost no memory, while
// the reader still meets every token (and every fault) where the whole text has it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>

#include <string>

namespace quorvel {

// No value of a directory comes near this; a longer one is refused.
inline constexpr qsizetype kLongestJsonValueBytes = 16 * 1024 * 1024;

class JsonCompactor {
public:
    // `setName` names the set in the message of a value that is too long.
    explicit JsonCompactor(QLatin1StringView setName)
        : m_setName(setName) {}

    // Takes the next piece; false once the rest of the text cannot change what is kept. Throws
    // Error for a value longer than kLongestJsonValueBytes.
    bool feed(QByteArrayView piece);

    // What was kept: the text's tokens in their order, a space only where two words or numbers
    // would otherwise run together.
    [[nodiscard]] QByteArray text() &&;

private:
    enum class State {
        Outside,
        InString,
        InStringEscape,
        PastLongString,
        PastLongStringEscape,
        OddLead, // a character before the first token that JSON does not take as space
    };

    // What may come next outside a text, as JSON orders its tokens.
    enum class Expect { Value, ValueOrClose, KeyOrClose, Key, Colon, CommaOrClose, End };

    void takeOutside(char c);
    void takeInString(char c);
    void takeOddLead(char c);
    // Whether the token that begins with `c` (or, for a word or number, continues with it) may
    // stand here; moves the expectation on.
    [[nodiscard]] bool inOrder(char c, bool continuesWord);
    [[nodiscard]] bool valueMayStart();
    void valueEnded();
    [[noreturn]] void failLongValue() const;

    QLatin1StringView m_setName;
    QByteArray m_kept;
    State m_state = State::Outside;
    qsizetype m_offset = 0;     // bytes seen so far
    qsizetype m_runBytes = 0;   // of the current word, number or string
    qsizetype m_runStart = 0;   // where it began, counted from 0
    bool m_lastWasBare = false; // the last byte kept belongs to a word or a number
    bool m_spaceBetween = false;
    QByteArray m_character;     // the UTF-8 sequence of the odd lead so far
    bool m_keptOddLead = false; // its first character is kept; spaces after it are not
    bool m_oneMore = false;     // a token out of order is kept, with the next byte that is no space
    bool m_done = false;
    Expect m_expect = Expect::Value;
    std::string m_containers; // '[' and '{' open around here; '(' the array a lone value is read in
    char m_wordStart = 0;     // the first letter of the word being read
};

} // namespace quorvel
