// A report of a few thousand accounts from our PDF writer, read back with qpdf: each page, and
// each form it shows, names in its resources exactly the fonts, images and forms its content
// draws, so that a viewer's cost of a page does not grow with the number of pages. Written on
// one thread and on several, it is the same file.
#include "mock/odd_files.h"
#include "mock/test_files.h"
#include "mock/test_paths.h"
#include "pdf/pdf_file_backend.h"
#include "report_fixture.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr int kAccounts = 3000;

// `kAccounts` accounts, each enabled one with logon hours of its own (so the grid pages differ
// from each other), every account in "Domain Users", a few admins, as many computers; written
// on `threads` threads.
void writeLargeReport(const QString &path, int threads) {
    QJsonArray users;
    QJsonArray groups;
    QJsonArray computers;
    for (int i = 0; i < kAccounts; ++i) {
        const QString account = QStringLiteral("user%1").arg(i, 5, 10, QLatin1Char('0'));
        QString hours(168, u'0');
        for (int h = i % 13; h < 168; h += 3 + i % 7)
            hours[h] = u'1';
        users.append(
            userRecord(account, {{"Enabled", i % 5 != 0},
                                 {"DomainAdmin", i % 500 == 0},
                                 {"LogonHours", i % 11 == 0 ? QStringLiteral("N/A") : hours}}));
        groups.append(QJsonObject{{"Group", "Domain Users"},
                                  {"AccountName", account},
                                  {"GivenName", "Given"},
                                  {"Surname", "Surname"},
                                  {"Account", QJsonValue()}});
        if (i % 500 == 0)
            groups.append(QJsonObject{{"Group", "Domain Admins"},
                                      {"AccountName", account},
                                      {"GivenName", "Given"},
                                      {"Surname", "Surname"},
                                      {"Account", QJsonValue()}});
        computers.append(computerRecord(
            QStringLiteral("WKS-%1").arg(i, 5, 10, QLatin1Char('0')),
            {{"CompEnabled", i % 6 != 0},
             {"Lastlogon", i % 9 == 0 ? "1600-12-31 19:00:00" : "2024-07-01 08:00:00"}}));
    }
    FixedClock clock(QDateTime(QDate(2024, 8, 9), QTime(12, 0)));
    ReportDocument document(resourceFolderResolver(), makePdfFileBackend(threads), &clock);
    document.CreateReport(QDir::current().filePath("Images/logo.png"),
                          QDir::current().filePath("Covers/Cover-01.png"), jsonText(users), path,
                          jsonText(groups), jsonText(computers));
}

// The file's objects as qpdf's JSON shows them, streams decoded: "N 0 R" → its entry.
QJsonObject qpdfObjects(const QString &pdf, QJsonArray &pages) {
    QProcess qpdf;
    qpdf.start("qpdf", {"--json=2", "--json-stream-data=inline", "--decode-level=generalized",
                        "--json-key=pages", "--json-key=qpdf", pdf});
    if (!qpdf.waitForFinished(120000) || qpdf.exitCode() != 0) {
        qWarning("qpdf failed: %s", qPrintable(QString::fromUtf8(qpdf.readAllStandardError())));
        return {};
    }
    const QJsonObject json = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object();
    pages = json.value("pages").toArray();
    QJsonObject objects;
    const QJsonObject all = json.value("qpdf").toArray().at(1).toObject();
    for (auto it = all.begin(); it != all.end(); ++it)
        objects.insert(it.key().mid(4), it.value()); // "obj:N 0 R"
    return objects;
}

struct Content {
    QSet<QString> named;              // the names its resources give
    QSet<QString> drawn;              // the names its operators draw with
    QHash<QString, QString> xobjects; // XObject name → object
};

// A dictionary given in place or by reference ("N 0 R").
QJsonObject dictionaryOf(const QJsonObject &objects, const QJsonValue &value) {
    if (value.isString())
        return objects.value(value.toString()).toObject().value("value").toObject();
    return value.toObject();
}

