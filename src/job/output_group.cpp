// The output group: the files and folders of one run, committed together.
#include "job/output_group.h"

namespace quorvel {

OutputGroup::OutputGroup() {
    m_files.emplace();
}

OutputGroup::~OutputGroup() {
    m_files.reset();
    // A later folder may lie inside an earlier one: the deepest are taken back first.
    while (!m_folders.empty())
        m_folders.pop_back();
}

void OutputGroup::makeFolder(const QString &folder, const QString &role) {
    m_folders.emplace_back(folder, role);
}

void OutputGroup::commit() {
    m_files->commit();
    for (MadeFolder &folder : m_folders)
        folder.keep();
}

} // namespace quorvel
