#pragma once

#include "platform/Desktop.h"
#include "rows/ReportList.h"

#include <optional>

namespace strandel {

// Dragging an entry of the file list up and down: while the button is held, the dragged text
// changes places with the entry under the pointer, step by step.
class DragReorder {
public:
    // The screen band, in pixels, in which a drag scrolls neither way.
    static constexpr int kScrollBandTop = 305;
    static constexpr int kScrollBandBottom = 364;

    explicit DragReorder(ReportList& list)
        : list_(list)
    {
    }

    // What the view should do after a move: select an entry, bring one into view.
    struct MoveOutcome {
        std::optional<qsizetype> select;
        std::optional<qsizetype> scrollTo;
    };

    void ItemClick(std::optional<qsizetype> selectedRow) { DragItem = selectedRow; }
    void MouseDown() { MouseIsDown = true; }
    void MouseUp() { MouseIsDown = false; }
    // hoverRow: the entry under the pointer, if any; screenY: the pointer's height on the screen.
    MoveOutcome MouseMove(PointerControl& windowPointer, std::optional<qsizetype> hoverRow, int screenY);

    bool mouseIsDown() const { return MouseIsDown; }
    std::optional<qsizetype> dragItem() const { return DragItem; }

private:
    ReportList& list_;
    bool MouseIsDown = false;
    std::optional<qsizetype> DragItem;
};

} // namespace strandel
