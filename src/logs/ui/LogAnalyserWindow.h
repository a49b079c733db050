#pragma once
#include "logs/LogFileLoader.h"
#include "logs/LogLoadJob.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class AnalyserGraph;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollBar;

// The log analyser: opens a data log, ticks its columns onto two graphs that can be
// stretched and scrolled, and reads out every column at the cursor record.
// Lengths are in twips (15 to the pixel).
class LogAnalyserWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCells = 24;

    explicit LogAnalyserWindow(QWidget *owner = nullptr);
    ~LogAnalyserWindow() override;

    void browse();
    void stepDown();
    void stepUp();
    void zoomIn();
    void zoomOut();
    void picGraph_Mouse(Qt::MouseButtons buttons, double x);
    // Loads a file as the Open button does after its dialog: the file is read on a worker,
    // the record count shows how far it is, and the window stays responsive.
    void openLog(const QString &path);
    bool isLoading() const { return loadJob_.running(); }

    QPushButton *btnBrowse() const { return btnBrowse_; }
    QPushButton *btnZoomIn() const { return btnZoomIn_; }
    QPushButton *btnZoomOut() const { return btnZoomOut_; }
    QPushButton *btnMinus1() const { return btnMinus1_; }
    QPushButton *btnPlus1() const { return btnPlus1_; }
    QLabel *recordNumber() const { return recordNumber_; }
    QGroupBox *fraPosition() const { return fraPosition_; }
    QGroupBox *cellBox(int k) const { return cellBoxes_[std::size_t(k)]; }
    QLabel *lblParam(int k) const { return lblParam_[std::size_t(k)]; }
    QCheckBox *graph1Box(int k) const { return graph1Boxes_[std::size_t(k)]; }
    QCheckBox *graph2Box(int k) const { return graph2Boxes_[std::size_t(k)]; }
    AnalyserGraph *picGraph(int g) const { return picGraph_[std::size_t(g)]; }
    QWidget *picContainer(int g) const { return picContainer_[std::size_t(g)]; }
    QScrollBar *scrollBar1() const { return scrollBar1_; }

    std::int32_t recCount() const { return recCount_; }
    std::int32_t cursorRec() const { return cursorRec_; }
    int scrollStep() const { return scrollStep_; }
    float xScale() const { return xScale_; }
    double containerWidth(int g) const { return containerWidth_[std::size_t(g)]; }
    const logs::LogFileLoader &log() const { return loader_; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setCaptions();
    void resetAnalyser();
    void loadLogFile();
    void showLoadProgress(const logs::LoadProgress &where);
    // A read under way is cancelled, and nothing of it is shown any more.
    void dropLoad();
    // The read has ended: the columns and the cursor for the log, or why it was refused.
    void logRead(bool read);
    void loadFailed(const QString &reason);
    void showCursorValues();
    void drawTrace(int column, int graph);
    void redrawGraph(int graph);
    void drawCursor();
    void checkClick(int graph);
    void positionChanged();
    // Records spread over the graph's width: the one scale of cursor, mouse and traces.
    void updateXScale();
    // -1 and +1 usable exactly when the cursor can move that way.
    void updateCursorButtons();
    // A column's values, read from the log the first time the column is drawn.
    std::shared_ptr<const std::vector<float>> columnValues(int column);
    void applyScrollRange();
    void setGraphWidths(double width0, double width1);
    void arrangeControls();
    QString askOpenFileName();

    QPushButton *btnBrowse_ = nullptr;
    std::array<QGroupBox *, kCells> cellBoxes_{};
    std::array<QLabel *, kCells> lblParam_{};
    std::array<QCheckBox *, kCells> graph1Boxes_{};
    std::array<QCheckBox *, kCells> graph2Boxes_{};
    QGroupBox *fraPosition_ = nullptr;
    QPushButton *btnZoomIn_ = nullptr;
    QPushButton *btnZoomOut_ = nullptr;
    QPushButton *btnMinus1_ = nullptr;
    QLabel *recordNumber_ = nullptr;
    QPushButton *btnPlus1_ = nullptr;
    QGroupBox *fraGraph1_ = nullptr;
    QGroupBox *fraGraph2_ = nullptr;
    std::array<QWidget *, 2> picContainer_{};
    std::array<AnalyserGraph *, 2> picGraph_{};
    QScrollBar *scrollBar1_ = nullptr;

    logs::LogFileLoader loader_;
    QString logFileName_;
    std::array<double, 2> containerWidth_{0, 0};
    std::int32_t recCount_ = 0;
    std::int32_t firstRec_ = 1;
    std::int32_t cursorRec_ = 1;
    int scrollStep_ = 1;
    float xScale_ = 0;
    float yScale_ = 0;
    std::vector<std::shared_ptr<const std::vector<float>>> columnValues_;
    // Columns whose fields that are no number have been told already.
    std::vector<bool> badFieldsTold_;
    // Last: it goes first, waiting for a read it still runs.
    logs::LogLoadJob loadJob_;
};
