// The "Report Settings" page: the logo, cover and output-folder fields with their choosers, a
// one-line status in the otherwise empty row 3, and the "Save" button.
#pragma once

#include "settings/report_settings.h"

#include <QObject>

class QLineEdit;
class QPushButton;
class QWidget;

namespace quorvel {

class PathChooser;
class StatusLine;

class ReportSettingsTab : public QObject {
    Q_OBJECT

public:
    // Builds the page's widgets into `page` (create_tab_Settings); the choosers open over `page`.
    ReportSettingsTab(QWidget *page, PathChooser &chooser);

    // The three texts as they stand now.
    [[nodiscard]] ReportSettings settings() const;
    // Replaces each field's whole text.
    void setSettings(const ReportSettings &settings);

    // Replaces the page's one-line status (the outcome of "Save") and its tooltip.
    void showStatus(const QString &text);
    [[nodiscard]] QString status() const;

    // The choosers: a picked path replaces the field's text, a cancel leaves it as it was.
    void BrowseLogo();
    void BrowseCover();
    void BrowseRptPath();

    // "Save" takes clicks (false while a command runs).
    void setCommandsEnabled(bool enabled);

    static inline const QString ChooserTitle = QStringLiteral("Select a File");
    static inline const QString ChooserStartFolder = QStringLiteral("/");
    static inline const QString ImageFilter =
        QStringLiteral("Image File (*.jpg *.jpeg *.gif *.png)");

    QLineEdit *text_logo = nullptr;
    QLineEdit *text_cover = nullptr;
    QLineEdit *text_rpt_path = nullptr;
    StatusLine *txt_RptSettingsStatus = nullptr;
    QPushButton *button_save = nullptr;

Q_SIGNALS:
    // "Save" was clicked; the window writes the file and reports a failure.
    void saveRequested();

private:
    void chooseImageInto(QLineEdit *field);

    QWidget *m_page;
    PathChooser &m_chooser;
};

} // namespace quorvel
