// The values of record fields and their text forms, kept in one word each.
#include "directory/record_value.h"

#include <QChar>
#include <QHashFunctions>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

namespace quorvel {

namespace {

using Kind = RecordValue::Kind;

} // namespace

// How a block holds its text.
enum class RecordValue::Encoding : std::uint32_t {
    Latin1, // a byte per character
    Utf16,  // two bytes per code unit
    Hours,  // 168 characters of '0' and '1' as 21 bytes, a bit per hour
};

namespace {

using Encoding = RecordValue::Encoding;

// Seven days of 24 hours; packed eight to a byte they take 168 / 8 = 21 bytes.
constexpr std::size_t kHoursLength = 168;
constexpr std::size_t kHoursBytes = kHoursLength / 8;
// The lowest byte of the word goes to the tag bit, the kind and a three-bit length, which leaves
// seven bytes for characters.
constexpr unsigned kInlineCapacity = 7;

// An arena's chunks are aligned to their size, so a block finds its chunk from its own address.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
// Larger texts, rare in a domain, go to the heap rather than leave chunks half empty.
constexpr std::size_t kMaxArenaBytes = kChunkBytes / 16;
// The length field of a block head; longer texts are on the heap, which keeps a full length.
constexpr std::uint32_t kMaxHeadLength = (std::uint32_t{1} << 26) - 1;

// Example: Kind::Null with "None" gives 1 | 1 << 1 | 4 << 4 = 0x43 in the low byte and the four
// letters above it, 0x656E6F4E43 in all. Bytes past the text stay zero, so equal kind and text
// make equal words, which operator== relies on. The caller keeps `length` at seven or less: the
// length field has three bits and an eighth character would be shifted out of the word.
std::uint64_t inlineWord(Kind kind, const char *latin1, std::size_t length) {
    std::uint64_t word = 1U | (std::uint64_t(kind) << 1) | (std::uint64_t(length) << 4);
    for (std::size_t i = 0; i < length; ++i)
        word |= std::uint64_t(static_cast<unsigned char>(latin1[i])) << (8 * (i + 1));
    return word;
}

// Looks at the characters alone, not at the kind: a number of 168 digits, all 0 or 1, is packed in
// the same way and keeps its kind in the block head.
bool isHours(const auto *chars, std::size_t length) {
    return length == kHoursLength &&
           std::all_of(chars, chars + length, [](auto c) { return c == '0' || c == '1'; });
}

// Character i becomes bit i % 8 of byte i / 8, lowest bit first: character 34 is bit 2 of byte 4.
// The bytes must be cleared first because the loop only sets bits and a new block's memory is
// uninitialised.
void packHours(const auto *chars, unsigned char *bits) {
    std::memset(bits, 0, kHoursBytes);
    for (std::size_t i = 0; i < kHoursLength; ++i) {
        if (chars[i] == '1')
            bits[i / 8] = static_cast<unsigned char>(bits[i / 8] | (1U << (i % 8)));
    }
}

// True for an empty text. Surrogates lie above 0xFF, so a text with a character outside the basic
// plane is kept as UTF-16.
bool fitsLatin1(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

// What a value made from a text will hold: its encoding and the bytes of its block.
struct Shape {
    Encoding encoding;
    std::size_t length;
    std::size_t bytes;
};

Shape latin1Shape(QLatin1StringView text) {
    const auto length = static_cast<std::size_t>(text.size());
    if (isHours(text.data(), length))
        return {Encoding::Hours, length, kHoursBytes};
    return {Encoding::Latin1, length, length};
}

// Used by stored() only after fitsLatin1() has said no, so a UTF-16 block holds at least one unit
// above 0xFF.
Shape utf16Shape(QStringView text) {
    const auto length = static_cast<std::size_t>(text.size());
    return {Encoding::Utf16, length, length * 2};
}

} // namespace

// Four bytes ahead of the text: its encoding, its kind, whether it lies in an arena, and its
// length when that fits. A heap block is preceded by its reference count and its full length.
struct RecordValue::Block {
    // Bits 0-1 hold the encoding, 2-4 the kind, bit 5 the arena flag and 6-31 the length.
    // RecordValue::kind() in the header reads bits 2-4 by itself, so a change of this layout has
    // to be made there as well. Example: a ten-character Latin-1 text in an arena has 4 << 2 | 32
    // | 10 << 6 = 688.
    std::uint32_t head;

