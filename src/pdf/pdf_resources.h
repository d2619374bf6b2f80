// What a content stream draws with: the fonts, images and forms its operators name, gathered as
// they are written, so that each page's (and each form's) resource dictionary names those alone.
// A viewer reads a page's resources whenever it draws the page: a dictionary of everything in the
// document would make each page cost as much as the whole document.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {

// The kinds of resources, each with its name prefix: /Fn fonts, /In images, /Fmn shared
// drawings, /Fdn late texts.
enum class PdfResource : std::uint8_t { Font, Image, SharedForm, LateForm };

[[nodiscard]] const char *pdfResourcePrefix(PdfResource kind);

class PdfResourceUse {
public:
    // Notes that the content names resource `number` of `kind` (1 and up).
    void use(PdfResource kind, int number);
    // Notes every use of `other` too.
    void add(const PdfResourceUse &other);
    // Forgets every use, keeping the room they took.
    void clear();

    // The resource dictionary naming each resource used once, in the order of kinds above and
    // by number; `object` gives the object number of a resource, `procSet` that of the
    // procedure-set array.
    [[nodiscard]] std::string dictionary(int procSet,
                                         const std::function<int(PdfResource, int)> &object) const;

private:
    std::vector<int> m_used[4]; // by kind, in the order first used, repeats allowed
};

} // namespace quorvel
