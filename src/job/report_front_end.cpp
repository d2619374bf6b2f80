// The default ways a front end says the data source, the report's notes and the notices.
#include "job/report_front_end.h"

#include "job/report_job.h"

#include <cstdio>

namespace quorvel {

void ReportFrontEnd::showDataSource(const DataSource &source) {
    if (source.kind != DataSource::Kind::SampleData || source.requested)
        return;
    std::fputs(ReportJob::SampleDataNote.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

void ReportFrontEnd::showNote(const QString &note) {
    std::fputs(note.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ReportFrontEnd::showNotice(const QString &notice) {
    std::fputs(notice.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace quorvel
