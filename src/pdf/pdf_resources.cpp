// Resource dictionaries that name what their content uses.
#include "pdf/pdf_resources.h"

#include "pdf/pdf_syntax.h"

#include <algorithm>

namespace quorvel {

// Collects the resource numbers a content uses, by kind, and turns them into a PDF resource
// dictionary. use() is cheap and drops only immediate repeats; dictionary() does the sorting and
// the full removal of duplicates on copies. The prefix returned here is joined to the number to
// form the name, so it has to match the names the content's operators use. Shared and late forms
// need different prefixes because both end up under /XObject, where Fm1 and Fd1 must not collide.
const char *pdfResourcePrefix(PdfResource kind) {
    switch (kind) {
    case PdfResource::Font:
        return "F";
    case PdfResource::Image:
        return "I";
    case PdfResource::SharedForm:
        return "Fm";
    case PdfResource::LateForm:
        return "Fd";
    }
    return "";
}

void PdfResourceUse::use(PdfResource kind, int number) {
    // The kind's enum value is the index into m_used, so a new kind needs a larger array and a
    // higher bound in add(). Using 1, 1, 2, 1 stores 1, 2, 1.
    std::vector<int> &used = m_used[static_cast<int>(kind)];
    // A page names the same font or form many times in a row; a repeat further back is dropped
    // when the dictionary is written.
    if (used.empty() || used.back() != number)
        used.push_back(number);
}

void PdfResourceUse::add(const PdfResourceUse &other) {
    for (int kind = 0; kind < 4; ++kind) {
        for (const int number : other.m_used[kind])
            use(static_cast<PdfResource>(kind), number);
    }
}

void PdfResourceUse::clear() {
    for (std::vector<int> &used : m_used)
        used.clear();
}

std::string PdfResourceUse::dictionary(int procSet,
                                       const std::function<int(PdfResource, int)> &object) const {
    std::string out = "<< /ProcSet " + pdfReference(procSet);
    const auto appendKind = [&](PdfResource kind) {
        // A copy, as this method is const and the stored order stays as first used. Stored 2, 1, 2
        // sorts to 1, 2, 2 and is cut to 1, 2; with objects 7 and 8 the font entry reads "/Font <<
        // /F1 7 0 R /F2 8 0 R >>".
        std::vector<int> numbers = m_used[static_cast<int>(kind)];
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        for (const int number : numbers) {
            out += " /";
            out += pdfResourcePrefix(kind);
            out += pdfInteger(number);
            out += ' ';
            out += pdfReference(object(kind, number));
        }
    };
    if (!m_used[static_cast<int>(PdfResource::Font)].empty()) {
        out += " /Font <<";
        appendKind(PdfResource::Font);
        out += " >>";
    }
    // Images and both kinds of form share one /XObject dictionary, written only when at least one
    // of the three was used.
    if (!m_used[static_cast<int>(PdfResource::Image)].empty() ||
        !m_used[static_cast<int>(PdfResource::SharedForm)].empty() ||
        !m_used[static_cast<int>(PdfResource::LateForm)].empty()) {
        out += " /XObject <<";
        appendKind(PdfResource::Image);
        appendKind(PdfResource::SharedForm);
        appendKind(PdfResource::LateForm);
        out += " >>";
    }
    out += " >>";
    return out;
}

} // namespace quorvel