// What a content whose resources are `resources` names, and what its `operators` draw.
Content readContent(const QJsonObject &objects, const QJsonValue &resources,
                    const QByteArray &operators) {
    Content content;
    const QJsonObject dictionary = dictionaryOf(objects, resources);
    for (const QString &kind : {QStringLiteral("/Font"), QStringLiteral("/XObject")}) {
        const QJsonObject names = dictionaryOf(objects, dictionary.value(kind));
        for (auto it = names.begin(); it != names.end(); ++it) {
            content.named.insert(it.key().mid(1));
            if (kind == u"/XObject")
                content.xobjects.insert(it.key().mid(1), it.value().toString());
        }
    }
    static const QRegularExpression uses(QStringLiteral("/(\\w+) (?:Do|[0-9.]+ Tf)"));
    for (const QRegularExpressionMatch &match : uses.globalMatch(QString::fromLatin1(operators)))
        content.drawn.insert(match.captured(1));
    return content;
}

QString sorted(const QSet<QString> &names) {
    QStringList list(names.cbegin(), names.cend());
    list.sort();
    return list.join(u' ');
}

} // namespace

class TestLargeReport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void eachPageNamesWhatItDraws();
    void threadsWriteTheSameFile();

private:
    QTemporaryDir m_dir;
    QString m_pdf;
};

void TestLargeReport::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(resourcesDir()));
    m_pdf = m_dir.filePath("large.pdf");
    writeLargeReport(m_pdf, 1);
}

void TestLargeReport::eachPageNamesWhatItDraws() {
    if (!platformHas(QStringLiteral("build machine programs")))
        QSKIP("qpdf is a program of the build machine, which Wine cannot start");
    QJsonArray pages;
    const QJsonObject objects = qpdfObjects(m_pdf, pages);
    QVERIFY2(pages.size() > 400, qPrintable(QString::number(pages.size())));

    // A page and every form it shows, each form once: its resources against its operators.
    QSet<QString> formsSeen;
    int imagesSeen = 0;
    for (const QJsonValue &page : pages) {
        const QString pageObject = page.toObject().value("object").toString();
        const QJsonObject pageDictionary =
            objects.value(pageObject).toObject().value("value").toObject();
        const QJsonObject contents =
            objects.value(pageDictionary.value("/Contents").toString()).toObject();
        std::vector<std::pair<QString, Content>> pending;
        pending.emplace_back(
            pageObject,
            readContent(
                objects, pageDictionary.value("/Resources"),
                QByteArray::fromBase64(
                    contents.value("stream").toObject().value("data").toString().toLatin1())));
        while (!pending.empty()) {
            const auto [where, content] = pending.back();
            pending.pop_back();
            QVERIFY2(content.named == content.drawn,
                     qPrintable(QStringLiteral("%1 names [%2] and draws [%3]")
                                    .arg(where, sorted(content.named), sorted(content.drawn))));
            for (auto it = content.xobjects.cbegin(); it != content.xobjects.cend(); ++it) {
                const QJsonObject stream =
                    objects.value(it.value()).toObject().value("stream").toObject();
                const QJsonObject dictionary = stream.value("dict").toObject();
                if (dictionary.value("/Subtype").toString() == u"/Image") {
                    ++imagesSeen;
                    continue;
                }
                QVERIFY2(!dictionary.contains("/Filter"), qPrintable(it.value()));
                if (formsSeen.contains(it.value()))
                    continue;
                formsSeen.insert(it.value());
                pending.emplace_back(it.value(),
                                     readContent(objects, dictionary.value("/Resources"),
                                                 QByteArray::fromBase64(
                                                     stream.value("data").toString().toLatin1())));
            }
        }
    }
    // Each page's count of pages is a form of its own, and the grids' frames are forms too.
    QVERIFY2(formsSeen.size() > pages.size(), qPrintable(QString::number(formsSeen.size())));
    QVERIFY(imagesSeen > 0);
}

// The pool hands streams back in whatever order its workers finish; the file must not show it.
void TestLargeReport::threadsWriteTheSameFile() {
    const QByteArray oneThread = test::readFile(m_pdf);
    QVERIFY(oneThread.startsWith("%PDF-"));
    for (const int threads : {2, 4, 9}) {
        const QString path = m_dir.filePath(QStringLiteral("large-%1.pdf").arg(threads));
        writeLargeReport(path, threads);
        const QByteArray bytes = test::readFile(path);
        QVERIFY2(bytes == oneThread, qPrintable(QStringLiteral("%1 threads: %2 bytes, one: %3")
                                                    .arg(threads)
                                                    .arg(bytes.size())
                                                    .arg(oneThread.size())));
    }
}

QTEST_GUILESS_MAIN(TestLargeReport)
#include "tst_large_report.moc"
