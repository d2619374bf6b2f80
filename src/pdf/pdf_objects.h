// The PDF file's structure: the header, the numbered objects written as soon as each is complete,
// and at the end the cross-reference table of where each one begins, and the trailer.
#pragma once

#include "pdf/flate_pool.h"
#include "pdf/pdf_output.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class PdfObjects {
public:
    // Writes the header to `output`. Object numbers below `firstFree` are kept for the
    // document's fixed objects (catalog, page tree, ...), written whenever they are known.
    // Compressed streams are made by `flate`, which must outlive this.
    PdfObjects(PdfOutput &output, int firstFree, FlatePool &flate);
    // Waits for the streams still being compressed (after a failure: they are the pool's work).
    ~PdfObjects();
    PdfObjects(const PdfObjects &) = delete;
    PdfObjects &operator=(const PdfObjects &) = delete;

    // A new object number, for an object written later.
    [[nodiscard]] int newObject();

    // Objects land in the file in the order of these calls, whichever thread compresses them.
    void write(int object, std::string_view body);
    // A stream object; `dictionary` holds its entries besides /Length.
    void writeStream(int object, std::string_view dictionary, std::string_view data);
    // A stream object of `data` compressed with Flate, perhaps on another thread while the
    // caller goes on; `dictionary` holds its entries (its /Filter among them) besides /Length.
    void writeDeflatedStream(int object, std::string_view dictionary, std::string data);
    // The same, of the data `make` returns, made on the thread that compresses it.
    void writeDeflatedStream(int object, std::string_view dictionary,
                             std::function<std::string()> make);

    // The cross-reference table and the trailer naming the catalog `root` and the `info`
    // dictionary. Throws Error when an object was numbered but never written, or when a stream
    // could not be compressed.
    void finish(int root, int info);

private:
    // An object waiting for the compression of itself or of a stream before it.
    struct Pending {
        int object;
        std::string dictionary; // of a stream
        std::string body;       // of any other object, or of a stream given whole
        std::unique_ptr<FlatePool::Stream> deflated;
        bool stream;
    };
    void begin(int object);
    void put(int object, std::string_view body);
    void putStream(int object, std::string_view dictionary, std::string_view data);
    // Writes the waiting objects that are ready, in order; waits for the oldest while more wait
    // than the workers can use (so memory stays bounded), or for all with `all`.
    void drain(bool all);

    PdfOutput &m_output;
    FlatePool &m_flate;
    std::vector<std::size_t> m_offsets; // by object number; 0 is the free head
    std::deque<Pending> m_pending;
};

} // namespace quorvel
