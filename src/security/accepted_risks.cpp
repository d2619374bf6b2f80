// Reading the exceptions file.
#include "security/accepted_risks.h"

#include "common/error.h"
#include "common/input_file.h"
#include "security/security_checks.h"

#include <QStringList>

namespace quorvel::security {

namespace {

// An exceptions file is a few lines; the bound keeps a wrong file from filling the memory.
constexpr qint64 kMaxExceptionsBytes = 4 * 1024 * 1024;

// Marked noreturn because the parser goes on after its tests as if the line were good; each call
// ends the parse at the first bad line.
[[noreturn]] void malformed(int line, const QString &what) {
    throw Error(QStringLiteral("line %1: %2").arg(line).arg(what));
}

} // namespace

std::vector<AcceptedRisk> parseAcceptedRisks(const QByteArray &text) {
    std::vector<AcceptedRisk> risks;
    // Empty parts are kept, so an index plus one is the line number in the file, with blank lines
    // and comments counted.
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        // Trimming also drops the carriage return of a Windows line end and lets a comment be
        // indented.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // There is no escape for "|": one inside a reason makes a sixth field and the line is
        // refused.
        QStringList fields = line.split(u'|');
        if (fields.size() != 5)
            malformed(number, QStringLiteral("an exception has five fields separated by \"|\" "
                                             "(check | object | owner | reason | expiry), "
                                             "not %1")
                                  .arg(fields.size()));
        // Trimmed before the test for emptiness, so a field of spaces alone counts as empty.
        for (QString &field : fields)
            field = field.trimmed();
        // In the order of the fields, since the loop below uses one index for both. For "a | b ||
        // d | 2030-01-31" the split still gives five fields, and the message names the owner.
        static const char *const names[] = {"check identifier", "object", "owner", "reason",
                                            "expiry date"};
        for (int f = 0; f < 5; ++f) {
            if (fields[f].isEmpty())
                malformed(number, QStringLiteral("the %1 is empty").arg(QLatin1String(names[f])));
        }
        if (!checkNamed(fields[0]))
            malformed(number, QStringLiteral("there is no check \"%1\"").arg(fields[0]));
        // A date that fits the form but is not in the calendar, such as 2030-02-30, is invalid
        // too.
        const QDate expires = QDate::fromString(fields[4], QStringLiteral("yyyy-MM-dd"));
        if (!expires.isValid())
            malformed(number,
                      QStringLiteral("\"%1\" is no date of the form YYYY-MM-DD").arg(fields[4]));
        // Filled by position, so the order must match the members of AcceptedRisk. Expired and
        // repeated exceptions are kept as they are; the line number lets a later step point back
        // to the file.
        risks.push_back({fields[0], fields[1], fields[2], fields[3], expires, number});
    }
    return risks;
}

std::vector<AcceptedRisk> readAcceptedRisks(const QString &path) {
    QByteArray text;
    // Reading and parsing are caught apart because their messages differ: a failed read has no
    // line to name.
    try {
        text = readInputFile(path, kMaxExceptionsBytes);
    } catch (const InputFileError &error) {
        throw Error(QStringLiteral("the exceptions file \"%1\" cannot be read: %2")
                        .arg(path, error.reason()));
    }
    try {
        return parseAcceptedRisks(text);
    } catch (const Error &error) {
        throw Error(QStringLiteral("the exceptions file \"%1\", %2").arg(path, error.message()));
    }
}

} // namespace quorvel::security
