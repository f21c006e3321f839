#pragma once

#include "app/WorkRunner.h"
#include "engine/BetweenCommand.h"
#include "engine/ExtractionContext.h"
#include "platform/qt/QtDesktop.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;

namespace strandel {

// The dialog "Extract Between X and Y (Repeatedly)": X, Y and the two include options, kept in
// the settings store, and the run that writes into the main window's results list.
class Form2 : public QWidget, public BetweenInputs {
    Q_OBJECT
public:
    // context: the main window as the run sees it; parent: the main window.
    Form2(ExtractionContext& context, SettingsStore& settings, WorkRunner& runner, QWidget* parent = nullptr);
    ~Form2() override;

    // BetweenInputs
    QString startText() const override;
    QString endText() const override;
    int includeStartValue() const override;
    int includeEndValue() const override;
    quint64 inputsVersion() const override { return inputsVersion_; }

    PointerControl& pointerControl() { return pointer_; }

    void PushButton4_Click(); // "Start Extracting"
    void PushButton11_Click(); // "Help"
    void PushButton1_Click(); // "Close This Window"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void connectStoredFields();
    void Form_Load();

    ExtractionContext& context_;
    SettingsStore& settings_;
    WorkRunner& runner_;
    WidgetPointer pointer_;
    BetweenCommand command_;
    quint64 inputsVersion_ = 0;

    QPushButton* PushButton11 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QGroupBox* Frame3 = nullptr;
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QPushButton* PushButton4 = nullptr;
    QPushButton* PushButton1 = nullptr;
};

} // namespace strandel
