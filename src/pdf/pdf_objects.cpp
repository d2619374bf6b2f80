// Numbered objects, streams, and the cross-reference table with the trailer. Streams compressed
// on the pool's workers wait in a queue with every object written after them, so the file's
// order, and so its bytes, are those of the calls.
#include "pdf/pdf_objects.h"

#include "common/error.h"
#include "pdf/pdf_syntax.h"

#include <cstdio>

namespace quorvel {

namespace {
// A stream this large waits for the ones before it rather than being copied into the queue.
constexpr std::size_t kLargestQueuedCopy = 1 << 20;
} // namespace

PdfObjects::PdfObjects(PdfOutput &output, int firstFree, FlatePool &flate)
    : m_output(output)
    , m_flate(flate) {
    m_offsets.assign(static_cast<std::size_t>(firstFree), 0);
    // The second line's bytes above 127 tell transfer programs the file is binary.
    m_output.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

PdfObjects::~PdfObjects() {
    for (Pending &pending : m_pending) {
        if (pending.deflated)
            m_flate.wait(*pending.deflated);
    }
}

int PdfObjects::newObject() {
    m_offsets.push_back(0);
    return static_cast<int>(m_offsets.size()) - 1;
}

void PdfObjects::begin(int object) {
    // Taken before anything is appended, since the table must point at the object's number. at()
    // throws for a number that was not handed out.
    m_offsets.at(static_cast<std::size_t>(object)) = m_output.position();
    m_output.append(pdfInteger(object));
    m_output.append(" 0 obj\n");
}

void PdfObjects::write(int object, std::string_view body) {
    if (m_pending.empty()) {
        put(object, body);
        return;
    }
    m_pending.push_back({object, {}, std::string(body), {}, false});
    drain(false);
}

void PdfObjects::writeStream(int object, std::string_view dictionary, std::string_view data) {
    if (!m_pending.empty() && data.size() > kLargestQueuedCopy)
        drain(true);
    if (m_pending.empty()) {
        putStream(object, dictionary, data);
        return;
    }
    m_pending.push_back({object, std::string(dictionary), std::string(data), {}, true});
    drain(false);
}

void PdfObjects::writeDeflatedStream(int object, std::string_view dictionary, std::string data) {
    m_pending.push_back(
        {object, std::string(dictionary), {}, m_flate.deflate(std::move(data)), true});
    drain(false);
}

void PdfObjects::writeDeflatedStream(int object, std::string_view dictionary,
                                     std::function<std::string()> make) {
    m_pending.push_back(
        {object, std::string(dictionary), {}, m_flate.deflate(std::move(make)), true});
    drain(false);
}

void PdfObjects::drain(bool all) {
    // With no workers every stream is compressed as it comes, and nothing ever waits here.
    const std::size_t waiting = 4 * m_flate.workers() + 2;
    while (!m_pending.empty()) {
        Pending &front = m_pending.front();
        if (front.deflated) {
            if (!all && m_pending.size() <= waiting && !FlatePool::done(*front.deflated))
                return;
            front.body = m_flate.take(*front.deflated); // rethrows the compressor's Error
            front.deflated.reset();
        }
        if (front.stream)
            putStream(front.object, front.dictionary, front.body);
        else
            put(front.object, front.body);
        m_pending.pop_front();
    }
}

void PdfObjects::put(int object, std::string_view body) {
    begin(object);
    m_output.append(body);
    m_output.append("\nendobj\n");
}

void PdfObjects::putStream(int object, std::string_view dictionary, std::string_view data) {
    begin(object);
    m_output.append("<< ");
    m_output.append(dictionary);
    m_output.append(" /Length ");
    m_output.append(pdfInteger(static_cast<long long>(data.size())));
    m_output.append(" >>\nstream\n");
    m_output.append(data);
    m_output.append("\nendstream\nendobj\n");
}

void PdfObjects::finish(int root, int info) {
    drain(true);
    // An object numbered but never written would leave a reader a table pointing at the header.
    for (std::size_t i = 1; i < m_offsets.size(); ++i) {
        if (m_offsets[i] == 0)
            throw Error(QStringLiteral("The report's PDF is incomplete: its object %1 was never "
                                       "written.")
                            .arg(i));
    }
    const std::size_t xref = m_output.position();
    const std::string size = pdfInteger(static_cast<long long>(m_offsets.size()));
    m_output.append("xref\n0 " + size + "\n0000000000 65535 f \n");
    for (std::size_t i = 1; i < m_offsets.size(); ++i) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(m_offsets[i]));
        m_output.append(std::string_view(entry, 20));
    }
    m_output.append("trailer\n<< /Size " + size + " /Root " + pdfReference(root) + " /Info " +
                    pdfReference(info) + " >>\nstartxref\n" +
                    pdfInteger(static_cast<long long>(xref)) + "\n%%EOF\n");
}

} // namespace quorvel
