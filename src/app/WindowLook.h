#pragma once

#include <QCheckBox>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

class QAbstractButton;

namespace strandel {

// The main window's design area, in twips: every control has its place in it at this size.
inline constexpr int kDesignWidthTwips = 15960;
inline constexpr int kDesignHeightTwips = 6885;

// Control geometry is given in twips; 15 twips make one pixel.
QRect twipsRect(int left, int top, int width, int height);
int twipsToPixels(int twips);

// Arial bold 9 pt for windows and lists, 11.25 pt for buttons.
QFont windowFont();
QFont buttonFont();

// Names a control, gives it its font and puts it at its place, given in twips.
template <typename Control>
Control* placeControl(Control* control, const char* name, QRect twips, const QFont& font = windowFont())
{
    control->setObjectName(QString::fromLatin1(name));
    control->setFont(font);
    control->setGeometry(twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    return control;
}

// Closes up the letters of a caption by the least fraction of a pixel that lets it show whole in
// its control's width (at most half a pixel a letter); a caption that fits is left as it is.
void keepCaptionWhole(QAbstractButton* control);

// A check box among the rows of an options frame: its check mark and caption are drawn some
// pixels above or below the middle of its place, which stays where the layout puts it.
class OptionCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    void setContentShift(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& point) const override;

private:
    int contentShift_ = 0;
};

// Spaces the rows of an options frame (each row one box or more side by side) evenly: the rows'
// places, whole pixels from twips, stand 26 and 27 pixels apart where the twips are evenly
// spaced, and a taller place centres its caption lower. Each row's check marks and captions are
// drawn at the first row's middle plus a whole number of even steps, the step nearest the places'
// mean distance.
void spaceOptionRowsEvenly(const QList<QList<OptionCheckBox*>>& rows);

// Paints a widget's background white (the design colour of the windows and their frames), with
// the style's light colours and dark text whatever the desktop's palette.
void useWhiteBackground(QWidget* widget);
// The same colours on a control that paints no background of its own (a check box in a frame,
// over which a filled box showed as a grey patch where the style shades the frame).
void useLightColours(QWidget* widget);

// Sets the window and its check boxes, frames and labels to the system button-face colour.
void UseFaceColour(QWidget* window);

// The application title: the product name cut before its last space, at least once, until it is
// at most 40 characters long.
QString appTitleFrom(const QString& productName);

inline const QString kProductName = QStringLiteral("Strandel");

} // namespace strandel
