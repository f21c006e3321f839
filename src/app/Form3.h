#pragma once

#include "app/DesktopServices.h"
#include "app/WorkRunner.h"
#include "engine/ExtractionContext.h"
#include "engine/TextSetCommand.h"
#include "engine/TextSetList.h"
#include "platform/qt/QtDesktop.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QGroupBox;
class QPushButton;

namespace strandel {

// The text-set dialog "Extract Lines Containing These Text Sets": the list of texts kept in the
// settings store, its edits and "Start Extracting". Shown without blocking the main window;
// closing it only hides it until the program closes.
class Form3 : public QWidget {
    Q_OBJECT
public:
    Form3(DesktopServices services, ExtractionContext& context, WorkRunner& runner, QWidget* mainWindow);
    ~Form3() override;

    PointerControl& pointerControl() { return pointer_; }

    void PushButton11_Click(); // Help
    void PushButton2_Click(); // Add Item
    void PushButton1_Click(); // Remove Selected Item
    void PushButton5_Click(); // Clear All Items
    void PushButton3_Click(); // Load Multiple Items From Text File
    void PushButton4_Click(); // Start Extracting

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class ComboItems;

    void buildControls();
    void Form_Load();

    DesktopServices services_;
    ExtractionContext& context_;
    WorkRunner& runner_;
    WidgetPointer pointer_;
    QGroupBox* Frame2 = nullptr;
    QComboBox* Combo1 = nullptr;
    std::unique_ptr<ComboItems> items_;
    std::unique_ptr<TextSetEditor> editor_;
    std::unique_ptr<TextSetCommand> command_;
};

} // namespace strandel
