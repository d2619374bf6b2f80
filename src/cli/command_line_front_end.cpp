// quorvel-report's side of the report job.
#include "cli/command_line_front_end.h"

#include "common/error.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace quorvel {

void CommandLineFrontEnd::BrowseRptPath() {
    const QString folder = m_settings.outputFolder;
    if (folder.isEmpty())
        throw Error(QStringLiteral("no output folder given"));
    if (QFileInfo(folder).exists() && !QFileInfo(folder).isDir())
        throw Error(QStringLiteral("the output folder \"%1\" is a file").arg(folder));
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("the output folder \"%1\" cannot be created").arg(folder));
}

void CommandLineFrontEnd::showStatus(const QString &text) {
    QTextStream(stdout) << text << Qt::endl;
}

} // namespace quorvel
