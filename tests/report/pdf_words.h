// The words of a real PDF as poppler reads them (pdftotext -bbox), page by page and gathered
// into lines, so that a test can ask where a figure ends or what a page's heading says.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quorvel::test {

struct PdfWord {
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

// Words whose bottoms lie within a point of each other, left to right.
struct PdfLine {
    std::vector<PdfWord> words;
    [[nodiscard]] QString text() const {
        QStringList texts;
        for (const PdfWord &word : words)
            texts << word.text;
        return texts.join(u' ');
    }
};

struct PdfPage {
    std::vector<PdfLine> lines; // top to bottom

    [[nodiscard]] QString text() const {
        QStringList texts;
        for (const PdfLine &line : lines)
            texts << line.text();
        return texts.join(u'\n');
    }
    // The first line that holds `part`; null when none does.
    [[nodiscard]] const PdfLine *lineWith(const QString &part) const {
        for (const PdfLine &line : lines) {
            if (line.text().contains(part))
                return &line;
        }
        return nullptr;
    }
    [[nodiscard]] int indexOf(const QString &part) const {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].text().contains(part))
                return static_cast<int>(i);
        }
        return -1;
    }
};

inline QString unescapeHtml(const QString &text) {
    QString plain = text;
    plain.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&apos;"), QStringLiteral("'"))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return plain;
}

// Every page of `pdf`; empty when poppler cannot read it.
inline std::vector<PdfPage> pdfPages(const QString &pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression token(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfPage> pages;
    std::vector<std::vector<PdfWord>> words;
    for (auto it = token.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(0) == u"<page ") {
            words.emplace_back();
            continue;
        }
        if (words.empty())
            continue;
        words.back().push_back({unescapeHtml(match.captured(5)), match.captured(1).toDouble(),
                                match.captured(2).toDouble(), match.captured(3).toDouble(),
                                match.captured(4).toDouble()});
    }
    for (std::vector<PdfWord> &pageWords : words) {
        std::stable_sort(pageWords.begin(), pageWords.end(),
                         [](const PdfWord &a, const PdfWord &b) { return a.yMax < b.yMax; });
        PdfPage page;
        for (const PdfWord &word : pageWords) {
            if (page.lines.empty() ||
                std::abs(page.lines.back().words.front().yMax - word.yMax) > 1.0)
                page.lines.emplace_back();
            page.lines.back().words.push_back(word);
        }
        for (PdfLine &line : page.lines)
            std::stable_sort(line.words.begin(), line.words.end(),
                             [](const PdfWord &a, const PdfWord &b) { return a.xMin < b.xMin; });
        pages.push_back(std::move(page));
    }
    return pages;
}

} // namespace quorvel::test
