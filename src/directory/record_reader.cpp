// The reader of the record sets: a one-pass reader for the plain form every collector prints (an
// array of flat objects of texts, numbers, booleans and nulls in valid UTF-8), and Qt's JSON
// reader for everything else, so that any other text is taken, or refused with its message,
// exactly as it always was.
#include "directory/record_reader.h"

#include "common/error.h"
#include "common/input_file.h"
#include "directory/json_compactor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quorvel {

namespace {

// Parses one JSON text of any kind (array, object, text, number ...); throws Error naming
// `what` when the text is empty or not JSON.
QJsonValue parseJsonText(const QString &text, QLatin1StringView what) {
    const auto firstToken =
        std::find_if(text.cbegin(), text.cend(), [](QChar c) { return !c.isSpace(); });
    if (firstToken == text.cend())
        throw Error(QStringLiteral("The %1 is empty: the collection printed nothing.").arg(what));
    // The reader takes arrays and objects; any other value is read wrapped in an array.
    const bool container = *firstToken == u'[' || *firstToken == u'{';
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        container ? text.toUtf8() : QByteArray("[") + text.toUtf8() + ']', &error);
    if (error.error != QJsonParseError::NoError)
        throw Error(
            QStringLiteral("The %1 is not valid JSON (%2).").arg(what, error.errorString()));
    if (container)
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    if (document.array().size() != 1)
        throw Error(QStringLiteral("The %1 is not valid JSON (more than one value).").arg(what));
    return document.array().first();
}

// Whole numbers print as integers (-1, not -1.0); others in their shortest exact form.
QString numberTextOf(double number) {
    if (std::trunc(number) == number && std::fabs(number) < 1e18)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// The text form of a value or of a reference into a document, which spares a copy per field.
template <typename Value> QString textFormOf(const Value &value) {
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QJsonValue::Double:
        return numberTextOf(value.toDouble());
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("None");
}

RecordValue::Kind kindOf(QJsonValue::Type type) {
    switch (type) {
    case QJsonValue::Null:
        return RecordValue::Kind::Null;
    case QJsonValue::Bool:
        return RecordValue::Kind::Boolean;
    case QJsonValue::Double:
        return RecordValue::Kind::Number;
    case QJsonValue::String:
        return RecordValue::Kind::Text;
    case QJsonValue::Array:
    case QJsonValue::Object:
        return RecordValue::Kind::Composite;
    case QJsonValue::Undefined:
        break;
    }
    return RecordValue::Kind::Missing;
}

// The last few distinct values of one field. Records repeat them (the collection time, the
// group's name, a few weeks of logon hours, the operating systems): each is then kept once.
class RecentValues {
public:
    void share(RecordValue &value) {
        for (const RecordValue &recent : m_values) {
            if (recent == value) {
                value = recent;
                return;
            }
        }
        m_values[m_next] = value;
        m_next = (m_next + 1) % m_values.size();
    }

private:
    std::array<RecordValue, 8> m_values;
    std::size_t m_next = 0;
};

template <typename Record> std::vector<Record> readRecords(const QJsonArray &array) {
    constexpr QLatin1StringView setName = RecordForm<Record>::setName;
    constexpr auto &fields = RecordForm<Record>::fields;
    std::array<RecentValues, fields.size()> recent;
    std::vector<Record> records;
    records.reserve(static_cast<std::size_t>(array.size()));
    for (auto element = array.constBegin(); element != array.constEnd(); ++element) {
        if (!(*element).isObject())
            throw Error(
                QStringLiteral("The %1 holds an element that is not a record.").arg(setName));
        const QJsonObject object = (*element).toObject();
        Record &record = records.emplace_back();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto found = object.constFind(fields[i].key);
            if (found == object.constEnd())
                continue;
            const QJsonValueConstRef value = *found;
            RecordValue &read = record.*fields[i].value;
            read = RecordValue::ofKind(kindOf(value.type()), textFormOf(value));
            recent[i].share(read);
        }
    }
    return records;
}

