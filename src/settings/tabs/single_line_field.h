// Keeps an entry on one line: a line break typed or pasted into it becomes a space, so that its
// value can never shift the lines of a settings file.
#pragma once

class QLineEdit;

namespace quorvel {

// Gives `field` a validator that turns every line break into a space as the text changes.
void keepOnOneLine(QLineEdit *field);

} // namespace quorvel
