/*
 * Builds the help messages as plain strings and shows two of them through MessageBoxes. The
 * worked-sample texts are lists of lines joined with a single CR, while the option-use message is
 * concatenated with CR LF. textSetHelp uses textSetPoem twice: once whole as the sample file, and
 * once for the lines it picks out as results.
 */
#include "app/Help.h"

#include <QStringList>

namespace strandel {

namespace {

QString joinedByCarriageReturn(const QStringList& lines)
{
    // No separator follows the last line, so {"a", "b"} gives "a\rb". A trailing break would need
    // an empty last entry.
    return lines.join(QLatin1Char('\r'));
}

}  // namespace

QStringList textSetPoem()
{
    // The empty entry between the stanzas is the blank line. It sits at index 4, so the second
    // stanza starts at index 5.
    return {
        QStringLiteral("Grey waves run over sand and stone,"),
        QStringLiteral("   a gull is calling far from home;"),
        QStringLiteral("the width of evening, cold and wide,"),
        QStringLiteral("   no boat, no sound, the bay alone."),
        QString(),
        QStringLiteral("Yet I walk on where lanterns glow,"),
        QStringLiteral("   and find the harbour bright with rain;"),
        QStringLiteral("the ropes are wet, the decks are slow,"),
        QStringLiteral("   and misery sails out again."),
    };
}

QString linesByNumberHelp()
{
    // The sample lines A to G count from 1, so the input 1,3,4 picks A, C and D.
    return joinedByCarriageReturn({
        QStringLiteral("If one of the files has this for content:"), QString(),
        QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"),
        QStringLiteral("F"), QStringLiteral("G"), QString(),
        QStringLiteral("and your input is: 1,3,4"), QString(),
        QStringLiteral("then "), QString(),
        QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("D"), QString(),
        QStringLiteral("will be extracted."), QString(),
        QStringLiteral("The same lines will be extracted throughout all the files you add to the list."),
    });
}

QString betweenHelp()
{
    // Between "p" and "n", the sample sentence yields "ai" from "spain" and "lai" from "plain",
    // with X and Y left out.
    return joinedByCarriageReturn({
        QStringLiteral("If one of the files has this for content:"), QString(),
        QStringLiteral("The rain in spain falls mainly on the plain."), QString(),
        QStringLiteral("and your input is: "), QStringLiteral("p"), QStringLiteral("n"), QString(),
        QStringLiteral("then "), QString(),
        QStringLiteral("ai"), QStringLiteral("lai"), QString(),
        QStringLiteral("will be extracted."), QString(),
        QStringLiteral("If one of the files has this for content:"), QString(),
        kBetweenMarkupSample, QString(),
        QStringLiteral("and your input is: "), QStringLiteral("remove="), QStringLiteral(" target"), QString(),
        QStringLiteral("then "), QString(),
        kBetweenMarkupAddress, QString(),
        QStringLiteral("will be extracted."),
    });
}

QString textSetHelp()
{
    QStringList lines{
        QStringLiteral("A text set is a set of words or characters."), QString(),
        QStringLiteral("Add what you want to search for into the set by selecting \"Add Text\""), QString(),
        QStringLiteral("Sample Execution:"), QString(),
        QStringLiteral("Sample File:"), QString(),
    };
    lines << textSetPoem();
    lines << QString() << QStringLiteral("- Edda Morrow") << QString();
    lines << QStringLiteral("Containing Text:") << QString();
    lines << QStringLiteral("i") << QStringLiteral("width") << QStringLiteral("misery") << QString();
    lines << QStringLiteral("Results:") << QString();
    const QStringList poem = textSetPoem();
    for (int line : {1, 2, 5, 6, 8})
        lines << poem[line].trimmed();
    return joinedByCarriageReturn(lines);
}

QString contactMessage()
{
    // kContactPage is appended as it is, with no line break or period after it.
    return QStringLiteral("Questions? Please contact Team Tarvolen at ") + kContactPage;
}

QString optionUseMessage(const QString& containingCaption, const QString& notContainingCaption,
                         const QString& betweenCaption)
{
    // Example: captions "A", "B" and "C" give "This feature is used with: \r\n\r\nA\r\nB\r\nC",
    // with no break after the last caption.
    return QStringLiteral("This feature is used with: \r\n\r\n") + containingCaption + QStringLiteral("\r\n")
           + notContainingCaption + QStringLiteral("\r\n") + betweenCaption;
}

void ShowBetweenHelp(MessageBoxes& boxes)
{
    // The text is rebuilt on every call, then passed to MessageBoxes::message.
    boxes.message(betweenHelp());
}

void ShowTextSetHelp(MessageBoxes& boxes)
{
    boxes.message(textSetHelp());
}

}  // namespace strandel
