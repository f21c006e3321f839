// Draws the program's pointer images and icon and writes them beside the executable:
// HAND-M.CUR (the hand shown over buttons), drag.ico (the pointer while reordering the file list)
// and strandel.png (the program's icon). Written as Windows cursor and icon files, the format the
// program loads them from.
#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <cstdio>

namespace {

void putWord(QByteArray& out, int value)
{
    out.append(char(value & 0xFF));
    out.append(char((value >> 8) & 0xFF));
}

void putLong(QByteArray& out, quint32 value)
{
    putWord(out, int(value & 0xFFFF));
    putWord(out, int(value >> 16));
}

// One 32x32 image as an icon (type 1) or a cursor (type 2) with its hot spot.
QByteArray iconFile(const QImage& source, int type, int hotX, int hotY)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int size = image.width();
    QByteArray dib;
    putLong(dib, 40);
    putLong(dib, quint32(size));
    putLong(dib, quint32(size * 2));  // colour rows and mask rows
    putWord(dib, 1);
    putWord(dib, 32);
    putLong(dib, 0);
    putLong(dib, 0);
    putLong(dib, 0);
    putLong(dib, 0);
    putLong(dib, 0);
    putLong(dib, 0);
    for (int y = size - 1; y >= 0; --y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = image.pixel(x, y);
            dib.append(char(qBlue(pixel)));
            dib.append(char(qGreen(pixel)));
            dib.append(char(qRed(pixel)));
            dib.append(char(qAlpha(pixel)));
        }
    }
    const int maskRow = ((size + 31) / 32) * 4;
    for (int y = size - 1; y >= 0; --y) {
        QByteArray row(maskRow, '\0');
        for (int x = 0; x < size; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        dib.append(row);
    }
    QByteArray file;
    putWord(file, 0);
    putWord(file, type);
    putWord(file, 1);
    file.append(char(size));
    file.append(char(size));
    file.append(char(0));
    file.append(char(0));
    putWord(file, type == 2 ? hotX : 1);
    putWord(file, type == 2 ? hotY : 32);
    putLong(file, quint32(dib.size()));
    putLong(file, 6 + 16);
    file.append(dib);
    return file;
}

QImage blank(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A pointing hand: a raised index finger over a closed fist.
QImage drawHand()
{
    QImage image = blank(32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    hand.addRoundedRect(QRectF(10, 2, 5, 16), 2.5, 2.5);  // index finger
    hand.addRoundedRect(QRectF(15, 10, 4.5, 9), 2, 2);
    hand.addRoundedRect(QRectF(19.5, 11, 4.5, 8), 2, 2);
    hand.addRoundedRect(QRectF(24, 12, 4, 7), 2, 2);
    hand.addRoundedRect(QRectF(5, 13, 6, 6), 3, 3);  // thumb
    hand.addRoundedRect(QRectF(8, 15, 20, 14), 4, 4);  // palm
    painter.setPen(QPen(Qt::black, 1.2));
    painter.setBrush(Qt::white);
    painter.drawPath(hand.simplified());
    return image;
}

// Two stacked lines with arrows up and down: an entry being moved within the list.
QImage drawDrag()
{
    QImage image = blank(32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.setBrush(QColor(70, 110, 200));
    painter.drawRect(QRectF(6, 12, 20, 8));
    QPainterPath arrows;
    arrows.moveTo(16, 1);
    arrows.lineTo(22, 9);
    arrows.lineTo(10, 9);
    arrows.closeSubpath();
    arrows.moveTo(16, 31);
    arrows.lineTo(22, 23);
    arrows.lineTo(10, 23);
    arrows.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(arrows);
    return image;
}

// The program icon: strands of text drawn out of a page, drawn on a 64-unit grid at any size
// (resources/strandel.svg is the same drawing).
QImage drawIcon(int size = 64)
{
    QImage image = blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(6, 4, 40, 54), 4, 4);
    painter.setPen(QPen(QColor(150, 150, 150), 3, Qt::SolidLine, Qt::RoundCap));
    for (int y = 14; y <= 48; y += 8)
        painter.drawLine(QPointF(13, y), QPointF(39, y));
    painter.setPen(QPen(QColor(220, 90, 30), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(13, 30), QPointF(58, 30));
    painter.drawLine(QPointF(50, 22), QPointF(58, 30));
    painter.drawLine(QPointF(50, 38), QPointF(58, 30));
    return image;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER ICON_THEME_FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    bool ok = writeFile(folder + QStringLiteral("/HAND-M.CUR"), iconFile(drawHand(), 2, 12, 2));
    ok = writeFile(folder + QStringLiteral("/drag.ico"), iconFile(drawDrag(), 1, 0, 0)) && ok;
    ok = drawIcon().save(folder + QStringLiteral("/strandel.png")) && ok;
    // The usual sizes of the hicolor icon theme, as NxN/apps/strandel.png.
    const QString theme = QString::fromLocal8Bit(argv[2]);
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString apps = QStringLiteral("%1/%2x%2/apps").arg(theme).arg(size);
        ok = QDir().mkpath(apps) && drawIcon(size).save(apps + QStringLiteral("/strandel.png")) && ok;
    }
    return ok ? 0 : 1;
}
