#pragma once
#include "link/ChainExchange.h"
#include "link/LinkHandle.h"
#include "common/ui/UnitWorkEnd.h"
#include "link/NoAnswer.h"
#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

class ChainExchange;
class MainView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class UserPreferences;

// The engine active-test window: each supported test starts with its START
// button (register code and value, then the display stream again) and ends
// with its STOP button. At most one test runs at a time.
class ActiveTestWindow : public QWidget, public NoAnswerView, public UnitWorkWindow {
    Q_OBJECT
public:
    // Commands go to `link` and the part-number label to `view`, or to the main window's when not given.
    explicit ActiveTestWindow(QWidget *owner = nullptr, ChainExchange *link = nullptr, MainView *view = nullptr);

    // The running test (0 to 13), or -1.
    int runningTest() const { return running_; }
    // Between the self-learning clear's command and its stop, a second later.
    bool clearingSelfLearning() const { return selfLearnWait_.isActive(); }
    static constexpr int kSelfLearnWaitMs = 1000;

    // The controls by test number; value controls are nullptr where a test has none.
    QGroupBox *frame(int k) const { return tests_.at(std::size_t(k)).frame; }
    QPushButton *startButton(int k) const { return tests_.at(std::size_t(k)).start; }
    QPushButton *stopButton(int k) const { return tests_.at(std::size_t(k)).stop; }
    QComboBox *list(int k) const { return tests_.at(std::size_t(k)).list; }
    QRadioButton *onOption(int k) const { return tests_.at(std::size_t(k)).on; }
    QRadioButton *offOption(int k) const { return tests_.at(std::size_t(k)).off; }
    QCheckBox *cylinder(int i) const { return cylinders_.at(std::size_t(i)); }
    QLabel *lblMsg() const { return lblMsg_; }
    // NoAnswerView: across the window's top while the unit does not answer; with a test shown
    // running, that it may not run.
    void showNoAnswer(const QString &text) override;
    // UnitWorkWindow: no test is shown running, and none starts again (nothing is sent).
    void endUnitWork() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Test {
        QGroupBox *frame = nullptr;
        QComboBox *list = nullptr;
        QRadioButton *on = nullptr;
        QRadioButton *off = nullptr;
        QPushButton *start = nullptr;
        QPushButton *stop = nullptr;
    };

    void build();
    void loadSettings();
    void setCaptions();
    std::optional<std::uint8_t> testValue(int k) const;
    void startTest(int k);
    void stopTestClick(int k);
    void clearSelfLearning();
    void endSelfLearning();
    void sendTest(std::uint8_t code, std::uint8_t value);
    void stopTest();
    void enableStartButtons();
    void disableStartButtons();
    bool displayShown() const;
    ChainExchange *link() const;
    MainView *view() const;
    // The view's preferences; the defaults without a view.
    const UserPreferences &prefs() const;

    std::array<Test, 14> tests_{};
    std::array<QCheckBox *, 8> cylinders_{};
    QLabel *lblMsg_ = nullptr;
    LinkHandle<ChainExchange> link_;
    MainView *view_ = nullptr;
    int running_ = -1;
    QTimer selfLearnWait_;
    bool unloaded_ = false;
};
