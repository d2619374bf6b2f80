// Accepted risks: the exceptions file of --exceptions. One exception a line, five fields
// separated by "|" (spaces around them ignored):
//
//     check identifier | object | owner | reason | expiry date (YYYY-MM-DD)
//
// Blank lines and lines starting with "#" are ignored. The object is named as the finding names
// it (an account's logon name, a computer's account name, the domain's DNS name, a trust's
// partner), case ignored. An exception holds to the end of its expiry date.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <vector>

namespace quorvel::security {

struct AcceptedRisk {
    QString check;
    QString object;
    QString owner;
    QString reason;
    QDate expires;
    int line = 0; // in the file, from 1

    friend bool operator==(const AcceptedRisk &, const AcceptedRisk &) = default;
};

// The exceptions of a file's UTF-8 text. Throws Error "line N: <what is wrong>" for a line that
// has not five fields, names an unknown check, leaves a field empty or has no valid date.
[[nodiscard]] std::vector<AcceptedRisk> parseAcceptedRisks(const QByteArray &text);

// The exceptions of the file at `path`; throws Error naming the file and, for a malformed
// line, the line.
[[nodiscard]] std::vector<AcceptedRisk> readAcceptedRisks(const QString &path);

} // namespace quorvel::security
