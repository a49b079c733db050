#pragma once
#include "app/ui/MainButtons.h"
#include "lang/Texts.h"

#include <QKeySequence>
#include <QString>
#include <array>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QMainWindow;
class QMenu;
class QObject;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;

struct WideBandTab;

// The main window's controls: tab pages, function buttons, labels, menus and
// status bar. It only builds and captions them; what the buttons do belongs to
// the window. Every control carries its name as objectName.
class MainWindowLayout {
public:
    struct Menus {
        QMenu *mnuSettings = nullptr;
        QMenu *mnuFunction = nullptr;
        QMenu *mnuAirBagfunction = nullptr;
        QMenu *mnuHICASfunction = nullptr;
        QMenu *mnuHelp = nullptr;

        // Settings: plain entries, connected by the window.
        QAction *mnuSetCom = nullptr;
        QAction *mnuSetDisplay = nullptr;
        QAction *mnuPreferences = nullptr;
        QAction *mnuSetup = nullptr;
        QAction *mnuDashboardSetup = nullptr;
        QAction *mnuParameterSettings = nullptr;

        // Engine functions: forward to their buttons.
        QAction *mnuDataDisplay = nullptr;
        QAction *mnuDataLogging = nullptr;
        QAction *mnuSelfDiagnostics = nullptr;
        QAction *mnuSpeedTrial = nullptr;
        QAction *mnuDashboard = nullptr;
        QAction *mnuReplayData = nullptr;
        QAction *mnuLogAnalyzer = nullptr;
        QAction *mnuTripComputer = nullptr;
        QAction *mnuActiveTest = nullptr;
        QAction *mnuRomData = nullptr;
        QAction *mnuAddressWatch = nullptr;
        QAction *mnuMapTrace = nullptr;

        // Air-bag and HICAS functions: forward to their buttons.
        QAction *mnuSelfDiagnosticsAirBag = nullptr;
        QAction *mnuPastSelfDiagnosticsAirBag = nullptr;
        QAction *mnuECUNoAirBag = nullptr;
        QAction *mnuDataDisplayHICAS = nullptr;
        QAction *mnuDataLoggingHICAS = nullptr;
        QAction *mnuSelfDiagnosticsHICAS = nullptr;
        QAction *mnuLogAnalyserHICAS = nullptr;
        QAction *mnuActiveTestHICAS = nullptr;

        // Help: connected by the window.
        QAction *mnuAbout = nullptr;
    };

    static const QString kTitle;

    // Creates every control in `window` (which owns them), in their start-up
    // states, and fixes the window's size and places it centred.
    void build(QMainWindow *window);

    // Every caption of the language table, by ascending id.
    void setCaptions();
    // Status-bar panels 1 to 4, from the left.
    void setPanelTexts(const std::array<QString, 4> &texts);

    QPushButton *button(Button which) const { return buttons_[std::size_t(which)]; }
    QAction *menuAction(MenuEntry entry) const;
    const Menus &menus() const { return menus_; }

    QTabWidget *tabStrip() const { return tabStrip_; }
    // Pages fraQVX, fraAirBag, fraHICAS, fraWBO2, by tab index 0 to 3.
    QWidget *page(int index) const { return pages_.at(std::size_t(index)); }

    QLabel *lblEcuNo() const { return lblEcuNo_; }
    QLabel *lblECUnoHICAS() const { return lblECUnoHICAS_; }
    QLabel *lblAFR() const { return lblAFR_; }
    QLabel *lblROMver() const { return lblROMver_; }
    QLabel *afrNotice() const { return afrNotice_; }
    // Status-bar panel 1 to 4, from the left.
    QLabel *panel(int number) const { return panels_.at(std::size_t(number - 1)); }
    QProgressBar *progressBar1() const { return progressBar1_; }
    QProgressBar *progressBar2() const { return progressBar2_; }
    // The wide-band tab's controls, for the tab's functions.
    WideBandTab wideBandTab() const;

private:
    struct Caption {
        texts::Text text;
        QObject *control;
    };

    QWidget *buildEcmPage();
    QWidget *buildAirBagPage();
    QWidget *buildHicasPage();
    QWidget *buildWbo2Page();
    void buildMenus(QMainWindow *window);
    void buildStatusBar(QMainWindow *window);

    QPushButton *makeButton(QWidget *parent, Button which, const char *name, const texts::Text &caption);
    QGroupBox *makeFrame(QWidget *parent, const char *name, const texts::Text &caption);
    QLabel *makeLabel(QWidget *parent, const char *name, const texts::Text &caption);
    QAction *makeEntry(QMenu *menu, const char *name, const texts::Text &caption, const QKeySequence &shortcut);
    QAction *makeForwardingEntry(QMenu *menu, const char *name, const texts::Text &caption,
                                 const QKeySequence &shortcut, Button target);
    // A forwarding entry that is also greyed while its button is disabled (the HICAS and air-bag menus).
    QAction *makeFollowingEntry(QMenu *menu, const char *name, const texts::Text &caption, Button target);

    std::array<QPushButton *, std::size_t(Button::Count)> buttons_{};
    Menus menus_;
    QTabWidget *tabStrip_ = nullptr;
    std::array<QWidget *, 4> pages_{};
    QLabel *lblEcuNo_ = nullptr;
    QLabel *lblECUnoHICAS_ = nullptr;
    QLabel *lblAFR_ = nullptr;
    QLabel *lblROMver_ = nullptr;
    QLabel *afrNotice_ = nullptr;
    std::array<QLabel *, 4> panels_{};
    QProgressBar *progressBar1_ = nullptr;
    QProgressBar *progressBar2_ = nullptr;
    std::vector<Caption> captions_;
    std::vector<QPushButton *> functionButtons_;
};
