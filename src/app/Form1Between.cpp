#include "app/Form1.h"
#include "app/Form2.h"
#include "app/PatternDialog.h"

namespace strandel {

// "Extract Between X and Y (Repeatedly)": shows the dialog beside the main window, which stays usable.
void Form1::PushButton4_Click()
{
    Guarded guard(*runner_, QStringLiteral("Form1"), QStringLiteral("PushButton4_Click"));
    guard.step(100, [&] {
        if (!form2_) {
            form2_ = new Form2(*context_, services_.settings, *runner_, this);
            // Over the file list half, so that the results list stays in sight while it fills.
            form2_->move(x(), y() + (height() - form2_->height()) / 2);
        }
        form2_->show();
        form2_->raise();
        form2_->activateWindow();
    });
}

void Form1::openPatternDialog()
{
    Guarded guard(*runner_, QStringLiteral("Form1"), QStringLiteral("ExtractByPattern_Click"));
    guard.step(100, [&] {
        if (!patternDialog_) {
            patternDialog_ = new PatternDialog(*context_, services_.windowState, *runner_, this);
            patternDialog_->move(x(), y() + (height() - patternDialog_->height()) / 2);
        }
        patternDialog_->show();
        patternDialog_->raise();
        patternDialog_->activateWindow();
    });
}

} // namespace strandel
