#pragma once
#include "link/LinkLoss.h"
#include "link/WindowHost.h"
#include "logs/DataLogFile.h"
#include "units/UnitFunctions.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// HICAS data logging: every decoded HICAS frame handed to saveLogData between
// START and STOP becomes one record of the HICAS log. Fed by the logging-only
// stream when opened from the main window, by the display stream when opened
// from a HICAS display window.
class frmDataLogHICAS : public QWidget, public DataLogWriter, public LinkLossAware {
    Q_OBJECT
public:
    // `units` for tests; without it the main window's functions are used.
    explicit frmDataLogHICAS(QWidget *owner = nullptr, UnitFunctions *units = nullptr);
    ~frmDataLogHICAS() override;
    static QWidget *create(QWidget *owner) { return new frmDataLogHICAS(owner); }

    void saveLogData() override;
    // LinkLossAware: a running log ends with every record it has.
    QString linkLost() override;

    void btnBrowse_Click();
    void btnStart_Click();
    void btnStop_Click();

    bool isLogging() const;
    QGroupBox *frame2() const { return Frame2_; }
    QLabel *label1() const { return Label1_; }
    QLabel *label2() const { return Label2_; }
    QLabel *lblDirectory() const { return lblDirectory_; }
    QLabel *lblInfo() const { return lblInfo_; }
    QLineEdit *txtPath() const { return txtPath_; }
    QPushButton *btnBrowse() const { return btnBrowse_; }
    QPushButton *btnStart() const { return btnStart_; }
    QPushButton *btnStop() const { return btnStop_; }
    // The log folder, ending in a separator (the label may show it shortened).
    QString folder() const { return folder_; }
    // Records written to the file of the current (or last) START.
    std::int64_t recordsWritten() const { return recordsWritten_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Form_Load();
    void applyLanguage();
    void Form_Unload();
    void setFolder(const QString &folder);
    void setLogging(bool on);
    // Ends the log; a failure is reported after the current event.
    void closeLog();
    QString askSaveFileName();
    UnitFunctions *units() const;

    QGroupBox *Frame2_ = nullptr;
    QLabel *lblInfo_ = nullptr;
    QLabel *Label1_ = nullptr;
    QLabel *lblDirectory_ = nullptr;
    QPushButton *btnBrowse_ = nullptr;
    QLabel *Label2_ = nullptr;
    QLineEdit *txtPath_ = nullptr;
    QPushButton *btnStart_ = nullptr;
    QPushButton *btnStop_ = nullptr;

    QString folder_;
    // The file the save dialog just confirmed: START replaces it without asking again.
    // The name last suggested in txtPath; a START with it unchanged suggests afresh.
    QString suggested_;
    QString confirmedPath_;
    datalog::DataLogFile logFile_;
    datalog::ElapsedClock clock_;
    std::int64_t recordsWritten_ = 0;
    QPointer<UnitFunctions> units_;
    bool ownUnits_ = false;
    bool unloaded_ = false;
};
