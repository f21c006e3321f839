/*
 * Turns the twip geometry and fonts of the design into pixels and Qt fonts, and adjusts controls:
 * caption squeezing, even spacing of option check boxes by shifting what they draw, background
 * colours and the application title.
 */
#include "app/WindowLook.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QWidget>

#include <cmath>

namespace strandel {

int twipsToPixels(int twips)
{
    // Rounds to the nearest pixel for non-negative twips: 22 twips gives 29 / 15 = 1, 23 gives 30
    // / 15 = 2, 9000 gives 600.
    return (twips + 7) / 15;
}

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

QFont windowFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9);
    font.setBold(true);
    return font;
}

QFont buttonFont()
{
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    font.setBold(true);
    return font;
}

void keepCaptionWhole(QAbstractButton* control)
{
    QFont font = control->font();
    // Tightens letter spacing by 0.05 pixel at a time while the size hint is wider than the
    // control, down to about -0.5; each try is applied, so if none fits the tightest one remains.
    for (double spacing = -0.05; control->sizeHint().width() > control->width() && spacing >= -0.5; spacing -= 0.05) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
        control->setFont(font);
    }
}

void OptionCheckBox::setContentShift(int pixels)
{
    contentShift_ = pixels;
    update();
}

void OptionCheckBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect.translate(0, contentShift_);
    painter.drawControl(QStyle::CE_CheckBox, option);
}

bool OptionCheckBox::hitButton(const QPoint& point) const
{
    // The click point is shifted back by the same amount, so a click meets the check mark where it
    // is drawn.
    return QCheckBox::hitButton(point - QPoint(0, contentShift_));
}

void spaceOptionRowsEvenly(const QList<QList<OptionCheckBox*>>& rows)
{
    if (rows.size() < 2)
        return;
    // In half pixels, so that a middle between two pixels stays exact.
    const auto middle = [](const QWidget* box) { return 2 * box->y() + box->height(); };
    const int firstTop = rows.front().front()->y();
    // The step is the mean distance between rows, rounded half away from zero: a first row at y 10
    // and a third at y 63 give 53 / 2 = 26.5, so 27.
    const int step = int(std::lround(double(rows.back().front()->y() - firstTop) / double(rows.size() - 1)));
    const int firstMiddle = middle(rows.front().front());
    for (qsizetype row = 0; row < rows.size(); ++row) {
        for (OptionCheckBox* box : rows[row]) {
            // Half a pixel more or less goes up.
            const int halfPixels = firstMiddle + 2 * step * int(row) - middle(box);
            box->setContentShift(int(std::floor(halfPixels / 2.0)));
        }
    }
}

namespace {
void paintBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}
}  // namespace

void useWhiteBackground(QWidget* widget)
{
    useLightColours(widget);
    widget->setAutoFillBackground(true);
}

void useLightColours(QWidget* widget)
{
    // The design colours hold under a dark desktop palette too: the style's own light colours
    // with dark text, so that nothing shows light text on the white background.
    QPalette light = QApplication::style()->standardPalette();
    light.setColor(QPalette::Window, Qt::white);
    widget->setPalette(light);
}

void UseFaceColour(QWidget* window)
{
    const QColor face = QApplication::style()->standardPalette().color(QPalette::Button);
    paintBackground(window, face);
    // findChildren searches all descendants; only these four kinds get the colour, so buttons and
    // edits keep their own.
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (qobject_cast<QCheckBox*>(child) || qobject_cast<QGroupBox*>(child) || qobject_cast<QLabel*>(child)
            || qobject_cast<QRadioButton*>(child))
            paintBackground(child, face);
    }
}

QString appTitleFrom(const QString& productName)
{
    QString title = productName;
    // Cuts at least once even when the name is short, so a two-word name loses its last word.
    do {
        const qsizetype space = title.lastIndexOf(QLatin1Char(' '));
        if (space < 0)
            break;  // nothing left to cut: a name without a space stays whole
        title.truncate(space);
    } while (title.size() > 40);
    return title;
}

}  // namespace strandel
