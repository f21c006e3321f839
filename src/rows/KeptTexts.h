#pragma once

#include "platform/MemoryPolicy.h"
#include "rows/RowText.h"

#include <QStringView>

#include <string_view>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace strandel {

// Texts put into the form a ReportList keeps them, each with the hash its duplicate test uses,
// on any thread: a reading worker makes them, so that the window's thread only records rows.
// Short texts share chunks of 2 MiB (a batch's first chunk holds 64 KiB); a long text has a
// buffer of its own. A list shares a filled chunk or an own buffer instead of copying its bytes
// (see sharedBytes); a chunk no list took goes back to a pool for the next batch when the batch
// ends.
class KeptTexts {
public:
    KeptTexts() = default;
    ~KeptTexts();
    KeptTexts(KeptTexts&& other) noexcept;
    KeptTexts& operator=(KeptTexts&& other) noexcept;
    KeptTexts(const KeptTexts&) = delete;
    KeptTexts& operator=(const KeptTexts&) = delete;

    void add(QStringView text);
    // Keeps UTF-8 text (a lone surrogate in its three-byte generalized form is kept in the
    // UTF-16 form). The duplicate test's hash is made now when withHash, else when first asked for.
    void addUtf8(std::string_view text, bool withHash);
    // Keeps a row of several UTF-8 columns as one text of form Columns (see TextForm), each
    // column in the form addUtf8 gives it.
    void addColumns(std::span<const std::string_view> columns, bool withHash);
    qsizetype count() const { return qsizetype(entries_.size()); }
    // Makes room for count more texts at once, where their number is known ahead.
    void reserveMore(qsizetype count)
    {
        takeRoomIfNone();
        makeRoomFor(entries_, size_t(count));
    }
    // Valid while the batch lives.
    RowText text(qsizetype k) const;
    std::uint32_t hash(qsizetype k) const
    {
        Entry& entry = entries_[size_t(k)];
        if (!entry.hashed) {
            entry.hash = hashOf(entry);
            entry.hashed = true;
        }
        return entry.hash;
    }
    // Drops the first units UTF-16 code units of text k in place, where they end on a whole
    // character of an ASCII or UTF-8 text; false, the text unchanged, elsewhere (a text kept in
    // the UTF-16 form, a cut within a character outside the BMP, fewer units than that).
    bool dropLeadingUnits(qsizetype k, qsizetype units);
    // True when text k's hash is made already.
    bool hashed(qsizetype k) const { return entries_[size_t(k)].hashed; }
    // The memory the texts hold.
    size_t heldBytes() const;
    // Where text k lies, for a list that keeps it without a copy: its own buffer, or its chunk
    // once the chunk is (nearly) full. Nothing for a text in the chunk still being filled, whose
    // room a list should not hold on to: copying those few texts costs less.
    struct SharedBytes {
        std::shared_ptr<char[]> buffer;
        std::uint32_t offset = 0;
    };
    SharedBytes sharedBytes(qsizetype k) const;

    // The size from which a text gets a buffer of its own.
    static constexpr size_t kOwnBufferBytes = 64u << 10;

private:
    static constexpr std::uint32_t kNone = 0xffffffffu;
    struct Entry {
        const char* data = nullptr;
        size_t size = 0;
        std::uint32_t hash = 0;
        std::uint32_t ownBuffer = kNone;
        std::uint32_t chunk = kNone;
        TextForm form = TextForm::Ascii;
        bool hashed = false;
    };
    static std::uint32_t hashOf(const Entry& entry);
    // Room for size more bytes in the chunk being filled.
    char* chunkRoom(size_t size);
    void keep(Entry entry, bool withHash);
    // Keeps bytes already in their form: in the chunk being filled, or in a buffer of their own.
    void keepBytes(std::string_view bytes, TextForm form, bool withHash);

    // Takes the entry array of an ended batch, with its room, before the first entry.
    void takeRoomIfNone();
    void release();
    class EntryPool;

    // In large pages once a batch holds tens of thousands of lines.
    using Entries = std::vector<Entry, LargePageAllocator<Entry>>;
    mutable Entries entries_;
    std::vector<std::shared_ptr<char[]>> chunks_;
    size_t chunkRoom_ = 0;
    size_t chunkBytes_ = 0; // of the chunk being filled
    bool firstChunkSmall_ = false;
    std::vector<std::shared_ptr<char[]>> ownBuffers_;
    // The row of columns being put together.
    std::string columns_;
};

} // namespace strandel
