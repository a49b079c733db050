#pragma once
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class ConnectAndScan;
class MainView;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class UnitIdScan;

// "Active ECU test": lists the unit ids that answer the wake-up burst on the
// ECU port. Owned by the communication settings dialog; closing it reconnects
// the engine unit.
class UnitIdScanWindow : public QWidget {
    Q_OBJECT
public:
    // The scan runs on `link` and switches the unit buttons of `view`; closing the window
    // calls `reconnectEngine`.
    UnitIdScanWindow(ConnectAndScan &link, MainView &view, std::function<void()> reconnectEngine, QWidget *owner = nullptr);
    ~UnitIdScanWindow() override;

    // Opens the ECU port and starts the scan; the window shows its steps as they come.
    void iniECUfind();
    void cancel();
    void closeWindow();

    bool scanning() const;
    // Closed already (it may still exist until its deletion comes round).
    bool closed() const { return unloaded_; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void setCaptions();
    void showTrying(std::uint8_t id);
    void addActive(std::uint8_t id);
    void showCompleted();
    // No scan ran (the ignition question declined, or Cancel before any id was tried).
    void showNotStarted(const QString &note);

    QLabel *lblQECU = nullptr;
    QLabel *lblInfo = nullptr;
    QGroupBox *activeUnitBox = nullptr;
    QPlainTextEdit *txtRegisters = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnCancel = nullptr;
    QLabel *lblMsg = nullptr;

    ConnectAndScan &link_;
    MainView &view_;
    std::function<void()> reconnectEngine_;
    std::shared_ptr<UnitIdScan> scan_;
    bool placed_ = false;
    bool unloaded_ = false;
};
