#pragma once
#include "link/NoAnswer.h"
#include "units/HicasAirBagChains.h"
#include "units/UnitFunctions.h"
#include "units/ui/UnitCodeLists.h"
#include "units/UnitCodesView.h"

#include <QPointer>
#include <QWidget>

class QGroupBox;
class QPlainTextEdit;

// What the HICAS and air-bag fault-code windows share: the frame with the list,
// rebuilt from every code frame, lines inserted at the insertion point, Esc to
// close, and the unit's reconnect when the window closes.
class UnitCodesWindow : public QWidget, public UnitCodesView, public NoAnswerView {
    Q_OBJECT
public:
    void displayCodes(const units::DiagBuffer &diagCodes) override;
    void insertLine(const QString &line) override;
    // Inserts `line` now and keeps it under every later listing until it is replaced
    // (an empty line keeps nothing): a listing would otherwise wipe it at once.
    void keepLine(const QString &line);
    // NoAnswerView: a line until the next listing replaces it.
    void showNoAnswer(const QString &text) override;

    QGroupBox *codesBox() const { return codesBox_; }
    QPlainTextEdit *txtFaults() const { return txtFaults_; }
    // The list as written, lines ending in CR LF, and the insertion point in it.
    QString faultText() const { return text_; }
    int insertionPoint() const { return cursor_; }

protected:
    // `units` for tests; without it the main window's functions are used.
    UnitCodesWindow(QWidget *owner, UnitFunctions *units);

    virtual units::CodeListing list(const units::DiagBuffer &diagCodes) const = 0;
    // Before each listing (the air-bag window switches Clear on).
    virtual void beforeListing() {}
    virtual void reconnect(UnitFunctions &units) = 0;

    UnitFunctions *units() const;
    bool unloaded() const { return unloaded_; }

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

    QGroupBox *codesBox_ = nullptr;
    QPlainTextEdit *txtFaults_ = nullptr;

private:
    void setText(const QString &text, int cursor);

    QString text_;
    int cursor_ = 0;
    QString kept_;
    units::DiagBuffer lastCodes_{};
    // The text is what lastCodes_ lists: the unit repeats its frame, and an
    // unchanged list is not rewritten (the user can select and copy it).
    bool listed_ = false;
    QPointer<UnitFunctions> units_;
    bool unloaded_ = false;
};

