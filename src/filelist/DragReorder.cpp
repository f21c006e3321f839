/*
 * Tracks whether the button is held and which row is being dragged, and turns each pointer move
 * into a row swap. While the button is down, MouseMove swaps the dragged row with the hovered one.
 * It returns the row to select and, when the pointer is outside the screen band, a neighbouring
 * row to scroll to. ItemClick must set the dragged row before any move can swap.
 */
#include "filelist/DragReorder.h"

namespace strandel {

DragReorder::MoveOutcome DragReorder::MouseMove(
    PointerControl& windowPointer, std::optional<qsizetype> hoverRow, int screenY)
{
    MoveOutcome outcome;
    if (!windowPointer.isBusy())
        windowPointer.setPointer(Pointer::Default);
    if (!MouseIsDown)
        return outcome;
    const auto isEntry = [this](std::optional<qsizetype> row) { return row && *row >= 0 && *row < list_.rowCount(); };
    if (!isEntry(hoverRow) || !isEntry(DragItem))
        return outcome;
    const qsizetype hover = *hoverRow;
    // Equal texts swap nothing, which also covers the dragged row hovering over itself.
    if (list_.firstText(*DragItem) == list_.firstText(hover))
        return outcome;
    list_.swapRows(*DragItem, hover);
    outcome.select = hover;
    // The dragged row follows its text to its new place.
    DragItem = hover;
    // Example: screenY 200 and hover 4 scroll to row 3; a pointer below 364 scrolls to row 5
    // instead.
    if (screenY < kScrollBandTop) {
        if (hover >= 1)
            outcome.scrollTo = hover - 1;
    } else if (screenY > kScrollBandBottom) {
        if (hover + 1 < list_.rowCount())
            outcome.scrollTo = hover + 1;
    }
    return outcome;
}

} // namespace strandel
