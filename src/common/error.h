// The one exception type of Quorvel: a failed step throws it, and the command boundary
// (a button, a menu entry, the CLI's main) shows its message where the user looks.
#pragma once

#include <QString>

#include <exception>
#include <string>

namespace quorvel {

class Error : public std::exception {
public:
    explicit Error(QString message);

    // The reason, in words a person can act on.
    [[nodiscard]] const QString &message() const noexcept { return m_message; }
    [[nodiscard]] const char *what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// The reason of any failure that reaches a command boundary, in words for the user: the message
// of our own Error, "out of memory" for std::bad_alloc, else the exception's own text.
[[nodiscard]] QString failureReason(const std::exception &failure);

// "Report failed: " and `reason` worded as the rest of that sentence, whichever step gave it:
// a first word that is an ordinary capitalised word goes to lower case ("The image…" becomes
// "the image…"; "LDAP", "GetUsers.ps1" and "Windows" stay), and a final full stop goes.
[[nodiscard]] QString reportFailedText(const QString &reason);

} // namespace quorvel
