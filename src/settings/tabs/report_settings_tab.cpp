// The "Report Settings" page: a grid of three read-only path fields with "Select" choosers and a
// "Save" button below.
#include "settings/tabs/report_settings_tab.h"

#include "settings/tabs/page_grid.h"
#include "settings/tabs/path_chooser.h"
#include "settings/tabs/status_line.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quorvel {

namespace {

// The user cannot type into these fields; only the choosers and loading change them.
QLineEdit *pathField(QWidget *page, const QString &name) {
    auto *field = new QLineEdit(page);
    field->setObjectName(name);
    field->setReadOnly(true);
    return field;
}

} // namespace

ReportSettingsTab::ReportSettingsTab(QWidget *page, PathChooser &chooser)
    : QObject(page)
    , m_page(page)
    , m_chooser(chooser) {
    // 5 px around every widget: 5 px at the page's edges, 10 px between neighbours.
    QGridLayout *grid = pageGrid(page, 10);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 0);
    grid->setColumnStretch(3, 0);

    text_logo = pathField(page, QStringLiteral("text_logo"));
    text_cover = pathField(page, QStringLiteral("text_cover"));
    text_rpt_path = pathField(page, QStringLiteral("text_rpt_path"));

    const struct {
        const char *label;
        QLineEdit *field;
        const char *buttonName;
        void (ReportSettingsTab::*browse)();
    } rows[] = {
        {"Company Logo", text_logo, "button_logo", &ReportSettingsTab::BrowseLogo},
        {"Cover", text_cover, "button_cover", &ReportSettingsTab::BrowseCover},
        {"Output Report", text_rpt_path, "button_rpt_path", &ReportSettingsTab::BrowseRptPath},
    };
    int row = 0;
    for (const auto &entry : rows) {
        addLabel(grid, entry.label, row, 0);
        grid->addWidget(entry.field, row, 1);
        QPushButton *select =
            namedButton(page, QStringLiteral("Select"), QLatin1String(entry.buttonName));
        connect(select, &QPushButton::clicked, this, entry.browse);
        grid->addWidget(select, row, 2);
        ++row;
    }

    // Row 3: the outcome of "Save", empty while there is nothing to say; the empty label of
    // row 4 keeps "Save" apart from the fields.
    txt_RptSettingsStatus = new StatusLine(page, QStringLiteral("txt_RptSettingsStatus"));
    grid->addWidget(txt_RptSettingsStatus, 3, 0, 1, 3);
    grid->addWidget(new QLabel(QString(), page), 4, 0);

    button_save =
        namedButton(page, QStringLiteral("Save"), QStringLiteral("button_save_report_settings"));
    connect(button_save, &QPushButton::clicked, this, &ReportSettingsTab::saveRequested);
    grid->addWidget(button_save, 5, 0, 1, 3);
    // No row has a weight: spare height stays below "Save".
    grid->setRowStretch(6, 1);
}

void ReportSettingsTab::showStatus(const QString &text) {
    txt_RptSettingsStatus->showStatus(text);
}

QString ReportSettingsTab::status() const {
    return txt_RptSettingsStatus->text();
}

ReportSettings ReportSettingsTab::settings() const {
    return {text_logo->text(), text_cover->text(), text_rpt_path->text()};
}

void ReportSettingsTab::setSettings(const ReportSettings &settings) {
    text_logo->setText(settings.logo);
    text_cover->setText(settings.cover);
    text_rpt_path->setText(settings.outputFolder);
}

void ReportSettingsTab::BrowseLogo() {
    chooseImageInto(text_logo);
}

void ReportSettingsTab::BrowseCover() {
    chooseImageInto(text_cover);
}

void ReportSettingsTab::BrowseRptPath() {
    const QString folder = m_chooser.existingFolder(m_page->window());
    if (!folder.isEmpty())
        text_rpt_path->setText(folder);
}

void ReportSettingsTab::setCommandsEnabled(bool enabled) {
    button_save->setEnabled(enabled);
}

void ReportSettingsTab::chooseImageInto(QLineEdit *field) {
    const QString file =
        m_chooser.openFile(m_page->window(), ChooserTitle, ChooserStartFolder, ImageFilter);
    if (!file.isEmpty())
        field->setText(file);
}

} // namespace quorvel
