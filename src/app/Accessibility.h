#pragma once

class QWidget;

namespace strandel {

// Gives every control of a window (Form1, Form2 or Form3, by its object name) the accessible
// name and description a screen reader speaks: the caption, or for a box or list what it
// holds, and what the control does (a list's tip).
void describeControls(QWidget* window);

} // namespace strandel
