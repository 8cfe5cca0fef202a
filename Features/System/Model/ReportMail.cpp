/*
 * Turns a problem report into a text file in the reports folder and has xdg-email open a draft
 * with that file attached. mailReport looks for the program and an address before it writes, so a
 * call that cannot lead to a draft leaves no file behind.
 */
#include "Features/System/Model/ReportMail.h"
#include "Features/Storage/Model/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#ifndef QUORVEL_REPORT_ADDRESS
#define QUORVEL_REPORT_ADDRESS ""
#endif

using namespace Qt::StringLiterals;

namespace quorvel {

QString reportFileName(const ProblemReport &report, const QDateTime &now, const QTimeZone &zone)
{
    // The colon in the time text is dropped, so 14:05 appears as 1405 in the name.
    return u"Quorvel report "_s + ProblemReport::timeText(report.moment(now), zone).remove(u':') + u".txt"_s;
}

QString reportAddress() { return QStringLiteral(QUORVEL_REPORT_ADDRESS).trimmed(); }

QString reportFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/reports"_s;
    makePrivateFolder(folder);
    return folder;
}

bool mailReport(const ProblemReport &report, const QDateTime &now, const QString &address)
{
    const QString program = QStandardPaths::findExecutable(u"xdg-email"_s);
    if (program.isEmpty() || address.isEmpty())
        return false;
    const QString path = reportFolder() + u'/' + reportFileName(report, now);
    if (!writePrivateFile(path, report.text(now, QTimeZone::systemTimeZone()).toUtf8()))
        return false;
    QProcess mail;
    mail.setProgram(program);
    // Each argument reaches xdg-email as its own string with no shell between, so the spaces in
    // the report's file name need no quoting.
    mail.setArguments({u"--subject"_s, u"Quorvel for Linux: "_s + report.whatHappened().toLower(), u"--body"_s,
                       u"The report is attached."_s, u"--attach"_s, path, address});
    mail.start();
    // xdg-email hands the draft over and returns; a mail program that never does counts as
    // not sent after this wait, which the caller spends off the main thread.
    return mail.waitForFinished(15000) && mail.exitStatus() == QProcess::NormalExit && mail.exitCode() == 0;
}

} // namespace quorvel
