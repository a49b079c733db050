#pragma once
#include "common/ui/PacedProgress.h"
#include "driving/WideBandLink.h"
#include "driving/WideBandView.h"

#include <QObject>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;
class WideBandControl;
class UserPreferences;
class WideBandReadings;

// The main window's controls that the wide-band tab drives.
struct WideBandTab {
    QPushButton *connect = nullptr;
    QPushButton *afr = nullptr;
    QLabel *ratio = nullptr;
    QLabel *version = nullptr;
    QProgressBar *activity = nullptr;
    // Under the ratio: why it shows none (the controller stopped sending); hidden when empty.
    QLabel *notice = nullptr;
};

// The main window's wide-band tab: its Connect and AFR buttons, the ratio and
// version labels and the activity bar, over both wide-band links.
class WideBandFunctions : public QObject, public WideBandView {
    Q_OBJECT
public:
    // `owner` owns the wide-band windows that AFR opens, in the design `prefs` say; the links
    // keep `readings`.
    WideBandFunctions(const WideBandTab &tab, WideBandControl &mts, WideBandReadings &readings,
                      const UserPreferences &prefs, QWidget *owner);
    ~WideBandFunctions() override;

    void connectWideBand() { link_.connectWideBand(); }
    void showAirFuelRatio();
    void closeWideBandPort() { link_.closeWideBandPort(); }
    WideBandLink &link() { return link_; }

    // WideBandView
    QString romVersion() const override;
    void setRomVersion(const QString &text) override;
    QString afrText() const override;
    void setAfrText(const QString &text) override;
    void setAfrBackColor(std::int32_t bgr) override;
    void setAfrForeColor(std::int32_t bgr) override;
    bool afrButtonEnabled() const override;
    void setAfrButtonEnabled(bool enabled) override;
    void setProgress2(int value) override;
    void refreshWindows() override;
    void refreshStatus() override;
    void showControllerSilent(bool silent) override;

private:
    // The silence notice of the label and of every wide-band window open.
    void showSilenceNotice();

    WideBandTab tab_;
    const UserPreferences &prefs_;
    QWidget *owner_;
    WideBandLink link_;
    PacedProgress activity_;
    bool controllerSilent_ = false;
};

// Makes WideBandWindow and ModernWideBandWindow known to the main window's window list; each
// shows the readings `readings` gives as it opens (none: nothing).
void registerWideBandWindows(std::function<const WideBandReadings *()> readings);
