// Leaving out what a JSON reader would skip or never get to. A byte outside a text that JSON
// allows nowhere ends the keeping: the reader fails there, as it fails on the whole text, and
// says so in its own words.
#include "directory/json_compactor.h"

#include "common/error.h"

#include <QString>

#include <string_view>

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

// Qt's reader refuses a text nested deeper than this.
constexpr std::size_t kDeepestNesting = 1024;

// The letters of the word begun with `start` (true, false, null), else nothing.
std::string_view wordOf(char start) {
    switch (start) {
    case 't':
        return "true";
    case 'f':
        return "false";
    case 'n':
        return "null";
    default:
        return {};
    }
}

} // namespace

bool JsonCompactor::feed(QByteArrayView piece) {
    for (const char c : piece) {
        if (m_done)
            return false;
        if (m_oneMore) {
            // The reader looks for one byte past the token it refuses before it says why.
            if (!isJsonSpace(c)) {
                m_kept.append(c);
                m_done = true;
            }
            m_spaceBetween = true;
            continue;
        }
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
    const bool continuesWord = bare && m_lastWasBare && !m_spaceBetween;
    const std::string_view word = wordOf(m_wordStart);
    const bool wordCutShort = m_lastWasBare && !continuesWord && !word.empty() &&
                              m_runBytes != static_cast<qsizetype>(word.size());
    if (bare && m_lastWasBare && m_spaceBetween)
        m_kept.append(' '); // "tr ue" stays two words, "1 2" two numbers
    m_spaceBetween = false;
    m_kept.append(c);
    if (bare) {
        if (!continuesWord) {
            m_runStart = m_offset - 1;
            m_runBytes = 0;
        }
        if (++m_runBytes > kLongestJsonValueBytes)
            failLongValue();
    }
    m_lastWasBare = bare;
    if (wordCutShort || !inOrder(c, continuesWord)) {
        m_oneMore = true; // the reader stops at this byte
        return;
    }
    if (c == '"') {
        m_state = State::InString;
        m_runBytes = 0;
        m_runStart = m_offset - 1;
    }
}

bool JsonCompactor::inOrder(char c, bool continuesWord) {
    const bool bare = isBare(c);
    if (continuesWord) {
        const std::string_view word = wordOf(m_wordStart);
        // m_runBytes already counts this byte.
        return word.empty() ||
               (m_runBytes <= static_cast<qsizetype>(word.size()) && word[m_runBytes - 1] == c);
    }
    if (m_containers.empty() && m_expect == Expect::Value && c != '[' && c != '{')
        m_containers.push_back('('); // a lone value is read as the only one of an array
    if (bare) {
        m_wordStart = c;
        if (!valueMayStart())
            return false;
        valueEnded();
        return true;
    }
    switch (c) {
    case '"':
        if (m_expect == Expect::Key || m_expect == Expect::KeyOrClose) {
            m_expect = Expect::Colon;
            return true;
        }
        if (!valueMayStart())
            return false;
        valueEnded();
        return true;
    case '[':
    case '{':
        if (!valueMayStart() || m_containers.size() >= kDeepestNesting)
            return false;
        m_containers.push_back(c);
        m_expect = c == '[' ? Expect::ValueOrClose : Expect::KeyOrClose;
        return true;
    case ']':
    case '}': {
        const char open = c == ']' ? '[' : '{';
        const bool empty = m_expect == (c == ']' ? Expect::ValueOrClose : Expect::KeyOrClose);
        if ((m_expect != Expect::CommaOrClose && !empty) || m_containers.empty() ||
            m_containers.back() != open)
            return false;
        m_containers.pop_back();
        valueEnded();
        return true;
    }
    case ',':
        if (m_expect != Expect::CommaOrClose)
            return false;
        m_expect = m_containers.back() == '{' ? Expect::Key : Expect::Value;
        return true;
    case ':':
        if (m_expect != Expect::Colon)
            return false;
        m_expect = Expect::Value;
        return true;
    default:
        return false;
    }
}

bool JsonCompactor::valueMayStart() {
    return m_expect == Expect::Value || m_expect == Expect::ValueOrClose;
}

void JsonCompactor::valueEnded() {
    m_expect = m_containers.empty() ? Expect::End : Expect::CommaOrClose;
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
    // Whether anything follows the last token changes how the reader names a text cut short.
    if ((m_state == State::Outside || m_oneMore) && m_spaceBetween && !m_done)
        m_kept.append(' ');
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
