// One field of a record: its text form, which is all the report compares and prints, and the kind
// of JSON value it came as, so that a writer gives it back as it was and a sort can refuse what is
// not a text.
//
// A domain of a million accounts holds some thirty million of these, so a value is one word: a
// short text (flags, "None", small numbers, short names) lies in the word itself, a longer one in
// a shared, immutable block elsewhere; a week of logon hours takes 21 bytes there instead of 168
// characters. Blocks come from the heap one by one, or many at a time from a RecordValueArena,
// which is what the readers of large sets use.
#pragma once

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <optional>

namespace quorvel {

class RecordValueArena;

class RecordValue {
public:
    enum class Kind : unsigned char {
        Missing, // the record has no such key: a broken set, and a section that reads it fails
        Null,
        Boolean,
        Number,
        Text,
        Composite, // an array or an object; its text form is its compact JSON
    };

    // A missing value.
    RecordValue() noexcept;
    RecordValue(const RecordValue &other) noexcept;
    RecordValue(RecordValue &&other) noexcept;
    RecordValue &operator=(const RecordValue &other) noexcept;
    RecordValue &operator=(RecordValue &&other) noexcept;
    ~RecordValue();

    [[nodiscard]] static RecordValue null();
    [[nodiscard]] static RecordValue boolean(bool value);
    [[nodiscard]] static RecordValue number(qint64 value);
    [[nodiscard]] static RecordValue text(QStringView value);
    [[nodiscard]] static RecordValue text(QLatin1StringView value);
    [[nodiscard]] static RecordValue text(const char *utf8) {
        return text(QString::fromUtf8(utf8));
    }
    // A text, or null when there is none.
    [[nodiscard]] static RecordValue textOrNull(const std::optional<QString> &value);
    // A value as a reader found it: `form` is its text form, for a number its JSON digits, for a
    // composite value its compact JSON. Missing, null and boolean values take their own forms.
    [[nodiscard]] static RecordValue ofKind(Kind kind, QStringView form);

    // true "True", false "False", null and missing "None", numbers in decimal, texts as they are.
    [[nodiscard]] QString text() const;
    // A text of 168 characters of '0' and '1' (a week of logon hours) as its bits, bit i set
    // where character i is '1', without making the text; nothing for any other value.
    [[nodiscard]] std::optional<std::bitset<168>> hours() const;
    // Whether the text form is `text`, without making it.
    [[nodiscard]] bool textIs(QLatin1StringView text) const;

    // Room for the characters of a text form that is not kept as characters: one in the word,
    // a week of logon hours packed into bits.
    using Unpacked = std::array<char, 168>;
    // The text form as it is kept, Latin-1 or UTF-16, without making a QString: what writers of
    // large sets read. The view may point into `room`, which must outlive its use.
    [[nodiscard]] QAnyStringView storedText(Unpacked &room) const;
    // Whether both have the same text form, whatever their kinds ("None" of a null and of a
    // text); and a hash of the text form that agrees with it. Neither makes the text.
    [[nodiscard]] bool sameText(const RecordValue &other) const;
    [[nodiscard]] std::size_t textHash(std::size_t seed = 0) const;
    [[nodiscard]] Kind kind() const {
        // The kind is in the word, or in bits 2-4 of the block's first four bytes; sections ask
        // for it on every field, so it is found here without a call.
        if (isInline())
            return Kind((m_word >> 1) & 7U);
        std::uint32_t head = 0;
        std::memcpy(&head, reinterpret_cast<const void *>(static_cast<std::uintptr_t>(m_word)),
                    sizeof head);
        return Kind((head >> 2) & 7U);
    }
    [[nodiscard]] bool isMissing() const { return kind() == Kind::Missing; }
    [[nodiscard]] bool isText() const { return kind() == Kind::Text; }
    // Whether both keep their text in one place: in their own words, or in one shared block.
    [[nodiscard]] bool sharesTextWith(const RecordValue &other) const {
        return m_word == other.m_word;
    }

    // The same kind and the same text form.
    friend bool operator==(const RecordValue &a, const RecordValue &b);

    // Where a longer text is kept, and how.
    struct Block;
    enum class Encoding : std::uint32_t;

private:
    friend class RecordValueArena;

    explicit RecordValue(std::uint64_t word) noexcept
        : m_word(word) {}
    [[nodiscard]] bool isInline() const { return (m_word & 1U) != 0; }
    [[nodiscard]] const Block *block() const;
    void retain() const noexcept;
    void release() noexcept;

    // A number, text or composite value: in the word when it fits, else in a block in `arena`
    // (when one is given and the text is not too large for it) or on the heap.
    [[nodiscard]] static RecordValue stored(Kind kind, QLatin1StringView latin1,
                                            RecordValueArena *arena);
    [[nodiscard]] static RecordValue stored(Kind kind, QStringView text, RecordValueArena *arena);
    // A block for a text of `length` characters in `bytes` bytes, its head written.
    [[nodiscard]] static Block *newBlock(Kind kind, Encoding encoding, std::size_t length,
                                         std::size_t bytes, RecordValueArena *arena);

    // A short text: bit 0 set, the kind in bits 1-3, the length in bits 4-6 and up to seven
    // Latin-1 characters in the bytes above. Else the address of a Block.
    std::uint64_t m_word;
};

// Hands out values whose blocks lie side by side in large shared chunks: a block costs a four-byte
// header instead of a heap allocation. The values keep their chunk alive; the arena may go first.
// One thread at a time makes values with an arena; the values themselves go anywhere.
class RecordValueArena {
public:
    RecordValueArena() = default;
    RecordValueArena(const RecordValueArena &) = delete;
    RecordValueArena &operator=(const RecordValueArena &) = delete;
    ~RecordValueArena();

    // The value of `kind` whose text form is `latin1` (every byte one character) or `text`.
    [[nodiscard]] RecordValue make(RecordValue::Kind kind, QLatin1StringView latin1);
    [[nodiscard]] RecordValue make(RecordValue::Kind kind, QStringView text);

    // Many blocks side by side.
    struct Chunk;

private:
    friend class RecordValue;
    [[nodiscard]] void *allocate(std::size_t bytes);

    Chunk *m_chunk = nullptr;
    std::size_t m_used = 0;
};

} // namespace quorvel
