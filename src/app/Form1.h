#pragma once

#include "app/DesktopServices.h"
#include "engine/ExtractionContext.h"
#include "engine/LineCommands.h"
#include "platform/ReportList.h"
#include "platform/qt/QtDesktop.h"
#include "reading/TextReaders.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeView;

namespace strandel {

class Form2;
class ReportListModel;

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
    // Help and samples.
    void PushButton10_Click();
    void PushButton16_Click();
    void PushButton17_Click();
    void PushButton22_Click();
    void PushButton24_Click();
    void PushButton23_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void buildControls();
    QPushButton* addButton(const char* name, const QString& caption, QRect twips, QWidget* parent = nullptr);
    QTreeView* addList(const char* name, ReportList& list, QRect twips, const QString& toolTip);
    void applyHeaderWidths(QTreeView* view, const ReportList& list);
    void connectStoredFields();
    void Form_Load();
    void ApplySkin();
    void SetAppTitle();
    void restoreCheck(Guarded& guard, int line, QCheckBox* box, const QString& key, const QString& defaultValue);
    void hoverOver(QObject* watched);
    QString buttonCaption(const char* name) const;

    DesktopServices services_;
    ErrorReporter errorReport_;
    ReportList files_;
    ReportList results_;
    TextReaders readers_;
    WidgetPointer pointer_;
    QtProgressDisplay progress_{nullptr};
    std::unique_ptr<ExtractionContext> context_;
    std::unique_ptr<LineCommands> lineCommands_;
    Form2* form2_ = nullptr;  // created on the first click of PushButton4, then kept
    quint64 inputsVersion_ = 0;
    QString applicationTitle_;

    QTreeView* ListView1 = nullptr;
    QTreeView* ListView2 = nullptr;
    ReportListModel* filesModel_ = nullptr;
    ReportListModel* resultsModel_ = nullptr;
    QGroupBox* Frame2 = nullptr;
    QCheckBox* Check14 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text5 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    std::vector<QPushButton*> buttons_;
};

}  // namespace strandel