template <typename Record> std::vector<Record> readSet(const QString &text) {
    constexpr QLatin1StringView setName = RecordForm<Record>::setName;
    const QJsonValue value = parseJsonText(text, setName);
    if (!value.isArray())
        throw Error(QStringLiteral("The %1 is not a JSON array of records.").arg(setName));
    return readRecords<Record>(value.toArray());
}

// Texts that repeat within a field (flags written as text, "N/A", "None", dates of accounts
// that never logged on, operating systems, group names) share one value. A field keeps the first
// few distinct texts it meets; a field of distinct texts stops adding after those.
class TextPool {
public:
    RecordValue text(std::string_view utf8, bool ascii, RecordValueArena &arena) {
        if (const auto found = m_texts.find(utf8); found != m_texts.end())
            return found->second;
        const auto size = static_cast<qsizetype>(utf8.size());
        RecordValue text =
            ascii ? arena.make(RecordValue::Kind::Text, QLatin1StringView(utf8.data(), size))
                  : arena.make(RecordValue::Kind::Text, QString::fromUtf8(utf8.data(), size));
        if (m_texts.size() < kMaxTexts)
            m_texts.emplace(std::string(utf8), text);
        return text;
    }

private:
    static constexpr std::size_t kMaxTexts = 64;
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>{}(text);
        }
    };
    std::unordered_map<std::string, RecordValue, Hash, std::equal_to<>> m_texts;
};

