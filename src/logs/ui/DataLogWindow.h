#pragma once
#include "lang/Texts.h"
#include "link/LinkLoss.h"
#include "logs/LogSession.h"
#include "display/DataLogWriter.h"

#include <QStringList>
#include <QWidget>
#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the engine and the HICAS logging windows share: the file-location frame with
// Browse, START and STOP, and the log from START to STOP. While logging, every decoded
// frame handed to saveLogData becomes one record of the window's columns.
class DataLogWindow : public QWidget, public DataLogWriter, public LinkLossAware {
    Q_OBJECT
public:
    ~DataLogWindow() override;

    void saveLogData() override;
    // The stream that fed the log has ended: the log ends with every record it has.
    void streamEnded() override;
    // LinkLossAware: a running log ends with every record it has.
    QString linkLost() override;

    void browse();
    void start();
    void stop();

    bool isLogging() const;
    QGroupBox *locationBox() const { return locationBox_; }
    QLabel *directoryCaption() const { return directoryCaption_; }
    QLabel *fileNameCaption() const { return fileNameCaption_; }
    QLabel *lblDirectory() const { return lblDirectory_; }
    QLineEdit *txtPath() const { return txtPath_; }
    QPushButton *btnBrowse() const { return btnBrowse_; }
    QPushButton *btnStart() const { return btnStart_; }
    QPushButton *btnStop() const { return btnStop_; }
    // The log folder, ending in a separator (the label may show it shortened).
    QString folder() const { return session_.folder(); }
    // Records written to the file of the current (or last) START.
    std::int64_t recordsWritten() const { return session_.recordsWritten(); }

protected:
    // Where the file-location frame sits: the two windows were designed apart.
    struct LocationFrame {
        int top;          // twips
        int label1Left;   // "Directory:"
        int labelWidth;   // both labels
    };
    // `caption`: the window's title, also the save dialog's.
    DataLogWindow(QWidget *owner, const texts::Text &caption, const LocationFrame &frame);

    // The columns of a log starting now, in record order.
    virtual QStringList columnsAtStart() = 0;
    // The fields of one record, in the order of columnsAtStart.
    virtual QStringList recordFields() = 0;
    // The log has started (its file holds the header).
    virtual void logStarted() {}
    virtual void loggingChanged(bool /*on*/) {}
    // The window closes: what becomes of the stream that fed it.
    virtual void leaveStream() = 0;

    // The loading step of the file controls: the folder and the suggested name.
    void loadLocation();
    // The window's title and the captions of the file-location frame.
    void setLocationCaptions();
    void shutDown();
    bool unloaded() const { return unloaded_; }

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showFolder(const QString &folder);
    void setLogging(bool on);
    // Ends the log; a failure is reported after the current event.
    void closeLog();

    texts::Text caption_;
    QGroupBox *locationBox_ = nullptr;
    QLabel *directoryCaption_ = nullptr;
    QLabel *lblDirectory_ = nullptr;
    QPushButton *btnBrowse_ = nullptr;
    QLabel *fileNameCaption_ = nullptr;
    QLineEdit *txtPath_ = nullptr;
    QPushButton *btnStart_ = nullptr;
    QPushButton *btnStop_ = nullptr;

    datalog::LogSession session_;
    bool unloaded_ = false;
};
