#pragma once

#include "app/WorkRunner.h"
#include "engine/ExtractionContext.h"
#include "engine/PatternCommand.h"
#include "platform/qt/QtDesktop.h"

#include <QWidget>

#include <atomic>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace strandel {

// The dialog "Extract By Pattern": a pattern box, "Match across lines", Start, Close and Help,
// and a live preview of the first rows the pattern gives on the first file of the list. The
// pattern and the option are kept in the program's own group (the window state), never among
// the settings of the design.
class PatternDialog : public QWidget, public PatternInputs {
    Q_OBJECT
public:
    PatternDialog(ExtractionContext& context, SettingsStore& windowState, WorkRunner& runner, QWidget* parent = nullptr);
    ~PatternDialog() override;

    // PatternInputs
    QString patternText() const override;
    bool acrossLines() const override;

    PointerControl& pointerControl() { return pointer_; }

    void startPatternRun(); // "Start"
    void showHelp(); // "Help"

    // The preview shows at most this many rows, from at most this much of the first file.
    static constexpr int kPreviewRows = 20;
    static constexpr qint64 kPreviewBytes = qint64(1) << 20;

signals:
    // The preview of the pattern as it stands has been shown (rows, a message or an error).
    void previewShown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Preview;
    void buildControls();
    // The pattern changed: its fault is shown at once, its rows as a worker finds them; the
    // search of the pattern before is dropped.
    void patternChanged();
    void showPreview(quint64 generation, const std::shared_ptr<Preview>& preview);

    ExtractionContext& context_;
    SettingsStore& windowState_;
    WorkRunner& runner_;
    WidgetPointer pointer_;
    PatternCommand command_;
    // Counts the previews asked for: a worker's result for an older one is dropped.
    std::shared_ptr<std::atomic<quint64>> previewGeneration_;

    QLineEdit* patternBox_ = nullptr;
    QCheckBox* acrossLines_ = nullptr;
    QLabel* fault_ = nullptr;
    QTableWidget* preview_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* help_ = nullptr;
};

inline const QString kPatternDialogTitle = QStringLiteral("Extract By Pattern");

} // namespace strandel