// The plain form, read in one pass, from the whole text or from pieces of it as they come. Any
// step that meets something else gives up, and the caller hands the text to Qt's reader: the quick
// path never takes what that reader would refuse, nor reads anything differently from it.
//
// A step that reaches the end of what it has before it is done is tried again from its start once
// the next piece is there; only the unread end of a piece (a record cut in two) is kept.
template <typename Record> class PlainSetReader {
public:
    // Room for `expected` records is made at once: a set of about that many is not copied as it
    // grows, and one that grows beyond it grows by a quarter at a time, not by doubling.
    explicit PlainSetReader(FieldSelection<Record> kept = {}, std::size_t expected = 0)
        : m_kept(kept)
        , m_expected(expected) {
        m_records.reserve(expected);
    }

    // Reads the whole records of the text so far and `piece`; `last` when nothing follows.
    // False once the text is not in the plain form.
    bool feed(QByteArrayView piece, bool last) {
        if (m_failed)
            return false;
        if (m_pending.empty()) {
            const char *stop = readFrom(piece.data(), piece.data() + piece.size(), last);
            if (!m_failed)
                m_pending.assign(stop, piece.data() + piece.size());
        } else {
            m_pending.append(piece.data(), static_cast<std::size_t>(piece.size()));
            // A step cut off is tried again only once what waits has doubled, so that a long
            // step costs its length, not its length times the pieces it spans.
            if (!last && m_pending.size() < m_retryAt)
                return true;
            const char *begin = m_pending.data();
            const char *stop = readFrom(begin, begin + m_pending.size(), last);
            if (!m_failed)
                m_pending.erase(0, static_cast<std::size_t>(stop - begin));
        }
        m_retryAt = 2 * m_pending.size();
        // A record this long is no collector's: the other reader takes it, or refuses it.
        if (m_pending.size() > static_cast<std::size_t>(kLongestJsonValueBytes))
            m_failed = true;
        if (last && (m_stage != Stage::Done || !m_pending.empty()))
            m_failed = true;
        return !m_failed;
    }

    [[nodiscard]] std::vector<Record> records() && { return std::move(m_records); }

private:
    enum class Stage { Open, FirstRecord, NextRecord, AfterRecord, Done };

    // Reads from `begin` as far as whole steps go; returns where the step that needs more began.
    const char *readFrom(const char *begin, const char *end, bool last) {
        m_at = begin;
        m_end = end;
        while (true) {
            // Space between steps is passed over for good, never kept for the next piece.
            skipSpace();
            const char *stepStart = m_at;
            m_starved = false;
            if (step())
                continue;
            if (m_starved && !last)
                return stepStart;
            m_failed = m_stage != Stage::Done || m_at != m_end;
            return m_at;
        }
    }

    // One step of [ record , record ... ]: true when it was taken and another may follow.
    bool step() {
        skipSpace();
        switch (m_stage) {
        case Stage::Open:
            if (!take('['))
                return false;
            m_stage = Stage::FirstRecord;
            return true;
        case Stage::FirstRecord:
            if (take(']'))
                m_stage = Stage::Done;
            else if (m_starved)
                return false;
            else
                m_stage = Stage::NextRecord;
            return true;
        case Stage::NextRecord:
            if (m_expected > 0 && m_records.size() == m_records.capacity())
                m_records.reserve(m_records.size() +
                                  std::max<std::size_t>(m_records.size() / 4, 16));
            if (!readRecord(m_records.emplace_back())) {
                m_records.pop_back();
                return false;
            }
            m_stage = Stage::AfterRecord;
            return true;
        case Stage::AfterRecord:
            if (take(','))
                m_stage = Stage::NextRecord;
            else if (take(']'))
                m_stage = Stage::Done;
            else
                return false;
            return true;
        case Stage::Done:
            // Only space may follow; reaching the end is the step's wait for more.
            if (m_at == m_end)
                m_starved = true;
            return false;
        }
        return false;
    }

    // Whether the text so far ends here; a step that meets the end waits for the next piece.
    bool atEnd() {
        if (m_at != m_end)
            return false;
        m_starved = true;
        return true;
    }

    static constexpr std::size_t kFields = RecordForm<Record>::fields.size();

    void skipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    bool take(char c) {
        if (atEnd() || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    bool takeWord(std::string_view word) {
        if (static_cast<std::size_t>(m_end - m_at) < word.size()) {
            m_starved = true;
            return false;
        }
        if (std::string_view(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    // The field a key names, looked for first where the writing order puts it; kFields for a
    // key the form does not know.
    std::size_t fieldOf(std::string_view key, std::size_t expected) const {
        for (std::size_t n = 0; n < kFields; ++n) {
            const std::size_t i = (expected + n) % kFields;
            const QLatin1StringView name = RecordForm<Record>::fields[i].key;
            if (key.size() == static_cast<std::size_t>(name.size()) &&
                std::memcmp(key.data(), name.data(), key.size()) == 0)
                return i;
        }
        return kFields;
    }

    bool readRecord(Record &record) {
        if (!take('{'))
            return false;
        skipSpace();
        if (take('}'))
            return true;
        std::size_t expected = 0;
        do {
            skipSpace();
            std::string_view key;
            bool ascii = true;
            if (!readString(key, ascii))
                return false;
            skipSpace();
            if (!take(':'))
                return false;
            skipSpace();
            const std::size_t field = fieldOf(key, expected);
            const bool kept = field < kFields && m_kept.keeps(field);
            RecordValue value;
            if (!readValue(value, kept ? field : kFields))
                return false;
            if (field < kFields)
                expected = field + 1;
            if (kept)
                record.*RecordForm<Record>::fields[field].value = std::move(value);
            skipSpace();
        } while (take(','));
        return take('}');
    }

    bool readValue(RecordValue &value, std::size_t field) {
        if (atEnd())
            return false;
        switch (*m_at) {
        case '"': {
            std::string_view text;
            bool ascii = true;
            if (!readString(text, ascii))
                return false;
            if (field < kFields)
                value = m_pools[field].text(text, ascii, m_arena);
            return true;
        }
        case 't':
            value = RecordValue::boolean(true);
            return takeWord("true");
        case 'f':
            value = RecordValue::boolean(false);
            return takeWord("false");
        case 'n':
            value = RecordValue::null();
            return takeWord("null");
        default:
            return readNumber(value);
        }
    }

    // A number as JSON writes it, nothing laxer: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
    bool readNumber(RecordValue &value) {
        const char *start = m_at;
        const auto digits = [this] {
            const char *first = m_at;
            while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
                ++m_at;
            atEnd(); // more digits may follow in the next piece
            return m_at - first;
        };
        take('-');
        if (take('0')) {
            if (m_at != m_end && *m_at >= '0' && *m_at <= '9')
                return false;
        } else if (digits() == 0) {
            return false;
        }
        if (take('.') && digits() == 0)
            return false;
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (!take('+'))
                take('-');
            if (digits() == 0)
                return false;
        }
        const std::string_view written(start, static_cast<std::size_t>(m_at - start));
        if (m_at - start > kLongestJsonValueBytes)
            return false;
        // A whole number of up to fifteen digits is exact as a double and prints as written;
        // only "-0" prints otherwise.
        const bool plainWhole = written.size() <= 15 && written != "-0" &&
                                written.find_first_of(".eE") == std::string_view::npos;
        if (plainWhole) {
            value = m_arena.make(RecordValue::Kind::Number,
                                 QLatin1StringView(start, static_cast<qsizetype>(written.size())));
            return true;
        }
        double number = 0;
        const auto [end, error] = std::from_chars(start, m_at, number);
        if (error != std::errc() || end != m_at)
            return false;
        value = m_arena.make(RecordValue::Kind::Number, numberTextOf(number));
        return true;
    }

    // One code point of valid UTF-8 at m_at (past its lead byte `lead`), no surrogate and no
    // noncharacter.
    bool takeUtf8(unsigned char lead) {
        int more = 0;
        char32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            c = lead & 0x07;
        } else {
            return false;
        }
        for (int i = 0; i < more; ++i) {
            if (atEnd() || (static_cast<unsigned char>(*m_at) & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (static_cast<unsigned char>(*m_at++) & 0x3F);
        }
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        return c >= least[more] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF) &&
               !(c >= 0xFDD0 && c <= 0xFDEF) && (c & 0xFFFE) != 0xFFFE;
    }

    bool readHex(char32_t &unit) {
        if (m_end - m_at < 4) {
            m_starved = true;
            return false;
        }
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_at++;
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<char32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<char32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<char32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    void appendUtf8(char32_t c) {
        if (c < 0x80) {
            m_unescaped += static_cast<char>(c);
        } else if (c < 0x800) {
            m_unescaped += static_cast<char>(0xC0 | (c >> 6));
            m_unescaped += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            m_unescaped += static_cast<char>(0xE0 | (c >> 12));
            m_unescaped += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            m_unescaped += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            m_unescaped += static_cast<char>(0xF0 | (c >> 18));
            m_unescaped += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            m_unescaped += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            m_unescaped += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    bool readEscape() {
        if (atEnd())
            return false;
        switch (*m_at++) {
        case '"':
            m_unescaped += '"';
            return true;
        case '\\':
            m_unescaped += '\\';
            return true;
        case '/':
            m_unescaped += '/';
            return true;
        case 'b':
            m_unescaped += '\b';
            return true;
        case 'f':
            m_unescaped += '\f';
            return true;
        case 'n':
            m_unescaped += '\n';
            return true;
        case 'r':
            m_unescaped += '\r';
            return true;
        case 't':
            m_unescaped += '\t';
            return true;
        case 'u':
            break;
        default:
            return false;
        }
        char32_t unit = 0;
        if (!readHex(unit) || (unit >= 0xDC00 && unit <= 0xDFFF))
            return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // Only a whole pair: a lone half is left to the other reader.
            char32_t low = 0;
            if (!takeWord("\\u") || !readHex(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        if (unit == 0 || (unit >= 0xFDD0 && unit <= 0xFDEF) || (unit & 0xFFFE) == 0xFFFE)
            return false;
        appendUtf8(unit);
        return true;
    }

    // A string's content as UTF-8, escapes resolved; `ascii` tells whether it is all ASCII.
    bool readString(std::string_view &text, bool &ascii) {
        if (!take('"'))
            return false;
        const char *start = m_at;
        bool escaped = false;
        while (true) {
            if (atEnd())
                return false;
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"')
                break;
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (!escaped) {
                    m_unescaped.assign(start, m_at);
                    escaped = true;
                }
                ++m_at;
                if (!readEscape())
                    return false;
                continue;
            }
            const char *from = m_at++;
            if (c >= 0x80) {
                ascii = false;
                if (!takeUtf8(c))
                    return false;
            }
            if (escaped)
                m_unescaped.append(from, m_at);
        }
        // A text longer than any directory value is the other reader's to refuse.
        if (m_at - start > kLongestJsonValueBytes)
            return false;
        text = escaped ? std::string_view(m_unescaped) : std::string_view(start, m_at);
        if (escaped) {
            for (const char c : m_unescaped)
                ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
        ++m_at;
        return true;
    }

    const char *m_at = nullptr;
    const char *m_end = nullptr;
    bool m_starved = false;
    bool m_failed = false;
    Stage m_stage = Stage::Open;
    std::string m_pending;
    std::size_t m_retryAt = 0;
    std::vector<Record> m_records;
    std::string m_unescaped;
    FieldSelection<Record> m_kept;
    std::size_t m_expected;
    RecordValueArena m_arena;
    std::array<TextPool, kFields> m_pools;
};

// The records of the plain form; nothing when the text is in any other form.
template <typename Record> std::optional<std::vector<Record>> readPlainSet(QByteArrayView utf8) {
    PlainSetReader<Record> reader;
    if (!reader.feed(utf8, true))
        return std::nullopt;
    return std::move(reader).records();
}

// The records of the file in the plain form, read piece by piece; nothing when it is in any
// other form, which is then known after the first piece that breaks it.
template <typename Record>
std::optional<std::vector<Record>>
readPlainSetFile(const QString &path, qint64 maxBytes, qsizetype pieceBytes,
                 FieldSelection<Record> kept, std::size_t expected) {
    struct NotPlain {};
    PlainSetReader<Record> reader(kept, expected);
    try {
        readInputFileInPieces(
            path, maxBytes,
            [&reader](QByteArrayView piece) {
                if (!reader.feed(piece, false))
                    throw NotPlain();
            },
            pieceBytes);
    } catch (const NotPlain &) {
        return std::nullopt;
    }
    if (!reader.feed({}, true))
        return std::nullopt;
    return std::move(reader).records();
}

// A text in another form than the plain one goes to Qt's reader, which needs it whole: only
// what that reader would meet of it is kept.
template <typename Record>
std::vector<Record> readCompacted(JsonCompactor &&compactor,
                                  std::vector<Record> (*readText)(const QString &)) {
    return readText(QString::fromUtf8(std::move(compactor).text()));
}

// Leaves the fields out of `kept` missing.
template <typename Record>
std::vector<Record> selectFields(std::vector<Record> records, FieldSelection<Record> kept) {
    if (kept.keepsAll())
        return records;
    constexpr auto &fields = RecordForm<Record>::fields;
    for (Record &record : records) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (!kept.keeps(i))
                record.*fields[i].value = RecordValue();
        }
    }
    return records;
}

template <typename Record>
std::vector<Record> readSetFile(const QString &path, qint64 maxBytes, qsizetype pieceBytes,
                                FieldSelection<Record> kept, std::size_t expected,
                                std::vector<Record> (*readText)(const QString &)) {
    if (auto records = readPlainSetFile<Record>(path, maxBytes, pieceBytes, kept, expected))
        return std::move(*records);
    struct Enough {};
    JsonCompactor compactor(RecordForm<Record>::setName);
    try {
        readInputFileInPieces(
            path, maxBytes,
            [&compactor](QByteArrayView piece) {
                if (!compactor.feed(piece))
                    throw Enough();
            },
            pieceBytes);
    } catch (const Enough &) {
    }
    return selectFields(readCompacted(std::move(compactor), readText), kept);
}

template <typename Record>
std::vector<Record> readSetText(QByteArrayView utf8,
                                std::vector<Record> (*readText)(const QString &)) {
    if (auto records = readPlainSet<Record>(utf8))
        return std::move(*records);
    JsonCompactor compactor(RecordForm<Record>::setName);
    (void)compactor.feed(utf8);
    return readCompacted(std::move(compactor), readText);
}

} // namespace

std::vector<UserRecord> readUsersFile(const QString &path, qint64 maxBytes, qsizetype pieceBytes,
                                      FieldSelection<UserRecord> kept, std::size_t expected) {
    return readSetFile<UserRecord>(path, maxBytes, pieceBytes, kept, expected, &readUsers);
}

std::vector<GroupMemberRecord> readGroupMembersFile(const QString &path, qint64 maxBytes,
                                                    qsizetype pieceBytes,
                                                    FieldSelection<GroupMemberRecord> kept,
                                                    std::size_t expected) {
    return readSetFile<GroupMemberRecord>(path, maxBytes, pieceBytes, kept, expected,
                                          &readGroupMembers);
}

std::vector<ComputerRecord> readComputersFile(const QString &path, qint64 maxBytes,
                                              qsizetype pieceBytes,
                                              FieldSelection<ComputerRecord> kept,
                                              std::size_t expected) {
    return readSetFile<ComputerRecord>(path, maxBytes, pieceBytes, kept, expected, &readComputers);
}

QString textForm(const QJsonValue &value) {
    return textFormOf(value);
}

std::vector<UserRecord> readUsers(QByteArrayView utf8) {
    return readSetText<UserRecord>(utf8, &readUsers);
}

std::vector<GroupMemberRecord> readGroupMembers(QByteArrayView utf8) {
    return readSetText<GroupMemberRecord>(utf8, &readGroupMembers);
}

std::vector<ComputerRecord> readComputers(QByteArrayView utf8) {
    return readSetText<ComputerRecord>(utf8, &readComputers);
}

std::vector<UserRecord> readUsers(const QString &text) {
    const QJsonValue value = parseJsonText(text, RecordForm<UserRecord>::setName);
    if (value.isObject())
        throw Error(QStringLiteral(
            "El JSON debe ser una lista de diccionarios para ordenar por una clave específica."));
    if (!value.isArray())
        throw Error(QStringLiteral("Formato de JSON no soportado."));
    return readRecords<UserRecord>(value.toArray());
}

std::vector<GroupMemberRecord> readGroupMembers(const QString &text) {
    return readSet<GroupMemberRecord>(text);
}

std::vector<ComputerRecord> readComputers(const QString &text) {
    return readSet<ComputerRecord>(text);
}

std::vector<SecurityRecord> readSecurityRecords(const QString &text) {
    return readSet<SecurityRecord>(text);
}

std::vector<SecurityRecord> readSecurityRecords(QByteArrayView utf8) {
    if (auto records = readPlainSet<SecurityRecord>(utf8))
        return std::move(*records);
    return readSecurityRecords(QString::fromUtf8(utf8));
}

std::vector<SecurityRecord> readSecurityRecordsFile(const QString &path, qint64 maxBytes,
                                                    qsizetype pieceBytes) {
    return readSetFile<SecurityRecord>(path, maxBytes, pieceBytes, {}, 0, &readSecurityRecords);
}

RecordSets readRecordSets(const QString &users, const QString &groups, const QString &computers) {
    RecordSets sets;
    sets.users = readUsers(QByteArrayView(users.toUtf8()));
    sets.groups = readGroupMembers(QByteArrayView(groups.toUtf8()));
    sets.computers = readComputers(QByteArrayView(computers.toUtf8()));
    return sets;
}

} // namespace quorvel
