/*
 * The main window's help and contact buttons: each shows a message through the desktop's boxes
 * inside its own guard, named after the button's click handler.
 */
#include "app/Form1.h"
#include "app/Help.h"

namespace strandel {

namespace {
// Runs show as step 100 of a guard labelled Form1 and the procedure name each caller passes.
void showHelp(FailureSink& errorReport, const char* procedure, const std::function<void()>& show)
{
    Guarded guard(errorReport, QStringLiteral("Form1"), QString::fromLatin1(procedure));
    guard.step(100, show);
}
}  // namespace

void Form1::PushButton10_Click()
{
    showHelp(*runner_, "PushButton10_Click", [this] { services_.boxes.message(linesByNumberHelp()); });
}

void Form1::PushButton16_Click()
{
    showHelp(*runner_, "PushButton16_Click", [this] { ShowBetweenHelp(services_.boxes); });
}

void Form1::PushButton17_Click()
{
    showHelp(*runner_, "PushButton17_Click", [this] { ShowTextSetHelp(services_.boxes); });
}

void Form1::PushButton22_Click()
{
    showHelp(*runner_, "PushButton22_Click", [this] { services_.boxes.message(contactMessage()); });
}

void Form1::PushButton24_Click()
{
    showHelp(*runner_, "PushButton24_Click", [this] {
        // The message takes three extraction buttons' captions from buttonCaption rather than
        // fixed words.
        services_.boxes.message(optionUseMessage(buttonCaption("PushButton2"), buttonCaption("PushButton8"),
                                                 buttonCaption("PushButton4")));
    });
}

}  // namespace strandel
