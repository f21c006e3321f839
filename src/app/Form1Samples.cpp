/*
 * Loads the bundled sample files into the window's file list. Each click builds a new SampleFiles
 * from the window's services and the "Samples" folder beside the program, inside a step guarded by
 * runner_.
 */
#include "app/Form1.h"
#include "filelist/SampleFiles.h"
#include "platform/Paths.h"

namespace strandel {

SampleFiles Form1::sampleFiles()
{
    return SampleFiles(services_.settings, services_.boxes, services_.shell, services_.events,
        programFolder() + QStringLiteral("/Samples"));
}

void Form1::PushButton23_Click()
{
    Guarded guard(*runner_, QStringLiteral("Form1"), QStringLiteral("PushButton23_Click"));
    guard.step(100, [&] { sampleFiles().LoadSampleFiles(files_); });
}

} // namespace strandel