    [[nodiscard]] Encoding encoding() const { return Encoding(head & 3U); }
    [[nodiscard]] Kind kind() const { return Kind((head >> 2) & 7U); }
    [[nodiscard]] bool inArena() const { return (head & 32U) != 0; }
    // In characters, not bytes. For a heap block, index -1 is the word just ahead of the head,
    // which is HeapPrefix::length.
    [[nodiscard]] std::size_t length() const {
        return inArena() ? head >> 6 : reinterpret_cast<const std::uint32_t *>(this)[-1];
    }
    [[nodiscard]] const unsigned char *data() const {
        return reinterpret_cast<const unsigned char *>(this + 1);
    }
    [[nodiscard]] unsigned char *data() { return reinterpret_cast<unsigned char *>(this + 1); }
    // The size of the stored form, without the head: packed hours give 21 here although length()
    // is 168.
    [[nodiscard]] std::size_t bytes() const {
        switch (encoding()) {
        case Encoding::Latin1:
            return length();
        case Encoding::Utf16:
            return length() * 2;
        case Encoding::Hours:
            break;
        }
        return kHoursBytes;
    }

    static std::uint32_t headOf(Encoding encoding, Kind kind, bool inArena, std::size_t length) {
        return std::uint32_t(encoding) | (std::uint32_t(kind) << 2) | (inArena ? 32U : 0U) |
               (inArena ? std::uint32_t(length) << 6 : 0U);
    }
};

namespace {

// Lies directly ahead of a heap block. `length` must stay the last member, since Block::length()
// finds it by stepping back one word from the head.
struct HeapPrefix {
    std::atomic<std::uint32_t> refs;
    std::uint32_t length;
};
// With padding after `length`, the word ahead of the head would no longer be the length.
static_assert(sizeof(HeapPrefix) == 8);

} // namespace

// Sits at the start of its aligned memory, with the blocks behind it. `refs` counts one for the
// arena that is filling the chunk and one for each value pointing into it; blocks have no count of
// their own, so their memory is freed only with the whole chunk.
struct RecordValueArena::Chunk {
    std::atomic<std::uint64_t> refs;

