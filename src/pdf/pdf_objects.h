// The PDF file's structure: the header, the numbered objects written as soon as each is complete,
// and at the end the cross-reference table of where each one begins, and the trailer.
#pragma once

#include "pdf/pdf_output.h"

#include <string_view>
#include <vector>

namespace quorvel {

class PdfObjects {
public:
    // Writes the header to `output`. Object numbers below `firstFree` are kept for the
    // document's fixed objects (catalog, page tree, ...), written whenever they are known.
    PdfObjects(PdfOutput &output, int firstFree);

    // A new object number, for an object written later.
    [[nodiscard]] int newObject();

    void write(int object, std::string_view body);
    // A stream object; `dictionary` holds its entries besides /Length.
    void writeStream(int object, std::string_view dictionary, std::string_view data);

    // The cross-reference table and the trailer naming the catalog `root` and the `info`
    // dictionary. Throws Error when an object was numbered but never written.
    void finish(int root, int info);

private:
    void begin(int object);

    PdfOutput &m_output;
    std::vector<std::size_t> m_offsets; // by object number; 0 is the free head
};

} // namespace quorvel
