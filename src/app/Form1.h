#pragma once

#include "app/DesktopServices.h"
#include "app/FolderChoice.h"
#include "app/WorkRunner.h"
#include "engine/ExtractionContext.h"
#include "engine/LineCommands.h"
#include "filelist/DragReorder.h"
#include "filelist/FileListCommands.h"
#include "rows/ReportList.h"
#include "platform/qt/QtDesktop.h"
#include "reading/TextReaders.h"
#include "results/OpenAtLine.h"
#include "results/ResultsCommands.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace strandel {

class Form3;
class Form2;
class PatternDialog;
class HoverPointer;
class ProblemsPanel;
class TextHistory;
class ReportListModel;
class ReportView;
class SampleFiles;

// The main window: the file list, the results list, the options and every command button.
class Form1 : public QWidget, public MainWindowInputs {
    Q_OBJECT
public:
    explicit Form1(DesktopServices services, QWidget* parent = nullptr);
    ~Form1() override;

    // MainWindowInputs
    int checkValue(Option option) const override;
    QString fieldText(Field field) const override;
    quint64 inputsVersion() const override { return inputsVersion_; }

    ReportList& fileList() { return files_; }
    ReportList& resultsList() { return results_; }
    PointerControl& pointerControl() { return pointer_; }
    ProgressDisplay& progressDisplay() { return progress_; }
    const QString& applicationTitle() const { return applicationTitle_; }
    WorkRunner& workRunner() { return *runner_; }

    // The window's size as designed: the design area (1064 x 459) and the status line below it.
    QSize designSize() const;
    // Puts the window where it was last left (as large as then, within the screen's available
    // area), or at the design size in the middle of the screen the first time.
    void restoreWindowPlace();
    // Paths given on the command line (or by a file manager's "Open with"): added as a drop adds them.
    void addPathsFromCommandLine(const QStringList& paths);

    // True once the window has begun to close; the dialogs then close for good.
    static bool AppIsClosing;

    // Extraction commands.
    void PushButton13_Click();
    void PushButton2_Click();
    void PushButton8_Click();
    void PushButton7_Click();
    void PushButton4_Click();
    void PushButton15_Click();
    // File list commands.
    void PushButton1_Click();
    void PushButton5_Click();
    void PushButton21_Click();
    void PushButton14_Click();
    void PushButton3_Click();
    void PushButton11_Click();
    // Results commands.
    void PushButton6_Click();
    void PushButton12_Click();
    void PushButton18_Click();
    void PushButton9_Click();
    void PushButton19_Click();
    void PushButton20_Click();
    void ListView2_DblClick();
    // "Open at Line" for a row of the results (the menu of the list, Ctrl+Enter on its current row),
    // and "Set Editor Command..." of the same menu.
    void openResultAtLine(qsizetype row);
    void setEditorCommand();
    // "Save Results As Workbook File...", in the status line.
    void saveResultsAsWorkbookFile();
    // "Extract By Pattern", in the status line: opens the pattern dialog.
    void openPatternDialog();
    // Help and samples.
    void PushButton10_Click();
    void PushButton16_Click();
    void PushButton17_Click();
    void PushButton22_Click();
    void PushButton24_Click();
    void PushButton23_Click();

    // The panel of the last run's error reports.
    ProblemsPanel& problemsPanel() { return *problems_; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    ReportView* addList(const char* name, ReportList& list, QRect twips, const QString& toolTip);
    void applyHeaderWidths(ReportView* view, const ReportList& list);
    void connectStoredFields();
    void Form_Load();
    void ApplySkin();
    void SetAppTitle();
    void restoreCheck(Guarded& guard, int line, QCheckBox* box, const QString& key, const QString& defaultValue);
    QString buttonCaption(const char* name) const;
    SampleFiles sampleFiles();
    // The design area's controls, the status line and what a stop puts back (Form1Layout.cpp).
    void buildStatusLine();
    void layOutDesignArea();
    void refreshStatus();
    void tipWholeStatusWhenCut();
    QString runPositionText();
    void countFilesAdded(const std::function<void()>& command, const std::function<bool()>& scanned);
    void putBackAfterStop();
    void saveWindowPlace();
    // The file list's own events (Form1FileList.cpp).
    void setUpFileList();
    bool fileListEvent(QObject* watched, QEvent* event);
    std::optional<qsizetype> selectedFile() const;
    void selectFile(qsizetype row);
    void ListView1_DblClick();
    // The line column's option, and the results list's menu and Ctrl+Enter (Form1Results.cpp).
    void setUpOpenAtLine();
    // Before the results list has a view: a reset then would reach a window still being built.
    void restoreLineColumn();
    bool openAtLineKey(QObject* watched, QEvent* event);
    void ListView1_KeyDown(int key);
    void ListView1_OLEDragOver(QDropEvent* event);
    void ListView1_OLEDragDrop(QDropEvent* event);
    void ListView1_ItemClick(qsizetype row);
    void ListView1_MouseMove(QMouseEvent* event);
    void ListView1_MouseUp();

    DesktopServices services_;
    ErrorReporter errorReport_;
    ReportList files_;
    ReportList results_;
    TextReaders readers_;
    WidgetPointer pointer_;
    QtProgressDisplay progress_{nullptr};
    std::unique_ptr<ExtractionContext> context_;
    std::unique_ptr<LineCommands> lineCommands_;
    std::unique_ptr<FolderChoice> fileListDialogs_;
    std::unique_ptr<FileListCommands> fileCommands_;
    std::unique_ptr<DragReorder> dragReorder_;
    std::optional<QCursor> dragPointer_;
    std::unique_ptr<ResultsContext> resultsContext_;
    std::unique_ptr<ResultsCommands> resultsCommands_;
    std::unique_ptr<OpenAtLine> openAtLine_;
    Form2* form2_ = nullptr;  // created on the first click of PushButton4, then kept
    quint64 inputsVersion_ = 0;
    QString applicationTitle_;

    ReportView* ListView1 = nullptr;
    ReportView* ListView2 = nullptr;
    ReportListModel* filesModel_ = nullptr;
    ReportListModel* resultsModel_ = nullptr;
    QGroupBox* Frame2 = nullptr;
    QCheckBox* Check14 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    // "Show line number": the line column of the results and their exports.
    QCheckBox* showLineNumber_ = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text5 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    std::vector<QPushButton*> buttons_;
    HoverPointer* hover_ = nullptr;
    WorkRunner* runner_ = nullptr;
    // The design area scrolls when the window is smaller than it and grows with the window.
    QScrollArea* scrollArea_ = nullptr;
    QWidget* DesignArea = nullptr;
    QWidget* statusLine_ = nullptr;
    QLabel* statusText_ = nullptr;
    QCheckBox* gatherReports_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    ProblemsPanel* problems_ = nullptr;
    // The texts Text1, Text2 and Text5 ran their commands with.
    TextHistory* containingHistory_ = nullptr;
    TextHistory* notContainingHistory_ = nullptr;
    TextHistory* numbersHistory_ = nullptr;
    // The files the last folder scan or drop added, until the next command.
    std::optional<qsizetype> filesAdded_;
    // The size of the file the run works on, looked up once per file.
    QString sizedPath_;
    qint64 sizedBytes_ = -1;
    QTimer statusTimer_;
    // Each stretching control's place at the design size, in the order of its layout table.
    std::vector<QRect> designPlaces_;
    // The text-set dialog, created on the first click of PushButton15.
    Form3* textSetDialog_ = nullptr;
    // The pattern dialog, created on the first click of "Extract By Pattern".
    PatternDialog* patternDialog_ = nullptr;
};

}  // namespace strandel
