// Leaving out what a JSON reader would skip or never get to. A byte outside a text that JSON
// allows nowhere ends the keeping: the reader fails there, as it fails on the whole text, and
// says so in its own words.
#include "directory/json_compactor.h"

#include "common/error.h"

#include <QString>

namespace quorvel {

namespace {

bool isJsonSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Letters of true, false and null, and the characters of numbers.
bool isBare(char c) {
    switch (c) {
    case 't':
    case 'r':
    case 'u':
    case 'e':
    case 'f':
    case 'a':
    case 'l':
    case 's':
    case 'n':
    case 'E':
    case '-':
    case '+':
    case '.':
        return true;
    default:
        return c >= '0' && c <= '9';
    }
}

bool isStructural(char c) {
    return c == '[' || c == ']' || c == '{' || c == '}' || c == ',' || c == ':';
}

} // namespace

bool JsonCompactor::feed(QByteArrayView piece) {
    for (const char c : piece) {
        if (m_done)
            return false;
        // A byte-order mark is read as the whole text has it.
        if (m_offset < 3 && c == "\xEF\xBB\xBF"[m_offset] && m_kept.size() == m_offset) {
            m_kept.append(c);
            ++m_offset;
            continue;
        }
        ++m_offset;
        if (m_state == State::Outside)
            takeOutside(c);
        else if (m_state == State::OddLead)
            takeOddLead(c);
        else
            takeInString(c);
    }
    return !m_done;
}

void JsonCompactor::takeOutside(char c) {
    if (isJsonSpace(c)) {
        m_spaceBetween = true;
        return;
    }
    const bool bare = isBare(c);
    const bool onlySpaceSoFar = m_kept.isEmpty() || m_kept == "\xEF\xBB\xBF";
    if (onlySpaceSoFar && !bare && !isStructural(c) && c != '"') {
        m_state = State::OddLead;
        takeOddLead(c);
        return;
    }
    if (bare && m_lastWasBare && m_spaceBetween)
        m_kept.append(' '); // "tr ue" stays two words, "1 2" two numbers
    m_spaceBetween = false;
    m_kept.append(c);
    if (bare) {
        if (!m_lastWasBare)
            m_runStart = m_offset - 1;
        m_runBytes = m_lastWasBare ? m_runBytes + 1 : 1;
        if (m_runBytes > kLongestJsonValueBytes)
            failLongValue();
    }
    m_lastWasBare = bare;
    if (c == '"') {
        m_state = State::InString;
        m_runBytes = 0;
        m_runStart = m_offset - 1;
    } else if (!bare && !isStructural(c)) {
        m_done = true; // no JSON text holds this byte here
    }
}

// The reader fails at the odd character, but whether the text is empty, or which token it
// starts with, the caller decides past any space (a form feed, a no-break space...): the first
// odd character is kept, then the first character that is no space, and nothing more.
void JsonCompactor::takeOddLead(char c) {
    m_character.append(c);
    const auto lead = static_cast<unsigned char>(m_character.front());
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (m_character.size() < length &&
        (m_character.size() == 1 || (static_cast<unsigned char>(c) & 0xC0) == 0x80))
        return;
    const QString character = QString::fromUtf8(m_character);
    const bool space = character.size() == 1 && character.front().isSpace();
    if (!m_keptOddLead || !space)
        m_kept.append(m_character);
    m_character.clear();
    m_keptOddLead = true;
    if (!space)
        m_done = true;
}

void JsonCompactor::takeInString(char c) {
    switch (m_state) {
    case State::InString:
        if (++m_runBytes > kLongestJsonValueBytes) {
            // Kept no further: a text this long is refused once it ends, and a text that never
            // ends fails in the reader as it is.
            m_state = c == '\\' ? State::PastLongStringEscape : State::PastLongString;
            if (c == '"')
                failLongValue();
            return;
        }
        m_kept.append(c);
        if (c == '\\')
            m_state = State::InStringEscape;
        else if (c == '"')
            m_state = State::Outside;
        return;
    case State::InStringEscape:
        ++m_runBytes;
        m_kept.append(c);
        m_state = State::InString;
        return;
    case State::PastLongString:
        if (c == '\\')
            m_state = State::PastLongStringEscape;
        else if (c == '"')
            failLongValue();
        return;
    case State::PastLongStringEscape:
        m_state = State::PastLongString;
        return;
    case State::Outside:
    case State::OddLead:
        break;
    }
}

QByteArray JsonCompactor::text() && {
    m_kept.append(m_character); // a sequence the text ends inside
    return std::move(m_kept);
}

void JsonCompactor::failLongValue() const {
    throw Error(QStringLiteral("The %1 holds a value of more than %2 MiB at byte %3: no value of "
                               "a directory is that long.")
                    .arg(m_setName)
                    .arg(kLongestJsonValueBytes / (1024 * 1024))
                    .arg(m_runStart));
}

} // namespace quorvel
