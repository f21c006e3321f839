/*
 * Builds the procedure literal that names a guarded procedure in failure reports, and the
 * warning-box text ErrorReporter shows for each failure.
 */
#include "platform/Guard.h"

namespace strandel {

QString procedureLiteral(const QString& module, const QString& procedure)
{
    return QStringLiteral("Corvane2021/08/31.") + module + QLatin1Char('.') + procedure;
}

}  // namespace strandel

#include "platform/Desktop.h"

namespace strandel {

QString ErrorReporter::reportText(const ReportedFailure& failure)
{
    return failure.description + QStringLiteral("\r\nin ") + failure.procedureLiteral + QStringLiteral(" at line ")
           + QString::number(failure.line) + QStringLiteral("\r\rPlease email screenshot of this message to ")
           + QLatin1String(kSupportAddress);
}

void ErrorReporter::report(const ReportedFailure& failure)
{
    boxes_.show(reportText(failure), QLatin1String(kErrorReportTitle), MessageIcon::Warning, MessageButtons::Ok);
}

}  // namespace strandel