    // Clears the low 20 bits of the address. Valid only for a block whose arena flag is set; a
    // heap block would lead to unrelated memory.
    static Chunk *of(const void *block) {
        return reinterpret_cast<Chunk *>(reinterpret_cast<std::uintptr_t>(block) &
                                         ~std::uintptr_t(kChunkBytes - 1));
    }
    // The count starts at one, which is the arena's own hold.
    static Chunk *make() {
        void *memory = ::operator new (kChunkBytes, std::align_val_t{kChunkBytes});
        return new (memory) Chunk{{1}};
    }
    // The release half of the ordering publishes this thread's last use, and the acquire half lets
    // the thread that reaches zero see the others' before it frees the memory. The delete has to
    // name the same alignment as the new in make().
    void release() {
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            this->~Chunk();
            ::operator delete (this, std::align_val_t{kChunkBytes});
        }
    }
};

namespace {

// Fills a block's text from a Latin-1 text of the given shape: packed hours or the bytes.
void fillLatin1(unsigned char *data, const Shape &shape, const char *latin1) {
    if (shape.encoding == Encoding::Hours)
        packHours(latin1, data);
    else
        std::memcpy(data, latin1, shape.bytes);
}

} // namespace

RecordValue::RecordValue() noexcept
    : m_word(inlineWord(Kind::Missing, "None", 4)) {}

RecordValue::RecordValue(const RecordValue &other) noexcept
    : m_word(other.m_word) {
    retain();
}

RecordValue::RecordValue(RecordValue &&other) noexcept
    : m_word(other.m_word) {
    // The reference moves with the word. If `other` kept the address, its destructor would give
    // back a reference it no longer owns.
    other.m_word = RecordValue().m_word;
}

RecordValue &RecordValue::operator=(const RecordValue &other) noexcept {
    if (this != &other) {
        other.retain();
        release();
        m_word = other.m_word;
    }
    return *this;
}

RecordValue &RecordValue::operator=(RecordValue &&other) noexcept {
    // Without this test a move onto itself would release the block and then leave the value
    // missing.
    if (this != &other) {
        release();
        m_word = other.m_word;
        other.m_word = RecordValue().m_word;
    }
    return *this;
}

RecordValue::~RecordValue() {
    release();
}

const RecordValue::Block *RecordValue::block() const {
    return reinterpret_cast<const Block *>(static_cast<std::uintptr_t>(m_word));
}

// Relaxed order is enough: this value already holds a reference, so the count cannot reach zero
// meanwhile.
void RecordValue::retain() const noexcept {
    if (isInline())
        return;
    const Block *own = block();
    if (own->inArena())
        RecordValueArena::Chunk::of(own)->refs.fetch_add(1, std::memory_order_relaxed);
    else
        reinterpret_cast<HeapPrefix *>(const_cast<Block *>(own))[-1].refs.fetch_add(
            1, std::memory_order_relaxed);
}

// Leaves m_word as it was, so the caller must overwrite the word or be ending the value's life.
void RecordValue::release() noexcept {
    if (isInline())
        return;
    const Block *own = block();
    if (own->inArena()) {
        RecordValueArena::Chunk::of(own)->release();
        return;
    }
    auto *prefix = reinterpret_cast<HeapPrefix *>(const_cast<Block *>(own)) - 1;
    if (prefix->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        prefix->~HeapPrefix();
        ::operator delete(prefix);
    }
}

// Takes the arena for texts of up to 65,536 bytes whose length fits the head, else the heap. The
// text bytes are left for the caller to fill. The block comes with one reference already counted,
// which passes to the RecordValue built from its address; that constructor does not retain.
RecordValue::Block *RecordValue::newBlock(Kind kind, Encoding encoding, std::size_t length,
                                          std::size_t bytes, RecordValueArena *arena) {
    if (arena != nullptr && bytes <= kMaxArenaBytes && length <= kMaxHeadLength) {
        auto *block = static_cast<Block *>(arena->allocate(sizeof(std::uint32_t) + bytes));
        block->head = Block::headOf(encoding, kind, true, length);
        return block;
    }
    void *memory = ::operator new(sizeof(HeapPrefix) + sizeof(std::uint32_t) + bytes);
    auto *prefix = new (memory) HeapPrefix{{1}, static_cast<std::uint32_t>(length)};
    auto *block = reinterpret_cast<Block *>(prefix + 1);
    block->head = Block::headOf(encoding, kind, false, length);
    return block;
}

// Up to seven characters stay in the word, whatever the arena: "Stewart" needs no block,
// "Sullivan" does.
RecordValue RecordValue::stored(Kind kind, QLatin1StringView latin1, RecordValueArena *arena) {
    const auto length = static_cast<std::size_t>(latin1.size());
    if (length <= kInlineCapacity)
        return RecordValue(inlineWord(kind, latin1.data(), length));
    const Shape shape = latin1Shape(latin1);
    Block *block = newBlock(kind, shape.encoding, shape.length, shape.bytes, arena);
    fillLatin1(block->data(), shape, latin1.data());
    return RecordValue(reinterpret_cast<std::uintptr_t>(block));
}

// Narrowing first gives a text the same form as the Latin-1 overload would, and operator== depends
// on that. A text that does not fit Latin-1 gets a block even when it is one character long.
RecordValue RecordValue::stored(Kind kind, QStringView text, RecordValueArena *arena) {
    if (fitsLatin1(text)) {
        const QByteArray latin1 = text.toLatin1();
        return stored(kind, QLatin1StringView(latin1), arena);
    }
    const Shape shape = utf16Shape(text);
    Block *block = newBlock(kind, shape.encoding, shape.length, shape.bytes, arena);
    std::memcpy(block->data(), text.utf16(), shape.bytes);
    return RecordValue(reinterpret_cast<std::uintptr_t>(block));
}

// Prints like a missing value but has another kind, so the two do not compare equal.
RecordValue RecordValue::null() {
    return RecordValue(inlineWord(Kind::Null, "None", 4));
}

RecordValue RecordValue::boolean(bool value) {
    return value ? RecordValue(inlineWord(Kind::Boolean, "True", 4))
                 : RecordValue(inlineWord(Kind::Boolean, "False", 5));
}

RecordValue RecordValue::number(qint64 value) {
    return ofKind(Kind::Number, QString::number(value));
}

RecordValue RecordValue::text(QStringView value) {
    return ofKind(Kind::Text, value);
}

RecordValue RecordValue::text(QLatin1StringView value) {
    return ofKind(Kind::Text, QString(value));
}

RecordValue RecordValue::textOrNull(const std::optional<QString> &value) {
    return value ? text(*value) : null();
}

// `form` is ignored for missing and null, and for a boolean anything but exactly "True" reads as
// false. The other kinds get no arena here, so a longer text goes to the heap.
RecordValue RecordValue::ofKind(Kind kind, QStringView form) {
    switch (kind) {
    case Kind::Missing:
        return {};
    case Kind::Null:
        return null();
    case Kind::Boolean:
        return boolean(form == u"True");
    case Kind::Number:
    case Kind::Text:
    case Kind::Composite:
        break;
    }
    return stored(kind, form, nullptr);
}

QString RecordValue::text() const {
    if (isInline()) {
        const auto length = static_cast<qsizetype>((m_word >> 4) & 7U);
        QString text(length, Qt::Uninitialized);
        for (qsizetype i = 0; i < length; ++i)
            text[i] = QChar(static_cast<char16_t>((m_word >> (8 * (i + 1))) & 0xFFU));
        return text;
    }
    const Block *own = block();
    const auto length = static_cast<qsizetype>(own->length());
    switch (own->encoding()) {
    case Encoding::Latin1:
        return QString::fromLatin1(reinterpret_cast<const char *>(own->data()), length);
    case Encoding::Utf16:
        return QString(reinterpret_cast<const QChar *>(own->data()), length);
    case Encoding::Hours:
        break;
    }
    // Undoes packHours(): starts from all zeros and sets a character for each set bit.
    QString hours(static_cast<qsizetype>(kHoursLength), u'0');
    for (std::size_t i = 0; i < kHoursLength; ++i) {
        if ((own->data()[i / 8] >> (i % 8)) & 1U)
            hours[static_cast<qsizetype>(i)] = u'1';
    }
    return hours;
}

QAnyStringView RecordValue::storedText(Unpacked &room) const {
    if (isInline()) {
        const auto length = static_cast<qsizetype>((m_word >> 4) & 7U);
        for (qsizetype i = 0; i < length; ++i)
            room[static_cast<std::size_t>(i)] =
                static_cast<char>((m_word >> (8 * (i + 1))) & 0xFFU);
        return QLatin1StringView(room.data(), length);
    }
    const Block *own = block();
    const auto length = static_cast<qsizetype>(own->length());
    switch (own->encoding()) {
    case Encoding::Latin1:
        return QLatin1StringView(reinterpret_cast<const char *>(own->data()), length);
    case Encoding::Utf16:
        return QStringView(reinterpret_cast<const char16_t *>(own->data()), length);
    case Encoding::Hours:
        break;
    }
    static_assert(std::tuple_size_v<Unpacked> == kHoursLength);
    for (std::size_t i = 0; i < kHoursLength; ++i)
        room[i] = ((own->data()[i / 8] >> (i % 8)) & 1U) != 0 ? '1' : '0';
    return QLatin1StringView(room.data(), static_cast<qsizetype>(kHoursLength));
}

namespace {

// The bits of a word that tell its kind; the rest is its text form.
constexpr std::uint64_t kInlineKindBits = 7U << 1;

} // namespace

bool RecordValue::sameText(const RecordValue &other) const {
    if (isInline() || other.isInline())
        return (m_word & ~kInlineKindBits) == (other.m_word & ~kInlineKindBits);
    const Block *x = block();
    const Block *y = other.block();
    return x == y || (x->encoding() == y->encoding() && x->length() == y->length() &&
                      std::memcmp(x->data(), y->data(), x->bytes()) == 0);
}

std::size_t RecordValue::textHash(std::size_t seed) const {
    if (isInline())
        return qHash(static_cast<quint64>(m_word & ~kInlineKindBits), seed);
    const Block *own = block();
    return qHashBits(own->data(), own->bytes(), seed ^ static_cast<std::size_t>(own->encoding()));
}

std::optional<std::bitset<168>> RecordValue::hours() const {
    if (isInline())
        return std::nullopt;
    const Block *own = block();
    if (own->encoding() != Encoding::Hours)
        return std::nullopt;
    // Eight bytes at a time, lowest hour in the lowest bit, as they were packed.
    std::bitset<kHoursLength> bits;
    for (std::size_t word = (kHoursBytes + 7) / 8; word-- > 0;) {
        std::uint64_t value = 0;
        for (std::size_t i = 8 * word; i < std::min(8 * word + 8, kHoursBytes); ++i)
            value |= std::uint64_t(own->data()[i]) << (8 * (i - 8 * word));
        bits <<= 64;
        bits |= std::bitset<kHoursLength>(value);
    }
    return bits;
}

bool RecordValue::textIs(QLatin1StringView text) const {
    const auto wanted = static_cast<std::size_t>(text.size());
    if (isInline()) {
        // Builds the word under this value's own kind, so only the text decides. The length test
        // must come first: it keeps inlineWord() from being given more than seven characters.
        return wanted == ((m_word >> 4) & 7U) && m_word == inlineWord(kind(), text.data(), wanted);
    }
    const Block *own = block();
    if (own->length() != wanted)
        return false;
    switch (own->encoding()) {
    case Encoding::Latin1:
        return std::memcmp(own->data(), text.data(), wanted) == 0;
    case Encoding::Utf16: {
        // Ends in false at the latest at the unit above 0xFF that such a block contains.
        const auto *units = reinterpret_cast<const char16_t *>(own->data());
        for (std::size_t i = 0; i < wanted; ++i) {
            if (units[i] != static_cast<unsigned char>(text.data()[i]))
                return false;
        }
        return true;
    }
    case Encoding::Hours:
        break;
    }
    return this->text() == text;
}

bool operator==(const RecordValue &a, const RecordValue &b) {
    // Either the same short text and kind, or one shared block.
    if (a.m_word == b.m_word)
        return true;
    // Each text has one form (in the word while it fits, else one encoding), so a value in the
    // word never equals one in a block.
    if (a.isInline() || b.isInline())
        return false;
    const RecordValue::Block *x = a.block();
    const RecordValue::Block *y = b.block();
    // The arena flag is left out, so a heap block and an arena block can be equal. Lengths are
    // compared before the bytes, which keeps memcmp inside both blocks.
    return x->encoding() == y->encoding() && x->kind() == y->kind() && x->length() == y->length() &&
           std::memcmp(x->data(), y->data(), x->bytes()) == 0;
}

// Gives up only the arena's own hold; the last value in the chunk frees it later.
RecordValueArena::~RecordValueArena() {
    if (m_chunk != nullptr)
        m_chunk->release();
}

void *RecordValueArena::allocate(std::size_t bytes) {
    // Blocks start on four-byte boundaries, so that a value's lowest bit is free to tell a word
    // that holds its text itself.
    bytes = (bytes + 3) & ~std::size_t{3};
    if (m_chunk == nullptr || m_used + bytes > kChunkBytes) {
        if (m_chunk != nullptr)
            m_chunk->release();
        m_chunk = Chunk::make();
        // The first block begins behind the chunk's count.
        m_used = sizeof(Chunk);
    }
    void *at = reinterpret_cast<unsigned char *>(m_chunk) + m_used;
    m_used += bytes;
    // The reference of the value about to be made, given back by RecordValue::release().
    m_chunk->refs.fetch_add(1, std::memory_order_relaxed);
    return at;
}

namespace {

// Missing, null and boolean values have forms of their own and no block.
bool hasOwnForm(Kind kind) {
    return kind == Kind::Missing || kind == Kind::Null || kind == Kind::Boolean;
}

} // namespace

// Kinds with a form of their own go through ofKind(), so a JSON null passed in as "null" still
// reads "None"; stored() would keep the letters as given.
RecordValue RecordValueArena::make(RecordValue::Kind kind, QLatin1StringView latin1) {
    return hasOwnForm(kind) ? RecordValue::ofKind(kind, QString(latin1))
                            : RecordValue::stored(kind, latin1, this);
}

RecordValue RecordValueArena::make(RecordValue::Kind kind, QStringView text) {
    return hasOwnForm(kind) ? RecordValue::ofKind(kind, text)
                            : RecordValue::stored(kind, text, this);
}

} // namespace quorvel
