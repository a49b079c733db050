#pragma once
#include "link/LinkLoss.h"
#include "link/EcuLink.h"
#include "link/WindowHost.h"
#include "logs/DataLogFile.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The data logging window: which streamed parameters and switch bits go into the log,
// where the file goes, START and STOP. While logging, every decoded stream frame handed
// to saveLogData becomes one record.
class frmDataLog : public QWidget, public DataLogWriter, public LinkLossAware {
    Q_OBJECT
public:
    // `link` feeds the window; without one (tests of the window alone) nothing is sent.
    explicit frmDataLog(QWidget *owner = nullptr, EcuLink *link = nullptr);
    ~frmDataLog() override;

    void saveLogData() override;
    // LinkLossAware: a running log ends with every record it has.
    QString linkLost() override;
    void streamEnded() override;

    void btnBrowse_Click();
    void btnStart_Click();
    void btnStop_Click();

    bool isLogging() const;
    int boxCount() const { return int(chcLog_.size()); }
    QCheckBox *chcLog(int k) const { return chcLog_.at(std::size_t(k)); }
    const std::vector<std::uint8_t> &boxParam() const { return boxParam_; }
    const std::vector<std::uint8_t> &boxReg() const { return boxReg_; }
    QGroupBox *frame1() const { return Frame1_; }
    QGroupBox *frame2() const { return Frame2_; }
    QLabel *label1() const { return Label1_; }
    QLabel *label2() const { return Label2_; }
    QLabel *lblDirectory() const { return lblDirectory_; }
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
    void setCaptions();
    void Form_Unload();
    void makeBox(int k, const QString &caption);
    void setFolder(const QString &folder);
    void setLogging(bool on);
    // Ends the log; a failure is reported after the current event.
    void closeLog();
    QString askSaveFileName();

    QGroupBox *Frame1_ = nullptr;
    QGroupBox *Frame2_ = nullptr;
    std::vector<QCheckBox *> chcLog_;
    QLabel *Label1_ = nullptr;
    QLabel *lblDirectory_ = nullptr;
    QPushButton *btnBrowse_ = nullptr;
    QLabel *Label2_ = nullptr;
    QLineEdit *txtPath_ = nullptr;
    QPushButton *btnStart_ = nullptr;
    QPushButton *btnStop_ = nullptr;

    std::vector<std::uint8_t> boxParam_;
    std::vector<std::uint8_t> boxReg_;
    QString folder_;
    // The file the save dialog just confirmed: START replaces it without asking again.
    // The name last suggested in txtPath; a START with it unchanged suggests afresh.
    QString suggested_;
    QString confirmedPath_;

    datalog::DataLogFile logFile_;
    datalog::ElapsedClock clock_;
    // The columns fixed at START, so that every record matches the header.
    std::vector<std::uint8_t> logParams_;
    std::vector<std::uint8_t> logRegs_;
    std::int64_t recordsWritten_ = 0;
    QPointer<EcuLink> link_;
    bool unloaded_ = false;
};
